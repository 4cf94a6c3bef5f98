#include "updatesvm.h"

#include "controller/mainwindow.h"
#include "viewmodels/firmware_file_check.h"
#include "viewmodels/local_path.h"

#include <QDebug>

UpdatesVM::UpdatesVM(MainWindow& controller) : m_controller(&controller)
{
    connect(m_controller, &MainWindow::isDeviceConnectedChanged, this,
            &UpdatesVM::isDeviceConnectedChanged);
    connect(m_controller, &MainWindow::updatesPageMessage, this, &UpdatesVM::updatesPageMessage);
}

UpdatesVM::~UpdatesVM()
{
    qDebug() << "UpdatesVM DTOR!";
}

bool UpdatesVM::isDeviceConnected() const
{
    return m_controller->isDeviceConnected();
}

SettingsManager* UpdatesVM::settingsManager() const
{
    return m_controller->getSettingsManager();
}

QVariantMap UpdatesVM::inspectUpdateFile(QString aUrlString) const
{
    return kolix::viewmodels::checkFirmwareFile(aUrlString, m_controller->isRecordingInProgress());
}

void UpdatesVM::setUpdateFileName(QString aUrlString)
{
    if (aUrlString.isEmpty()) {
        qWarning() << "Selected firmware update URL is empty.";
        return;
    }
    // A plain path must reach the updater as itself, as the file check already took it.
    m_controller->attemptFirmwareUpdate(kolix::viewmodels::localPathOf(aUrlString));
}
