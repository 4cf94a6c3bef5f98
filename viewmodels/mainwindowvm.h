/*
 * Declares the main window's view model. QML reaches it through a provider instead of creating it.
 * It exposes the connection state as properties and the controller's actions as invokable methods.
 * It holds a pointer to the controller, which it never deletes. Its own state covers only the
 * pending recording hand-over and which device backends it has started.
 */
#pragma once

#include "settings/settingsmanager.h"
#include "viewmodels/recording_check.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <array>

class MainWindow;

// The main window's link to the controller: connecting, configuration files, the device
// backends of the measurement and calibration pages, the CSV hand-over to post-processing
// and closing.
class MainWindowVM : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Do not create MainWindowVM in QML, use AppVMProvider instead.")
    Q_PROPERTY(bool isDeviceConnected READ isDeviceConnected WRITE set_isDeviceConnected NOTIFY
                   isDeviceConnectedChanged)
    Q_PROPERTY(bool isReconnecting READ isReconnecting NOTIFY isReconnectingChanged)

public:
    explicit MainWindowVM(MainWindow& controller);
    ~MainWindowVM() override;

    // Read from the controller each time; a write changes the controller and notifies only on a
    // real change.
    bool isDeviceConnected() const;
    void set_isDeviceConnected(bool value);
    // Read-only, relayed from the controller's own signal.
    bool isReconnecting() const;

    Q_INVOKABLE SettingsManager* settingsManager() const;
    Q_INVOKABLE void connectToDevice(int index);
    Q_INVOKABLE void disconnectFromDevice();
    Q_INVOKABLE QString getDocumentAddress() const;
    Q_INVOKABLE QString getConfigurationFolderPath() const;
    Q_INVOKABLE QString getDataFolderPath() const;
    Q_INVOKABLE void saveConfiguration(QString aUrlString);
    Q_INVOKABLE void loadConfiguration(QString aUrlString);
    // Opens a recording for the channel selection dialog; the answer comes back through
    // setSelectedChannels and then handleChannelSelectionResult.
    Q_INVOKABLE void openCSVFile(QString aUrlString);
    Q_INVOKABLE void setSelectedChannels(bool isAnalog1Selected, bool isAnalog2Selected,
                                         bool isAnalog3Selected, bool isAnalog4Selected,
                                         bool isEncoderSelected);
    Q_INVOKABLE void handleChannelSelectionResult(bool isAccepted);
    // Called with each page show and hide; a start or stop reaches the device only when the state
    // changes.
    Q_INVOKABLE void toggleMeasurementBackend(bool isMeasurementPageOn);
    Q_INVOKABLE void toggleCalibrationBackend(bool isCalibrationPageOn);
    Q_INVOKABLE QString getGUIVersion() const;
    Q_INVOKABLE void initiateClosing();

    // For the page and for tests: whether this window started the device's stream or
    // calibration mode.
    bool measurementBackendActive() const { return m_measurementBackendActive; }
    bool calibrationBackendActive() const { return m_calibrationBackendActive; }

signals:
    void isDeviceConnectedChanged();
    void isReconnectingChanged();
    void toggleWidgetInteraction(bool aShouldEnable, QString aDisplayMessage);
    // Emitted by openCSVFile with the analog channels the file holds; load_encoder is false there.
    void requestForChannelSelectionDialog(bool load_analog_ch1, bool load_analog_ch2,
                                          bool load_analog_ch3, bool load_analog_ch4,
                                          bool load_encoder);
    void requestToShowPostProcessingScreen();
    void sendDataToGraph(int graphIndex, double timeOfMeasurement, double measuredValue);
    void showWarningMessage(QString aTitle, QString aMessage);
    void configurationProcessingCompleted();
    void clearPreviousDataOfPostProcessing();
    // Carries the path and channel names of an accepted recording; the file has already been
    // closed here.
    void csvFileReadyToBeProcessed(QString csvFilePath, QString ch1Name, QString ch2Name,
                                   QString ch3Name, QString ch4Name, bool isCh1Selected,
                                   bool isCh2Selected, bool isCh3Selected, bool isCh4Selected);

private:
    void onControllerConnectionChanged();
    QString recordingProblemText(const QString& path,
                                 kolix::viewmodels::RecordingProblem problem) const;

    // The controller, passed by reference to the constructor; it must outlive this object.
    MainWindow* m_controller;
    // Open from a successful pre-scan until the channel selection is answered.
    QFile m_csvFile;
    // The path of the pending recording, kept for the hand-over after the dialog.
    QString m_csvPath;
    // Channel names from the pre-scan, one per analog channel.
    std::array<QString, 4> m_channelNames;
    // The dialog's analog choices, all false until setSelectedChannels is called.
    std::array<bool, 4> m_analogSelected{};
    bool m_encoderSelected = false;
    // Set when this window started the stream or the calibration mode; cleared on stop, on
    // disconnect or on a lost device.
    bool m_measurementBackendActive = false;
    bool m_calibrationBackendActive = false;
};
