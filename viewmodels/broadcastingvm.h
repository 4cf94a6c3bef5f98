#pragma once

#include "settings/settingsmanager.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class MainWindow;

// The plug-in page's link to the controller: the names of the loaded plug-ins and the QML
// component each one shows.
class BroadcastingVM : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Do not create BroadcastingVM in QML, use AppVMProvider instead.")
    Q_PROPERTY(bool isDeviceConnected READ isDeviceConnected NOTIFY isDeviceConnectedChanged)

public:
    explicit BroadcastingVM(MainWindow& controller);
    ~BroadcastingVM() override;

    bool isDeviceConnected() const;

    Q_INVOKABLE SettingsManager* settingsManager() const;
    Q_INVOKABLE QStringList getPluginNames() const;
    Q_INVOKABLE QString getPluginEntryComponentByName(QString aPluginName) const;

signals:
    void isDeviceConnectedChanged();

private:
    MainWindow* m_controller;
};
