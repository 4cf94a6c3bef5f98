// Calibration transfers: download into a file, upload with automatic backup and read-back
// verification, and the store into the device's permanent memory. CalibrationFlow decides;
// every wait is a single-shot timer on the GUI thread, so the window stays responsive during
// the 3.5 s payload.
#include "controller/mainwindow.h"
#include "link/serial_port.h"
#include "maintenance/calibration_flow.h"
#include "maintenance/maintenance_timing.h"
#include "maintenance/user_notice.h"
#include "platform/timescale.h"
#include "protocol/calibration_block.h"
#include "protocol/device_command.h"

#include <QDebug>
#include <QTimer>

using namespace kolix::maintenance;
using namespace kolix::protocol;
using kolix::platform::scaledMs;

// Stops the device's data stream, then switches it to settings mode. Every calibration transfer
// calls this first, and the download timeout calls it again before each retry.
void MainWindow::ensureSettingsModeForCalibration()
{
    sendCommandToDevice_StopCommunication();
    setDeviceModeToSettingsMode();
}

// The flow is marked as downloading before the link asks for the block. When the block arrives,
// blockArrived picks neither the backup nor a read-back step, so onCalibrationDataReceived writes
// it to a file.
void MainWindow::on_download_calibration_pushButton_clicked()
{
    ensureSettingsModeForCalibration();
    m_calibrationFlow.beginDownload();
    m_serialPort->startCalibrationDownload();
    qDebug() << "Downloading calibration data...";
}

// The store has four refusals, checked in order. Each reports false through
// calibrationSaveFinished and sends nothing. When all pass, the store command is sent, the widgets
// are blocked and polling starts; the FlashSaved step after the settle time reports success.
void MainWindow::saveCalibrationToFlash()
{
    // A store during an upload would take over its transmit poll, and the upload would never
    // reach its read-back: the flow would stay busy for good.
    if (m_calibrationFlow.busy()) {
        emit calibrationSaveFinished(false, tr("A calibration operation is already in progress."));
        return;
    }
    if (m_serialPort == nullptr || !m_serialPort->isPortOpen()) {
        emit calibrationSaveFinished(false, tr("Device is not connected."));
        return;
    }
    // The reported version goes into the message with two decimals, so a reported 4.1 reads
    // "4.10".
    if (firmwareVersion < kMinCalibrationFirmware) {
        emit calibrationSaveFinished(
            false, tr("Calibration upload requires firmware 4.02 or newer.\nThis device reports "
                      "version %1.")
                       .arg(QString::number(firmwareVersion, 'f', 2)));
        return;
    }
    ensureSettingsModeForCalibration();
    emitCommand(Opcode::CalibrationStore, 0, kCalibrationGuardByte);
    emit toggleWidgetInteraction(false,
                                 tr("Saving calibration to permanent memory. Please wait..."));
    // The flow learns of the store before the first poll, so transmitPolled judges the port state
    // and pending byte count against the store.
    m_calibrationFlow.beginFlashSave();
    pollCalibrationTxCompletion();
}

void MainWindow::onCalibrationDataReceived(QByteArray data)
{
    // The flow alone gives an arriving block its meaning. Only the backup and read-back steps act
    // on it here; every other step keeps the block in a file.
    const CalibrationStep next = m_calibrationFlow.blockArrived(data).step;
    switch (next) {
    case CalibrationStep::BackUpThenUpload: {
        // This block is the device's current calibration. It is written to a backup before
        // anything is sent, and an empty path means the write failed, which aborts with nothing
        // sent.
        const QString path = writeCalibrationBackupFile(data);
        qInfo() << "Pre-upload calibration backup:"
                << (path.isEmpty() ? QStringLiteral("FAILED") : path);
        if (path.isEmpty()) {
            abortCalibrationFlow(
                tr("Could not write the automatic backup file.\nUpload cancelled."));
            return;
        }
        // The heartbeat stays paused while the payload is sent. startCalibrationReadback or
        // abortCalibrationFlow resumes it.
        m_serialPort->setHeartbeatPaused(true);
        // The order matters: upload command, then the payload taken from the flow, then
        // uploadQueued, then polling until the transmit queue has drained.
        emitCommand(Opcode::CalibrationUpload, 0, kCalibrationGuardByte);
        emit serial_write_buffer(m_calibrationFlow.uploadPayload());
        emit toggleWidgetInteraction(false, tr("Uploading calibration to device. Please wait..."));
        m_calibrationFlow.uploadQueued();
        pollCalibrationTxCompletion();
        return;
    }
    case CalibrationStep::ReadBackMatches:
    case CalibrationStep::ReadBackDiffers: {
        // The flow has compared the read-back. Either way the widgets are re-enabled and the
        // verdict goes out through calibrationUploadFinished.
        emit toggleWidgetInteraction(true, QString());
        const bool match = next == CalibrationStep::ReadBackMatches;
        qInfo() << "Calibration read-back verify:" << (match ? "MATCH" : "MISMATCH") << "(rx"
                << data.size() << "bytes)";
        if (match) {
            emit calibrationUploadFinished(
                true, tr("Calibration uploaded and verified by read-back (temporary - RAM "
                         "only).\nVerify your measurements, then use SAVE TO DEVICE FLASH\nto "
                         "make it permanent."));
        } else {
            emit calibrationUploadFinished(
                false, tr("Read-back verification FAILED: device data does not match the "
                          "file.\nThe device may have rejected the block (checksum) or is in "
                          "an\nunexpected state. Do NOT save to flash; reconnect and try "
                          "again."));
        }
        return;
    }
    case CalibrationStep::SaveToFile:
    // Not decided on an arrival; should one be, the block is kept as a plain download is.
    case CalibrationStep::None:
    case CalibrationStep::RetryDownload:
    case CalibrationStep::BackupTimedOut:
    case CalibrationStep::ReadBackTimedOut:
    case CalibrationStep::DownloadTimedOut:
    case CalibrationStep::PollAgain:
    case CalibrationStep::Settle:
    case CalibrationStep::ConnectionLost:
    case CalibrationStep::SendingUnverified:
    case CalibrationStep::FlashSaved:
    case CalibrationStep::StartReadBack:
        saveCalibrationToFile(data);
        return;
    }
}

void MainWindow::onCalibrationDownloadTimeout()
{
    // The flow counts download requests and is told whether the port is still open. On
    // RetryDownload, next.count is the attempt logged against kMaxDownloadRequests, as in "retry 2
    // / 3", and settings mode is restored before asking again.
    const CalibrationDecision next = m_calibrationFlow.downloadTimedOut(m_serialPort->isPortOpen());
    if (next.step == CalibrationStep::RetryDownload) {
        qWarning() << "Calibration download timeout - retry" << next.count << "/"
                   << timing::kMaxDownloadRequests;
        ensureSettingsModeForCalibration();
        m_serialPort->startCalibrationDownload();
        return;
    }
    qWarning() << "Calibration download TIMEOUT - device did not respond! flowState:"
               << int(m_calibrationFlow.state());
    // Backup and read-back timeouts abort the upload, which also resumes the heartbeat. Any other
    // step is reported as a plain download timeout.
    switch (next.step) {
    case CalibrationStep::BackupTimedOut:
        abortCalibrationFlow(tr("Automatic backup failed: device did not respond to the\n"
                                "calibration read command. Upload cancelled.\n(Check that "
                                "firmware is 4.02 or newer.)"));
        break;
    case CalibrationStep::ReadBackTimedOut:
        abortCalibrationFlow(tr("Read-back verification timed out: device did not respond.\nDo "
                                "NOT save to flash; check the device state and try again."));
        break;
    case CalibrationStep::DownloadTimedOut:
    // Not decided by a timeout (a retry is taken above); should one be, the user is told as
    // for a plain download.
    case CalibrationStep::None:
    case CalibrationStep::SaveToFile:
    case CalibrationStep::BackUpThenUpload:
    case CalibrationStep::ReadBackMatches:
    case CalibrationStep::ReadBackDiffers:
    case CalibrationStep::RetryDownload:
    case CalibrationStep::PollAgain:
    case CalibrationStep::Settle:
    case CalibrationStep::ConnectionLost:
    case CalibrationStep::SendingUnverified:
    case CalibrationStep::FlashSaved:
    case CalibrationStep::StartReadBack:
        showNotice(NoticeKind::Warning, tr("Timeout"),
                   tr("Calibration data download timed out.\nPlease try again."));
        break;
    }
}

void MainWindow::pollCalibrationTxCompletion()
{
    // A null port counts as closed, and pendingTxBytes is asked only of an open port. A closed
    // port therefore reports 0 pending bytes.
    const bool portOpen = m_serialPort != nullptr && m_serialPort->isPortOpen();
    const int pending = portOpen ? m_serialPort->pendingTxBytes() : 0;
    const CalibrationDecision next = m_calibrationFlow.transmitPolled(portOpen, pending);
    QString failure;
    switch (next.step) {
    // Polling repeats every scaled kTxPollIntervalMs (100 ms) for as long as the flow answers
    // PollAgain.
    case CalibrationStep::PollAgain:
        QTimer::singleShot(scaledMs(timing::kTxPollIntervalMs), this,
                           &MainWindow::pollCalibrationTxCompletion);
        return;
    case CalibrationStep::Settle:
        // Once the queue has drained, the flow is asked again after a scaled kAfterTxDrainedMs
        // (500 ms). The window is the timer's context, so the callback is dropped if the window is
        // gone.
        QTimer::singleShot(scaledMs(timing::kAfterTxDrainedMs), this, [this] {
            // settled() decides from the state after the wait. FlashSaved ends the store and
            // StartReadBack begins verification; any other step returns without telling the user.
            switch (m_calibrationFlow.settled().step) {
            case CalibrationStep::FlashSaved:
                emit toggleWidgetInteraction(true, QString());
                emit calibrationSaveFinished(true,
                                             tr("Calibration saved to device permanent memory."));
                return;
            case CalibrationStep::StartReadBack:
                startCalibrationReadback();
                return;
            // The upload ended while it settled (an abort has told the user already).
            case CalibrationStep::None:
            // Not decided after the settle time.
            case CalibrationStep::SaveToFile:
            case CalibrationStep::BackUpThenUpload:
            case CalibrationStep::ReadBackMatches:
            case CalibrationStep::ReadBackDiffers:
            case CalibrationStep::RetryDownload:
            case CalibrationStep::BackupTimedOut:
            case CalibrationStep::ReadBackTimedOut:
            case CalibrationStep::DownloadTimedOut:
            case CalibrationStep::PollAgain:
            case CalibrationStep::Settle:
            case CalibrationStep::ConnectionLost:
            case CalibrationStep::SendingUnverified:
                return;
            }
        });
        return;
    case CalibrationStep::ConnectionLost:
        failure = tr("Connection lost while sending.\nPlease reconnect and try again.");
        break;
    case CalibrationStep::SendingUnverified:
    // Not decided by a poll; should one be, the sending ends unverified.
    case CalibrationStep::None:
    case CalibrationStep::SaveToFile:
    case CalibrationStep::BackUpThenUpload:
    case CalibrationStep::ReadBackMatches:
    case CalibrationStep::ReadBackDiffers:
    case CalibrationStep::RetryDownload:
    case CalibrationStep::BackupTimedOut:
    case CalibrationStep::ReadBackTimedOut:
    case CalibrationStep::DownloadTimedOut:
    case CalibrationStep::FlashSaved:
    case CalibrationStep::StartReadBack:
        failure = tr("Sending could not be verified.\nPlease try again.");
        break;
    }

    // The same failure text goes to the store's signal when the poll belonged to a flash save.
    // Otherwise it aborts the upload, which also re-enables the widgets and resumes the heartbeat.
    if (next.flashSave) {
        emit toggleWidgetInteraction(true, QString());
        emit calibrationSaveFinished(false, failure);
    } else {
        abortCalibrationFlow(failure);
    }
}

void MainWindow::startCalibrationReadback()
{
    // The read-back uses the same download request as a plain download. The flow's state after the
    // settle is what makes the reply a read-back.
    m_serialPort->setHeartbeatPaused(false);
    emit toggleWidgetInteraction(false, tr("Verifying calibration (read-back)..."));
    m_serialPort->startCalibrationDownload();
}

void MainWindow::abortCalibrationFlow(const QString& reason)
{
    // The flow is reset before the user is told. The port may be null here, so it is checked
    // before the heartbeat is resumed.
    m_calibrationFlow.abort();
    if (m_serialPort != nullptr) {
        m_serialPort->setHeartbeatPaused(false);
    }
    emit toggleWidgetInteraction(true, QString());
    emit calibrationUploadFinished(false, reason);
}
