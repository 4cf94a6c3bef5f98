#pragma once

#include "analoginputsvm.h"
#include "appsettingsvm.h"
#include "broadcastingvm.h"
#include "calibrationvm.h"
#include "mainwindowvm.h"
#include "measurementsvm.h"
#include "postprocessingvm.h"
#include "recordingvm.h"
#include "updatesvm.h"

#include <QObject>

class MainWindow;

// The one way QML pages get program objects: each call makes a fresh view model on the
// controller and hands it to the JavaScript engine, which deletes it with its page.
class AppVMProvider : public QObject
{
    Q_OBJECT

public:
    explicit AppVMProvider(MainWindow& controller);
    ~AppVMProvider() override;

    Q_INVOKABLE AnalogInputsVM* newAnalogInputsVM();
    Q_INVOKABLE AppSettingsVM* newAppSettingsVM();
    Q_INVOKABLE BroadcastingVM* newBroadcastingVM();
    Q_INVOKABLE CalibrationVM* newCalibrationVM();
    Q_INVOKABLE MainWindowVM* newMainWindowVM();
    Q_INVOKABLE MeasurementsVM* newMeasurementsVM();
    Q_INVOKABLE PostProcessingVM* newPostProcessingVM();
    Q_INVOKABLE RecordingVM* newRecordingVM();
    Q_INVOKABLE UpdatesVM* newUpdatesVM();

private:
    MainWindow& m_controller;
};
