#pragma once

#include "settings/settingsmanager.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class MainWindow;

// The settings page's link to the controller: the page writes a setting through
// settingsManager() and then tells the controller, which passes it on to the device.
class AppSettingsVM : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Do not create AppSettingsVM in QML, use AppVMProvider instead.")
    Q_PROPERTY(bool isDeviceConnected READ isDeviceConnected NOTIFY isDeviceConnectedChanged)

public:
    explicit AppSettingsVM(MainWindow& controller);
    ~AppSettingsVM() override;

    bool isDeviceConnected() const;

    Q_INVOKABLE SettingsManager* settingsManager() const;
    // Latin font families without the private ones; the font database is scanned only once.
    Q_INVOKABLE QStringList fontFamilies() const;
    Q_INVOKABLE void notifyDeviceAbout10VChange();
    Q_INVOKABLE void notifyDeviceAboutSensorVoltageChange();
    Q_INVOKABLE void notifyDeviceAboutFrequencyChange();
    Q_INVOKABLE void notifySignificantDigitChange();
    Q_INVOKABLE void requestRestartOperation();
    Q_INVOKABLE void requestToChangeLanguage();
    Q_INVOKABLE void requestToSaveToPermanentMemory();

signals:
    void isDeviceConnectedChanged();
    void flashWriteCompleted();

private:
    MainWindow* m_controller;
};
