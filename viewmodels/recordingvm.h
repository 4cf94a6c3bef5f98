/*
 * Declares a view model that QML can use but not create: it hands the recording page the
 * controller's settings manager through a pointer to the controller that it does not own.
 */
#pragma once

#include "settings/settingsmanager.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class MainWindow;

// The recording settings page binds settings only.
class RecordingVM : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Do not create RecordingVM in QML, use AppVMProvider instead.")

public:
    explicit RecordingVM(MainWindow& controller);
    ~RecordingVM() override;

    Q_INVOKABLE SettingsManager* settingsManager() const;

private:
    MainWindow* m_controller;
};
