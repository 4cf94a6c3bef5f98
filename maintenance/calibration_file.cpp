// Calibration text files: the automatic backups in the Calibration folder and the reading of
// an edited file into the upload payload.
#include "controller/mainwindow.h"
#include "link/serial_port.h"
#include "maintenance/calibration_text_file.h"
#include "maintenance/user_notice.h"
#include "platform/documents.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

using namespace kolix::maintenance;
using namespace kolix::protocol;

// Returns the path of the new backup, or an empty string when the file could not be opened or
// fully written. The name has one-second resolution and the file is opened with Truncate, so two
// backups within the same second end up as one file holding the later data.
QString MainWindow::writeCalibrationBackupFile(const QByteArray& data)
{
    // Made before each write: the user may have removed it since the last backup.
    kolix::platform::ensureProgramFolder(m_documentsPath,
                                         kolix::platform::ProgramFolder::Calibration);
    const QString folder = kolix::platform::programFolder(
        m_documentsPath, kolix::platform::ProgramFolder::Calibration);
    // The same instant stamps both the file name and the date line of the header, so the two
    // always agree.
    const QDateTime now = QDateTime::currentDateTime();
    QString path = folder + QLatin1Char('/') + calibrationBackupFileName(now);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qWarning() << "writeCalibrationBackupFile: could not open" << path;
        return {};
    }
    const QByteArray text = formatCalibrationTextFile(data, now, ftdiSerialNumber, m_deviceId);
    // A short write (disk full) would leave a backup that cannot be uploaded again.
    const bool written = file.write(text) == text.size() && file.flush();
    file.close();
    if (!written) {
        qWarning() << "writeCalibrationBackupFile: could not write" << path;
        // Removes the partial file so that a truncated backup is not left in the folder for a
        // later upload.
        file.remove();
        return {};
    }
    qInfo() << "Calibration backup written:" << path;
    return path;
}

void MainWindow::saveCalibrationToFile(QByteArray data)
{
    const QString path = writeCalibrationBackupFile(data);
    if (!path.isEmpty()) {
        showNotice(NoticeKind::Information, tr("Success"),
                   tr("Calibration data saved to:\n%1").arg(path));
    } else {
        // On this branch path is empty, so the message ends with an empty line in place of a file
        // name.
        showNotice(NoticeKind::Critical, tr("Error"), tr("Could not create file!\n%1").arg(path));
    }
}

// The checks run in order: flow busy, port, firmware, file, size, content. Each refusal emits
// calibrationUploadFinished(false, reason) and returns before the flow or the port is touched.
// Only a file that parses fully starts the backup download.
void MainWindow::uploadCalibrationFromFile(const QString& filePath)
{
    if (m_calibrationFlow.busy()) {
        emit calibrationUploadFinished(false,
                                       tr("A calibration operation is already in progress."));
        return;
    }
    if (m_serialPort == nullptr || !m_serialPort->isPortOpen()) {
        emit calibrationUploadFinished(false, tr("Device is not connected."));
        return;
    }
    if (firmwareVersion < kMinCalibrationFirmware) {
        emit calibrationUploadFinished(
            false, tr("Calibration upload requires firmware 4.02 or newer.\nThis device reports "
                      "version %1.")
                       .arg(QString::number(firmwareVersion, 'f', 2)));
        return;
    }
    // Only a regular file: a device or a pipe could be read forever.
    QFile file(filePath);
    if (!QFileInfo(filePath).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        emit calibrationUploadFinished(
            false, tr("Calibration file could not be opened:\n%1").arg(filePath));
        return;
    }
    // Looked at before reading, and the read itself bounded in case the file grows meanwhile.
    QByteArray text;
    // A file of exactly kMaxCalibrationFileBytes (1048576) bytes is accepted. Reading one byte
    // more lets text.size() catch a file that grew after the size check.
    if (file.size() <= kMaxCalibrationFileBytes)
        text = file.read(kMaxCalibrationFileBytes + 1);
    const bool tooLarge =
        file.size() > kMaxCalibrationFileBytes || text.size() > kMaxCalibrationFileBytes;
    file.close();
    if (tooLarge) {
        emit calibrationUploadFinished(
            false, tr("Calibration file is too large:\n%1\nA calibration file holds at most %2 "
                      "bytes.")
                       .arg(filePath)
                       .arg(kMaxCalibrationFileBytes));
        return;
    }

    const CalibrationParseResult parsed = parseCalibrationText(text);
    // Every error case returns, so only a file with each index seen exactly once reaches the
    // payload.
    switch (parsed.error) {
    case CalibrationParseResult::Error::BadLine:
        emit calibrationUploadFinished(
            false,
            tr("Invalid calibration file (line %1):\n%2").arg(parsed.line).arg(parsed.quotedLine));
        return;
    case CalibrationParseResult::Error::DuplicateIndex:
        emit calibrationUploadFinished(false,
                                       tr("Invalid calibration file: duplicate index %1 (line %2)")
                                           .arg(parsed.index)
                                           .arg(parsed.line));
        return;
    case CalibrationParseResult::Error::MissingValues:
        emit calibrationUploadFinished(false,
                                       tr("Invalid calibration file: %1 of %2 values are missing.")
                                           .arg(parsed.missing)
                                           .arg(kCalibrationValueCount));
        return;
    case CalibrationParseResult::Error::None:
        break;
    }

    const QByteArray payload = calibrationUploadPayload(parsed.values);
    // The checksum covers only the first kCalibrationBlockSize bytes, the same span that
    // beginUpload keeps for comparison with the read-back.
    qInfo().noquote() << "Calibration upload:" << filePath << "- 529 values parsed, checksum:"
                      << QString::number(calibrationChecksum(payload.first(kCalibrationBlockSize)),
                                         16);
    // The flow must be in AwaitingBackup before the requested block arrives. Otherwise
    // blockArrived would see NoFlow and answer SaveToFile, turning the backup into a plain
    // download.
    ensureSettingsModeForCalibration();
    emit toggleWidgetInteraction(false, tr("Backing up current device calibration..."));
    m_calibrationFlow.beginUpload(payload, kCalibrationBlockSize);
    m_serialPort->startCalibrationDownload();
}
