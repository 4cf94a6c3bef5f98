/*
 * Implements the settings page's view model: each notify or request method calls one MainWindow
 * handler with no arguments, so the page must store the new value through settingsManager() before
 * calling it. Connection and flash-write notifications are re-emitted from the controller.
 */
#include "appsettingsvm.h"

#include "controller/mainwindow.h"

#include <QDebug>
#include <QFontDatabase>

AppSettingsVM::AppSettingsVM(MainWindow& controller) : m_controller(&controller)
{
    connect(m_controller, &MainWindow::isDeviceConnectedChanged, this,
            &AppSettingsVM::isDeviceConnectedChanged);
    connect(m_controller, &MainWindow::flashWriteCompleted, this,
            &AppSettingsVM::flashWriteCompleted);
}

AppSettingsVM::~AppSettingsVM()
{
    qInfo() << "DTOR --> AppSettingsVM, COMPLETED";
}

bool AppSettingsVM::isDeviceConnected() const
{
    return m_controller->isDeviceConnected();
}

SettingsManager* AppSettingsVM::settingsManager() const
{
    return m_controller->getSettingsManager();
}

QStringList AppSettingsVM::fontFamilies() const
{
    // Function-local static: the lambda runs on the first call only and the list is shared by
    // every AppSettingsVM afterwards, so fonts installed later never appear.
    static const QStringList families = [] {
        QStringList out;
        const QStringList all = QFontDatabase::families(QFontDatabase::Latin);
        for (const QString& family : all) {
            // Families the font database marks private are left out of the list.
            if (!QFontDatabase::isPrivateFamily(family)) {
                out << family;
            }
        }
        return out;
    }();
    return families;
}

void AppSettingsVM::notifyDeviceAbout10VChange()
{
    // No value is passed; the controller acts on what settingsManager() already holds.
    m_controller->onEnable10VChanged();
}

void AppSettingsVM::notifyDeviceAboutSensorVoltageChange()
{
    m_controller->onSensorVoltageChanged();
}

void AppSettingsVM::notifyDeviceAboutFrequencyChange()
{
    m_controller->onFrequencyChanged();
}

void AppSettingsVM::notifySignificantDigitChange()
{
    m_controller->onSignificantDigitChanged();
}

void AppSettingsVM::requestRestartOperation()
{
    m_controller->onRequestRestartOperation();
}

void AppSettingsVM::requestToChangeLanguage()
{
    m_controller->onRequestToChangeLanguage();
}

void AppSettingsVM::requestToSaveToPermanentMemory()
{
    // Completion is reported through flashWriteCompleted, connected in the constructor.
    m_controller->on_write_flash_pushButton_clicked();
}
