/*
 * Implements the plug-in page's view model, which forwards plug-in name and component lookups to
 * MainWindow and re-emits its connection signal.
 */
#include "broadcastingvm.h"

#include "controller/mainwindow.h"

#include <QDebug>

BroadcastingVM::BroadcastingVM(MainWindow& controller) : m_controller(&controller)
{
    connect(m_controller, &MainWindow::isDeviceConnectedChanged, this,
            &BroadcastingVM::isDeviceConnectedChanged);
}

BroadcastingVM::~BroadcastingVM()
{
    qInfo() << "DTOR --> BroadcastingVM, COMPLETED";
}

bool BroadcastingVM::isDeviceConnected() const
{
    return m_controller->isDeviceConnected();
}

SettingsManager* BroadcastingVM::settingsManager() const
{
    return m_controller->getSettingsManager();
}

// Names are fetched from the controller on each call, so the list reflects the plug-ins it holds
// at that moment.
QStringList BroadcastingVM::getPluginNames() const
{
    return m_controller->getPluginNames();
}

QString BroadcastingVM::getPluginEntryComponentByName(QString aPluginName) const
{
    return m_controller->getPluginEntryComponentByName(aPluginName);
}
