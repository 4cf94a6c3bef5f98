// Device maintenance: calibration transfer, calibration menu and steps, status dump and
// firmware update.
#include "controller/mainwindow.h"

void MainWindow::onCalibrationDataReceived(QByteArray data)
{
    Q_UNUSED(data);
}
void MainWindow::onCalibrationDownloadTimeout() {}
void MainWindow::onDeviceStatusDumpReceived(QByteArray data)
{
    Q_UNUSED(data);
}
void MainWindow::onDeviceStatusDumpTimeout() {}
void MainWindow::calibration_timer_timeout() {}
void MainWindow::process_finish(int exitCode)
{
    Q_UNUSED(exitCode);
}
void MainWindow::onADCOffsetCalibrationRequest(int, int) {}
void MainWindow::onADCGainCalibrationRequest(int, int) {}
void MainWindow::onCurrentSourceCalibrationRequest(int) {}
void MainWindow::on_calibration_pushButton_clicked() {}
void MainWindow::on_back_pushButton_clicked() {}
void MainWindow::on_download_calibration_pushButton_clicked() {}
void MainWindow::uploadCalibrationFromFile(const QString&) {}
void MainWindow::saveCalibrationToFlash() {}
void MainWindow::requestDeviceStatusDump() {}
void MainWindow::attemptFirmwareUpdate(const QString&) {}
void MainWindow::armCalibrationMenu() {}
QString MainWindow::writeCalibrationBackupFile(const QByteArray&)
{
    return {};
}
void MainWindow::saveCalibrationToFile(QByteArray) {}
void MainWindow::ensureSettingsModeForCalibration() {}
void MainWindow::pollCalibrationTxCompletion() {}
void MainWindow::abortCalibrationFlow(const QString&) {}
void MainWindow::startCalibrationReadback() {}
void MainWindow::sendCalibrationStep(int, quint8, quint8, const QString&, int) {}
QString MainWindow::flashLoaderPortArgument() const
{
    return {};
}
