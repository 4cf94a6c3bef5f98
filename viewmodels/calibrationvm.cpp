/*
 * Implements the calibration page's view model: each request logs a line and calls one MainWindow
 * operation, and results come back through controller signals re-emitted here with their
 * arguments. Upload and flash save report through calibrationUploadFinished and
 * calibrationSaveFinished, the status query through deviceStatusRowsReady or deviceStatusFailed.
 */
#include "calibrationvm.h"

#include "controller/mainwindow.h"
#include "viewmodels/local_path.h"

#include <QDebug>

CalibrationVM::CalibrationVM(MainWindow& controller) : m_controller(&controller)
{
    // Every connection forwards the controller's signal with its arguments unchanged, so the page
    // binds its result handlers to this object.
    connect(m_controller, &MainWindow::isDeviceConnectedChanged, this,
            &CalibrationVM::isDeviceConnectedChanged);
    connect(m_controller, &MainWindow::calibrationUploadFinished, this,
            &CalibrationVM::calibrationUploadFinished);
    connect(m_controller, &MainWindow::calibrationSaveFinished, this,
            &CalibrationVM::calibrationSaveFinished);
    connect(m_controller, &MainWindow::deviceStatusRowsReady, this,
            &CalibrationVM::deviceStatusRowsReady);
    connect(m_controller, &MainWindow::deviceStatusFailed, this,
            &CalibrationVM::deviceStatusFailed);
}

CalibrationVM::~CalibrationVM()
{
    qInfo() << "CalibrationVM DTOR!";
}

bool CalibrationVM::isDeviceConnected() const
{
    return m_controller->isDeviceConnected();
}

SettingsManager* CalibrationVM::settingsManager() const
{
    return m_controller->getSettingsManager();
}

void CalibrationVM::requestADCOffsetCalibration(int aChannelIndex, int aVoltageRangeIndex)
{
    qInfo() << "Sending ADC offset calibration request to device...";
    // Channel and range indexes go to the controller exactly as the page supplies them.
    m_controller->onADCOffsetCalibrationRequest(aChannelIndex, aVoltageRangeIndex);
}

void CalibrationVM::requestADCGainCalibration(int aChannelIndex, int aVoltageRangeIndex)
{
    qInfo() << "Sending ADC gain calibration request to device...";
    m_controller->onADCGainCalibrationRequest(aChannelIndex, aVoltageRangeIndex);
}

void CalibrationVM::requestCurrentSourceCalibration(int aChannelIndex)
{
    qInfo() << "Sending Current source calibration request to device...";
    m_controller->onCurrentSourceCalibrationRequest(aChannelIndex);
}

void CalibrationVM::requestCalibrationDownload()
{
    qInfo() << "Requesting calibration data download...";
    m_controller->on_download_calibration_pushButton_clicked();
}

void CalibrationVM::requestCalibrationUpload(QString aFileUrl)
{
    // The page's URL string goes through localPathOf first, so both the log line and the
    // controller see the converted path.
    const QString path = kolix::viewmodels::localPathOf(aFileUrl);
    qInfo() << "Requesting calibration upload from file:" << path;
    m_controller->uploadCalibrationFromFile(path);
}

void CalibrationVM::requestCalibrationSaveToFlash()
{
    qInfo() << "Requesting calibration save to device flash...";
    m_controller->saveCalibrationToFlash();
}

void CalibrationVM::queryDeviceStatus()
{
    // Unlike the other requests this logs nothing; the reply arrives through one of the two status
    // signals.
    m_controller->requestDeviceStatusDump();
}
