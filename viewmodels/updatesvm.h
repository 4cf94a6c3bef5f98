#pragma once

#include "settings/settingsmanager.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class MainWindow;

// The firmware updates page's link to the controller: checks a chosen image file and starts
// the update.
class UpdatesVM : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Do not create UpdatesVM in QML, use AppVMProvider instead.")
    Q_PROPERTY(bool isDeviceConnected READ isDeviceConnected NOTIFY isDeviceConnectedChanged)

public:
    explicit UpdatesVM(MainWindow& controller);
    ~UpdatesVM() override;

    bool isDeviceConnected() const;

    Q_INVOKABLE SettingsManager* settingsManager() const;
    Q_INVOKABLE QVariantMap inspectUpdateFile(QString aUrlString) const;
    Q_INVOKABLE void setUpdateFileName(QString aUrlString);

signals:
    void isDeviceConnectedChanged();
    void updatesPageMessage(QString aTitle, QString aMessage);

private:
    MainWindow* m_controller;
};
