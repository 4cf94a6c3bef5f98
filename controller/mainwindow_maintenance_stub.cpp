// Calibration, status dump and firmware update handlers that the controller's wiring needs;
// the device maintenance sources replace these bodies.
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
