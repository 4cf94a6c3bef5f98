#pragma once

#include "settings/settingsmanager.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class MainWindow;

// The firmware updates page's link to the controller: checks a chosen image file and starts
// the update, and tells whether (and where) a flash loader is installed.
class UpdatesVM : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Do not create UpdatesVM in QML, use AppVMProvider instead.")
    Q_PROPERTY(bool isDeviceConnected READ isDeviceConnected NOTIFY isDeviceConnectedChanged)
    // Empty while no flash loader is installed.
    Q_PROPERTY(QString flashLoaderPath READ flashLoaderPath NOTIFY flashLoaderPathChanged)
    // With no loader to run: a file of the loader's name that may not be executed.
    Q_PROPERTY(QString unrunnableFlashLoaderPath READ unrunnableFlashLoaderPath NOTIFY
                   flashLoaderPathChanged)
    Q_PROPERTY(QString flashLoaderName READ flashLoaderName CONSTANT)
    Q_PROPERTY(bool isDeviceWaitingInBootLoader READ isDeviceWaitingInBootLoader NOTIFY
                   isDeviceWaitingInBootLoaderChanged)

public:
    explicit UpdatesVM(MainWindow& controller);
    ~UpdatesVM() override;

    bool isDeviceConnected() const;
    QString flashLoaderPath() const { return m_flashLoaderPath; }
    QString unrunnableFlashLoaderPath() const { return m_unrunnableFlashLoaderPath; }
    QString flashLoaderName() const;
    bool isDeviceWaitingInBootLoader() const;

    Q_INVOKABLE SettingsManager* settingsManager() const;
    Q_INVOKABLE QVariantMap inspectUpdateFile(QString aUrlString) const;
    Q_INVOKABLE void setUpdateFileName(QString aUrlString);
    // Where the image file dialog starts: the user's home folder, as a file URL text.
    Q_INVOKABLE QString homeFolderUrl() const;
    // Looks for the flash loader again (the user may have installed it meanwhile).
    Q_INVOKABLE void refreshFlashLoader();

signals:
    void isDeviceConnectedChanged();
    void updatesPageMessage(QString aTitle, QString aMessage);
    void flashLoaderPathChanged();
    void isDeviceWaitingInBootLoaderChanged();

private:
    MainWindow* m_controller;
    QString m_flashLoaderPath;
    QString m_unrunnableFlashLoaderPath;
};
