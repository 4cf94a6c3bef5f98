/*
 * Connects the firmware updates page to the controller: the constructor relays the controller's
 * connection, boot-loader and page-message signals as this object's own. Flash loader paths are
 * cached from each lookup and announced only when they change. Image checks take into account
 * whether a recording is in progress, and starting an update passes the controller a local path.
 */
#include "updatesvm.h"

#include "controller/mainwindow.h"
#include "platform/flash_loader.h"
#include "viewmodels/firmware_file_check.h"
#include "viewmodels/local_path.h"

#include <QDebug>
#include <QDir>
#include <QUrl>

UpdatesVM::UpdatesVM(MainWindow& controller) : m_controller(&controller)
{
    connect(m_controller, &MainWindow::isDeviceConnectedChanged, this,
            &UpdatesVM::isDeviceConnectedChanged);
    connect(m_controller, &MainWindow::updatesPageMessage, this, &UpdatesVM::updatesPageMessage);
    connect(m_controller, &MainWindow::waitingInBootLoaderChanged, this,
            &UpdatesVM::isDeviceWaitingInBootLoaderChanged);
    // Besides being relayed, each connection change also triggers a fresh loader lookup; the call
    // below fills the cache before any change arrives.
    connect(m_controller, &MainWindow::isDeviceConnectedChanged, this,
            &UpdatesVM::refreshFlashLoader);
    refreshFlashLoader();
}

UpdatesVM::~UpdatesVM()
{
    qDebug() << "UpdatesVM DTOR!";
}

bool UpdatesVM::isDeviceConnected() const
{
    return m_controller->isDeviceConnected();
}

QString UpdatesVM::flashLoaderName() const
{
    return kolix::platform::flashLoaderFileName();
}

bool UpdatesVM::isDeviceWaitingInBootLoader() const
{
    return m_controller->isWaitingInBootLoader();
}

QString UpdatesVM::homeFolderUrl() const
{
    return QUrl::fromLocalFile(QDir::homePath()).toString();
}

void UpdatesVM::refreshFlashLoader()
{
    const kolix::platform::FlashLoaderLookup loader = kolix::platform::lookUpFlashLoader();
    // Both paths are compared, so a change in either one, such as a runnable loader becoming
    // unrunnable, emits the single shared notify signal; an unchanged lookup emits nothing.
    if (loader.path != m_flashLoaderPath || loader.unrunnable != m_unrunnableFlashLoaderPath) {
        m_flashLoaderPath = loader.path;
        m_unrunnableFlashLoaderPath = loader.unrunnable;
        emit flashLoaderPathChanged();
    }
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
    // Empty input is logged and ignored, so no update starts and the loader is not looked up
    // again.
    if (aUrlString.isEmpty()) {
        qWarning() << "Selected firmware update URL is empty.";
        return;
    }
    // A plain path must reach the updater as itself, as the file check already took it.
    m_controller->attemptFirmwareUpdate(kolix::viewmodels::localPathOf(aUrlString));
    // The updater looked for the loader afresh; the page shows what it found.
    refreshFlashLoader();
}
