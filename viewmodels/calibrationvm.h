#pragma once

#include "settings/settingsmanager.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class MainWindow;

// The calibration page's link to the controller: ADC and current-source calibration steps,
// calibration download, upload and flash store, and the device status dump.
class CalibrationVM : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Do not create CalibrationVM in QML, use AppVMProvider instead.")
    Q_PROPERTY(bool isDeviceConnected READ isDeviceConnected NOTIFY isDeviceConnectedChanged)

public:
    explicit CalibrationVM(MainWindow& controller);
    ~CalibrationVM() override;

    bool isDeviceConnected() const;

    Q_INVOKABLE SettingsManager* settingsManager() const;
    // Channel and range indexes are the 0-based positions in the page's lists.
    Q_INVOKABLE void requestADCOffsetCalibration(int aChannelIndex, int aVoltageRangeIndex);
    Q_INVOKABLE void requestADCGainCalibration(int aChannelIndex, int aVoltageRangeIndex);
    Q_INVOKABLE void requestCurrentSourceCalibration(int aChannelIndex);
    Q_INVOKABLE void requestCalibrationDownload();
    Q_INVOKABLE void requestCalibrationUpload(QString aFileUrl);
    Q_INVOKABLE void requestCalibrationSaveToFlash();
    Q_INVOKABLE void queryDeviceStatus();

signals:
    void isDeviceConnectedChanged();
    void calibrationUploadFinished(bool success, QString message);
    void calibrationSaveFinished(bool success, QString message);
    void deviceStatusRowsReady(QVariantList rows);
    void deviceStatusFailed(QString reason);

private:
    MainWindow* m_controller;
};
