// Calibration transfers: download into a file, upload with automatic backup and read-back
// verification, and the store into the device's permanent memory. Every wait is a single-shot
// timer on the GUI thread, so the window stays responsive during the 3.5 s payload.
#include "controller/mainwindow.h"
#include "link/serial_port.h"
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

namespace {

enum CalibrationFlow
{
    NoFlow = 0,
    AwaitingBackup = 1,
    AwaitingReadback = 2
};

} // namespace

void MainWindow::ensureSettingsModeForCalibration()
{
    sendCommandToDevice_StopCommunication();
    setDeviceModeToSettingsMode();
}

void MainWindow::on_download_calibration_pushButton_clicked()
{
    ensureSettingsModeForCalibration();
    calibDownloadAttempts = 1;
    m_serialPort->startCalibrationDownload();
    qDebug() << "Downloading calibration data...";
}

void MainWindow::saveCalibrationToFlash()
{
    // A store during an upload would take over its transmit poll, and the upload would never
    // reach its read-back: the flow would stay busy for good.
    if (calibFlowState != NoFlow) {
        emit calibrationSaveFinished(false, tr("A calibration operation is already in progress."));
        return;
    }
    if (m_serialPort == nullptr || !m_serialPort->isPortOpen()) {
        emit calibrationSaveFinished(false, tr("Device is not connected."));
        return;
    }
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
    calibTxIsFlashSave = true;
    calibTxPollCount = 0;
    pollCalibrationTxCompletion();
}

void MainWindow::onCalibrationDataReceived(QByteArray data)
{
    if (calibFlowState == AwaitingBackup) {
        const QString path = writeCalibrationBackupFile(data);
        qInfo() << "Pre-upload calibration backup:"
                << (path.isEmpty() ? QStringLiteral("FAILED") : path);
        if (path.isEmpty()) {
            abortCalibrationFlow(
                tr("Could not write the automatic backup file.\nUpload cancelled."));
            return;
        }
        m_serialPort->setHeartbeatPaused(true);
        emitCommand(Opcode::CalibrationUpload, 0, kCalibrationGuardByte);
        emit serial_write_buffer(calibUploadPayload);
        emit toggleWidgetInteraction(false, tr("Uploading calibration to device. Please wait..."));
        calibTxPollCount = 0;
        calibTxIsFlashSave = false;
        pollCalibrationTxCompletion();
        return;
    }
    if (calibFlowState == AwaitingReadback) {
        calibFlowState = NoFlow;
        emit toggleWidgetInteraction(true, QString());
        const bool match = data == calibVerifyBlock;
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
    saveCalibrationToFile(data);
}

void MainWindow::onCalibrationDownloadTimeout()
{
    if (calibDownloadAttempts < timing::kMaxDownloadRequests && m_serialPort->isPortOpen()) {
        ++calibDownloadAttempts;
        qWarning() << "Calibration download timeout - retry" << calibDownloadAttempts << "/"
                   << timing::kMaxDownloadRequests;
        ensureSettingsModeForCalibration();
        m_serialPort->startCalibrationDownload();
        return;
    }
    qWarning() << "Calibration download TIMEOUT - device did not respond! flowState:"
               << calibFlowState;
    switch (calibFlowState) {
    case AwaitingBackup:
        abortCalibrationFlow(tr("Automatic backup failed: device did not respond to the\n"
                                "calibration read command. Upload cancelled.\n(Check that "
                                "firmware is 4.02 or newer.)"));
        break;
    case AwaitingReadback:
        abortCalibrationFlow(tr("Read-back verification timed out: device did not respond.\nDo "
                                "NOT save to flash; check the device state and try again."));
        break;
    default:
        showNotice(NoticeKind::Warning, tr("Timeout"),
                   tr("Calibration data download timed out.\nPlease try again."));
        break;
    }
}

void MainWindow::pollCalibrationTxCompletion()
{
    QString failure;
    if (m_serialPort == nullptr || !m_serialPort->isPortOpen()) {
        failure = tr("Connection lost while sending.\nPlease reconnect and try again.");
    } else if (m_serialPort->pendingTxBytes() > 0) {
        if (++calibTxPollCount > timing::kMaxTxPolls) {
            failure = tr("Sending could not be verified.\nPlease try again.");
        } else {
            QTimer::singleShot(scaledMs(timing::kTxPollIntervalMs), this,
                               &MainWindow::pollCalibrationTxCompletion);
            return;
        }
    } else {
        QTimer::singleShot(scaledMs(timing::kAfterTxDrainedMs), this, [this] {
            if (calibTxIsFlashSave) {
                emit toggleWidgetInteraction(true, QString());
                emit calibrationSaveFinished(true,
                                             tr("Calibration saved to device permanent memory."));
            } else {
                startCalibrationReadback();
            }
        });
        return;
    }

    if (calibTxIsFlashSave) {
        emit toggleWidgetInteraction(true, QString());
        emit calibrationSaveFinished(false, failure);
    } else {
        abortCalibrationFlow(failure);
    }
}

void MainWindow::startCalibrationReadback()
{
    // An abort (port lost) may have ended the flow during the settle time.
    if (calibFlowState != AwaitingBackup) {
        return;
    }
    m_serialPort->setHeartbeatPaused(false);
    emit toggleWidgetInteraction(false, tr("Verifying calibration (read-back)..."));
    calibFlowState = AwaitingReadback;
    calibDownloadAttempts = 1;
    m_serialPort->startCalibrationDownload();
}

void MainWindow::abortCalibrationFlow(const QString& reason)
{
    calibFlowState = NoFlow;
    if (m_serialPort != nullptr) {
        m_serialPort->setHeartbeatPaused(false);
    }
    emit toggleWidgetInteraction(true, QString());
    emit calibrationUploadFinished(false, reason);
}
