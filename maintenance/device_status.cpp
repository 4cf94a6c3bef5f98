// The device status query (opcode 0x43, "CMD 67" in the log): handshake, decoding, reports.
#include "controller/mainwindow.h"
#include "link/serial_port.h"
#include "maintenance/maintenance_timing.h"
#include "protocol/status_dump_frame.h"

#include <QDebug>

namespace timing = kolix::maintenance::timing;

// Refused while recording or when disconnected. Otherwise the queue is drained, queued sending is
// switched off, the stream is stopped, settings mode is set with blocking pauses of
// kStatusAfterStopMs and kStatusAfterSettingsModeMs, stale bytes are flushed, and the dump is
// requested.
void MainWindow::requestDeviceStatusDump()
{
    if (m_isRecordingInProgress) {
        emit deviceStatusFailed(
            QStringLiteral("Kayıt sürerken durum sorgulanamaz. Önce kaydı durdurun."));
        return;
    }
    if (!m_isDeviceConnected) {
        emit deviceStatusFailed(QStringLiteral("Cihaz bağlı değil."));
        return;
    }
    qInfo().noquote() << "GUI: CMD 67 durum sorgusu başlatılıyor (STOP+SETTINGS+FLUSH ritüeli)";
    m_serialPort->drainQueue(); // what the user queued before reaches the device first
    emit serial_add_queue(false);
    sendCommandToDevice_StopCommunication();
    blockingPause(timing::kStatusAfterStopMs);
    setDeviceModeToSettingsMode();
    blockingPause(timing::kStatusAfterSettingsModeMs);
    m_serialPort->flushRxUntilQuiet();
    m_serialPort->startStatusDump();
}

void MainWindow::onDeviceStatusDumpReceived(QByteArray data)
{
    // Queued sending is switched back on first, so a frame that fails to decode still leaves the
    // queue working. The timeout handler does the same.
    emit serial_add_queue(true);
    const auto frame = kolix::protocol::decodeStatusDumpFrame(data);
    if (!frame) {
        emit deviceStatusFailed(QStringLiteral("Durum yanıtı doğrulanamadı."));
        return;
    }
    const QVariantList rows = kolix::protocol::deviceStatusRows(*frame);
    const QString build =
        frame->buildNumber ? QStringLiteral(" b%1").arg(*frame->buildNumber) : QString();
    qInfo().noquote() << "GUI: CMD 67 durum sorgusu OK - FirmID" << frame->firmwareId << build;
    emit deviceStatusRowsReady(rows);
}

void MainWindow::onDeviceStatusDumpTimeout()
{
    emit serial_add_queue(true);
    emit deviceStatusFailed(QStringLiteral("Cihazdan durum yanıtı alınamadı (zaman aşımı). "
                                           "Firmware sürümü 4.03 veya üzeri olmalı."));
}
