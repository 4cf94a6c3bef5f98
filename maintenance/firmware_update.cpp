// Firmware update through the external flash loader: jump to the boot loader, free the port,
// run the loader with the image and the port, show its last output line.
#include "controller/mainwindow.h"
#include "link/serial_port.h"
#include "maintenance/firmware_image.h"
#include "maintenance/maintenance_timing.h"
#include "maintenance/user_notice.h"
#include "platform/flash_loader.h"
#include "platform/timescale.h"
#include "protocol/device_command.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <memory>

using kolix::platform::scaledMs;
namespace timing = kolix::maintenance::timing;

namespace {

constexpr quint8 kBootLoaderGuardByte = 0x55;

} // namespace

// A COMn port is named by its number, as the loader expects; a port without such a number (a
// device path) is passed whole, since a bare 0 would name no port at all.
QString MainWindow::flashLoaderPortArgument() const
{
    if (comPortNumber != 0 || m_devicePortPath.isEmpty()) {
        return QString::number(comPortNumber);
    }
    return m_devicePortPath;
}

// A loader that is there but may not be run needs mending, not installing.
QString MainWindow::flashLoaderMissingText(const QString& unrunnablePath)
{
    if (unrunnablePath.isEmpty()) {
        return tr("Firmware update program not installed.\nPlease run installer again.");
    }
    return tr("Firmware update program %1 was found but cannot be run: it is not executable.\n"
              "Make it executable or run installer again.")
        .arg(unrunnablePath);
}

void MainWindow::attemptFirmwareUpdate(const QString& imagePath)
{
    qInfo().noquote() << "Firmware update file name: " + imagePath;
    // Checked again here, before the device is sent anywhere: the page checked the file when it
    // was chosen, and it may since have been replaced, emptied or removed.
    const QString refusal = kolix::maintenance::firmwareImageRefusal(imagePath);
    if (!refusal.isEmpty()) {
        if (!QFileInfo::exists(imagePath)) {
            qWarning() << "Selected firmware update file does not exist.";
        } else {
            qWarning().noquote() << "Firmware update refused: " + refusal;
        }
        emit updatesPageMessage(tr("Firmware Update"), refusal);
        return;
    }
    const kolix::platform::FlashLoaderLookup loader = kolix::platform::lookUpFlashLoader();
    if (loader.path.isEmpty()) {
        emit showWarningMessage(tr("Warning!"), flashLoaderMissingText(loader.unrunnable));
        return;
    }
    const QString tool = loader.path;
    qInfo() << "Firmware Update, STARTED";
    if (!m_flashLoaderStartFailureHooked) {
        // A loader that cannot start never finishes; without this the window stayed blocked.
        connect(m_flashLoaderProcess, &QProcess::errorOccurred, this,
                [this](QProcess::ProcessError error) {
                    if (error == QProcess::FailedToStart) {
                        onFlashLoaderFailedToStart();
                    }
                });
        // A device that answers with its configuration has left the boot loader.
        connect(this, &MainWindow::configurationProcessingCompleted, this,
                [this] { setWaitingInBootLoader(false); });
        m_flashLoaderStartFailureHooked = true;
    }
    emitCommand(kolix::protocol::Opcode::BootLoader, 0, kBootLoaderGuardByte);

    const QStringList arguments{imagePath, QStringLiteral("-c"), flashLoaderPortArgument()};
    // Context object: a timer must not outlive the controller whose process it starts.
    QTimer::singleShot(scaledMs(timing::kBeforePortCloseMs), this, [this, tool, arguments] {
        emit serial_close();
        QTimer::singleShot(scaledMs(timing::kBeforeLoaderStartMs), this, [this, tool, arguments] {
            startFlashLoaderOnceThePortIsClosed(tool, arguments);
        });
    });
}

// The link's thread writes the jump and closes the port after the frames queued before; on a
// busy machine that may take longer than the wait. A loader started earlier would find the
// port still taken, or the device not yet in its boot loader. A link that never reports the
// close must neither leave the user waiting nor start the loader at some later, unrelated
// close: after a bounded wait the loader starts all the same and reports what it finds.
void MainWindow::startFlashLoaderOnceThePortIsClosed(const QString& tool,
                                                     const QStringList& arguments)
{
    if (!m_serialPort->isPortOpen()) {
        startFlashLoader(tool, arguments);
        return;
    }
    auto closed = std::make_shared<QMetaObject::Connection>();
    // Whichever comes first starts the loader; disconnecting succeeds only once.
    auto startOnce = [this, closed, tool, arguments] {
        if (disconnect(*closed))
            startFlashLoader(tool, arguments);
    };
    *closed = connect(m_serialPort, &serial_port::serial_port_state, this, [startOnce](bool open) {
        if (!open)
            startOnce();
    });
    QTimer::singleShot(scaledMs(timing::kPortClosedWaitMs), this, startOnce);
}

void MainWindow::startFlashLoader(const QString& tool, const QStringList& arguments)
{
    // Blocked before the start, so a start failure reported at once still re-enables.
    emit toggleWidgetInteraction(false, tr("Firmware update is in progress. Please wait."));
    m_isConnectedTimer->stop();
    m_flashLoaderProcess->start(tool, arguments, QIODevice::ReadWrite);
}

// By now the device has taken the jump and the port is closed: the device waits in its boot
// loader, and only the loader or a power cycle brings it back. The user has to know that.
void MainWindow::onFlashLoaderFailedToStart()
{
    const QString reason = m_flashLoaderProcess->errorString();
    qWarning().noquote() << "Firmware update program could not be started: " + reason;
    setWaitingInBootLoader(true);
    emit toggleWidgetInteraction(true, QString());
    emit updatesPageMessage(
        tr("Firmware Update"),
        tr("The firmware update program could not be started (%1).\n\nThe device waits in its "
           "boot loader. Run the update again once the update program is installed, or unplug "
           "and replug the device to return to measuring.")
            .arg(reason));
}

void MainWindow::setWaitingInBootLoader(bool waiting)
{
    if (m_waitingInBootLoader == waiting) {
        return;
    }
    m_waitingInBootLoader = waiting;
    emit waitingInBootLoaderChanged();
}

void MainWindow::process_finish(int exitCode)
{
    Q_UNUSED(exitCode); // the loader's last line is its result, whatever the code
    setWaitingInBootLoader(false);
    emit toggleWidgetInteraction(true, QString());
    QByteArray lastLine;
    while (m_flashLoaderProcess->bytesAvailable() > 0) {
        lastLine = m_flashLoaderProcess->readLine();
    }
    const QString line = QString::fromUtf8(lastLine);
    kolix::maintenance::showNotice(kolix::maintenance::NoticeKind::Information, tr("Information"),
                                   line);
    emit updatesPageMessage(tr("Firmware Update"), line);
    qInfo() << "Firmware Update, COMPLETED";
}
