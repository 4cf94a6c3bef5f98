#pragma once

#include "controller/configuration_session.h"
#include "controller/csv_recording_file.h"
#include "controller/devicestreamdata.h"
#include "controller/measurement_path.h"
#include "controller/owed_configuration.h"
#include "controller/pluginmanager.h"
#include "controller/statisticsdata.h"
#include "maintenance/calibration_flow.h"
#include "protocol/configuration_block.h"
#include "protocol/device_command.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QObject>
#include <QSerialPortInfo>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QVariantList>
#include <array>

class QCloseEvent;
class QGuiApplication;
class QMouseEvent;
class QProcess;
class QQmlApplicationEngine;
class QTextStream;
class QTimer;
class SettingsManager;
class serial_port;

// The one controller of the program: owns the settings, the device link and the plug-in host,
// holds the device and measurement state and offers the slots and signals the view models use.
// A plain QObject; its methods are split by topic over several source files.
class MainWindow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDeviceConnected READ isDeviceConnected WRITE set_isDeviceConnected NOTIFY
                   isDeviceConnectedChanged)
    Q_PROPERTY(bool isPlottingActive READ isPlottingActive WRITE set_isPlottingActive NOTIFY
                   isPlottingActiveChanged)
    Q_PROPERTY(bool shouldRefreshPlot READ shouldRefreshPlot WRITE set_shouldRefreshPlot NOTIFY
                   shouldRefreshPlotChanged)
    Q_PROPERTY(bool isReconnecting READ isReconnecting NOTIFY isReconnectingChanged)

public:
    explicit MainWindow(QGuiApplication* app, QObject* parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Properties
    bool isDeviceConnected() const { return m_isDeviceConnected; }
    void set_isDeviceConnected(bool value);
    bool isPlottingActive() const { return m_isPlottingActive; }
    void set_isPlottingActive(bool value);
    bool shouldRefreshPlot() const { return m_shouldRefreshPlot; }
    void set_shouldRefreshPlot(bool value);
    // The link tries to get the device back after losing it, or the device has sent nothing
    // since the no-data watchdog fired; a recording goes on meanwhile, and the user may stop it
    // with Disconnect.
    bool isReconnecting() const;

    // Accessors used by the view models and the program start-up
    SettingsManager* getSettingsManager() const { return m_settingsManager; }
    QString getDocumentAddress() const { return m_documentsPath; }
    QLocale getLocale() const { return m_cLocale; }
    QStringList getPluginNames() const;
    QString getPluginEntryComponentByName(const QString& name) const;
    void setQmlEngine(QQmlApplicationEngine& engine);
    void setApplicationExecutableName(const QString& name) { m_applicationExecutableName = name; }
    QString applicationExecutableName() const { return m_applicationExecutableName; }
    QString getGUIVersion() const { return m_guiVersion; }
    QString getCardVersion() const;
    quint16 getFrequency() const { return frequency; }
    QString getCurrentDateTime() const;
    double get_m_zaman() const { return m_zaman; }
    bool isRecordingInProgress() const { return m_isRecordingInProgress; }
    void setIsRecordingInProgress(bool value);
    void removeTrailingNullChars(QString& text) const;

    // Finding the device
    QSerialPortInfo findSerialPortWithProductIdentifier(int productId) const;
    QSerialPortInfo findAvailablePort() const;
    QSerialPortInfo findSerialPortWithName(const QString& name) const;
    void onConnectToDeviceButtonClicked(int mode);
    // Full path of the connected device node, for tools that need more than a COMn number.
    QString devicePortPath() const { return m_devicePortPath; }
    // The device took the jump into its boot loader but the flash loader never ran: the port
    // is closed, and the update may be run again without a connection.
    bool isWaitingInBootLoader() const { return m_waitingInBootLoader; }

    // Device commands
    void setFrequency(quint16 value);
    void applyFrequencyFromSettings();
    void sendRateCommandToDevice();
    void setDeviceModeToSettingsMode();
    void sendCommandToDevice_StopCommunication();
    void sendCommandToDevice_StartCommunication();
    void sendCommandToDevice_RequestConfigurationFromDevice();
    void sendCommandToDevice_WakeUp();
    void sendCommandToDevice_SetAnalogInput1InputType(int type);
    void sendCommandToDevice_SetAnalogInput2InputType(int type);
    void sendCommandToDevice_SetAnalogInput3InputType(int type);
    void sendCommandToDevice_SetAnalogInput4InputType(int type);

    // Range labels
    QStringList populateComboBoxModelForDCVoltage(float xmin, float ymin, float xmax, float ymax,
                                                  const QString& unit) const;
    QStringList populateComboBoxModelForCurrent(float xmin, float ymin, float xmax, float ymax,
                                                float shuntOhm, const QString& unit) const;
    QStringList populateComboBoxModelForBridgeRatiometric(float xmin, float ymin, float xmax,
                                                          float ymax, const QString& unit) const;
    QStringList populateComboBoxModelForBridgeStrain(float k, QChar sign,
                                                     const QString& unit) const;

    // Configuration block and session
    void processConfigurationData(const QByteArray& data);
    void extractTextDataFromConfigurationData(const QByteArray& data);
    QByteArray string_to_bytearray(const QString& text) const;
    bool retryConfigurationDownload(const QString& reason);
    void abortConfigurationSession(const QString& reason);
    void pollFlashWriteCompletion();
    void startSaveReadbackVerification();

    // Measurement data path
    void processMeasurementData(const QByteArray& data);
    void clearDataInGraphs(const QByteArray& data, uchar& textboxUpdateTimer);
    void addDataToGraphs(const QByteArray& data, uchar& textboxUpdateTimer);

signals:
    void serial_open();
    void serial_close();
    void serial_reset_buffer();
    void serial_write_buffer(QByteArray data);
    void serial_frekans(quint16 frekans);
    void serial_port_connectable();
    void serial_add_queue(bool value);
    void reset_read_buffer();
    void set_serial_port(QString baud, QString com);
    void update_about_text(double gui, double firmware);
    void configurationProcessingCompleted();
    void clear_load_selection();
    void newValueReceived(DeviceStreamData data);
    void isDeviceConnectedChanged();
    void isReconnectingChanged();
    void toggleWidgetInteraction(bool aShouldEnable, QString aDisplayMessage = QString());
    void newAnalogInputValuesAvailable(QString ch1Value, QString ch2Value, QString ch3Value,
                                       QString ch4Value);
    void send_m_zaman_toNewGUI(double aTime);
    void isRecordingInProgressChanged();
    void isPlottingActiveChanged();
    void shouldRefreshPlotChanged();
    void showWarningMessage(QString aTitle, QString aMessage);
    void flashWriteCompleted();
    void calibrationUploadFinished(bool success, QString message);
    void calibrationSaveFinished(bool success, QString message);
    void toggleSaveLed(bool shouldLedBeOn);
    void shutDownRunGuard();
    void newStatisticsDataAvailable(StatisticsData aNewPackage);
    void updatesPageMessage(QString aTitle, QString aMessage);
    void waitingInBootLoaderChanged();
    void deviceStatusRowsReady(QVariantList rows);
    void deviceStatusFailed(QString reason);
    void frequencyChanged();
    // A new measurement run starts: what the live plots show of the last one is over.
    void measurementStarted();

public slots:
    void read_from_uart(quint64 buffer_length, quint16 data_length, QByteArray data_in);
    void closeEvent(QCloseEvent* event);
    QStringList set_range(uchar channel, uchar data_type);
    QStringList set_range_newGUI(uchar channel, uchar data_type);
    int autoRangeIndexFor(uchar channel, uchar data_type, float vref);
    void disconnectFromDevice();
    void saveConfigurationToFile(const QString& aFileName);
    void loadConfigurationFromFile_newGUI(const QString& aFileName);
    void onTarePushButtonClicked(uchar channel, bool checked);
    void on_stop_pushbutton_clicked();
    void on_start_pushbutton_clicked();
    void onSaveFilePushButtonClicked(QString aNotesText);
    void onStopSavePushButtonClicked();
    void writeCsvHeader(QTextStream& output, QString aNotesText);
    void onEnable10VChanged();
    void onExitGUIHandler();
    void onSensorVoltageChanged();
    void onFrequencyChanged();
    void onSignificantDigitChanged();
    void on_reset_statistic_toolButton_clicked();
    void on_write_flash_pushButton_clicked();
    void onBridgeTypeComboBoxCurrentIndexChanged(int channelIndex, int currentIndex);
    void onFilterComboBoxCurrentIndexChanged(int filterIndex, uint8_t channelIndex);
    void onTypeComboboxCurrentIndexChanged(int currentIndex, int channelIndex);
    void onRangeComboBoxCurrentIndexChanged(int currentIndex, int channelIndex);
    void onStrainTypeComboBoxCurrentIndexChanged(int currentIndex, int channelIndex);
    void onResistorLineEditTextChanged(const QString& arg1, int channelIndex);
    void onGaugeLineEditTextChanged(const QString& arg1, int channelIndex);
    void onTraverseLineEditTextChanged(const QString& arg1, int channelIndex);
    void finalizeClosing();
    void onRequestToChangeLanguage();
    void onRequestRestartOperation();
    bool isMeasurementBackendActive() const;

private slots:
    // A device setting changed while the port is gone: the device owes it.
    void onDeviceSettingChanged();
    void onCalibrationDataReceived(QByteArray data);
    void onCalibrationDownloadTimeout();
    void onDeviceStatusDumpReceived(QByteArray data);
    void onDeviceStatusDumpTimeout();
    void on_connect_comboBox_currentIndexChanged(int index);
    void send_configuration();
    void timer_timeout();
    void pause_timer_timeout();
    void graph_press();
    void graph_release();
    void mousePress(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);
    void serial_port_warning(bool state);
    void save_timer_timeout();
    void is_connected_timer_timeout();
    void calibration_timer_timeout();
    void process_finish(int exitCode);
    void load_timer_timeout();

private:
    void setupDocumentFolders();
    void setupTimers();
    void setupConnections();
    void tellAboutWorkingFileProblem();
    void saveSettingsAtExit();
    void closeDeviceAndSaveSettings(bool settingsBeforePortClose);
    void closeLink(const QString& why);
    void onLinkReconnectingChanged(bool reconnecting);
    void setStreamSilent(bool silent);
    void noteReconnecting();
    void askAgainAfterReopen();
    int waitForReopenMs() const;
    void sendConfigurationUpload();

    // Configuration frames that never reached the device (dropped with the queue, or taken by
    // a lost port): the whole block goes again while the link is up or once it is back, or the
    // user is told what the device may still hold.
    void onMarkedWritesLost(quint8 causes, qint64 lastWrite);
    void onMarkedWritesDelivered(quint8 marks, qint64 lastWrite);
    // Sends the block again from the event loop, once however often asked: when something is
    // owed by then, or in any case after a reopen (`evenIfNothingOwed`).
    void queueOwedSend(bool evenIfNothingOwed);
    void sendOwedConfigurationAgain();
    // A download made the settings the device's: nothing is owed.
    void settleOwedConfiguration();
    void owedConfigurationWaitRanOut();
    void tellOwedConfiguration(const kolix::controller::OwedDecision& decision);
    void watchDeviceSettings();
    bool linkCanSend() const;
    // The block sent into a running stream (an import, a block sent again) carries the rate
    // the device streams at now, which the controller's time base and the reader expect.
    void sendConfigurationIntoStream(quint8 marks);
    // Marks what the link queues while it lives, so that a lost port reports it back.
    class WriteMarks
    {
    public:
        WriteMarks(serial_port* link, quint8 marks);
        ~WriteMarks();
        WriteMarks(const WriteMarks&) = delete;
        WriteMarks& operator=(const WriteMarks&) = delete;

    private:
        serial_port* m_link;
    };

    // Builds a frame in the shared command buffer and emits a copy of it.
    void emitCommand(kolix::protocol::Opcode op, quint8 mask, quint8 argument);
    void emitFreshCommand(kolix::protocol::Opcode op, quint8 mask, quint8 argument);
    void emitSetting(kolix::protocol::Opcode op, quint8 mask, quint8 argument);
    void sendShownRangeIfKept(int channel, int type, int subType);
    void sendListSetting(kolix::protocol::Opcode op, int channelIndex, int currentIndex,
                         const char* sender);
    void sendTextSetting(kolix::protocol::Opcode op, const QString& text, int channelIndex,
                         const char* sender);
    void sendInputType(int channel, int type);
    void blockingPause(int ms);

    // Configuration session pieces: the session decides, these carry its decisions out.
    void requestConfigurationHandshake();
    void requestConfigurationAfterStop();
    void armConfigurationSession(kolix::controller::SessionPurpose purpose);
    bool requestConfigurationAgain(const kolix::controller::SessionDecision& next);
    void acceptConfigurationBlock(const kolix::controller::SessionDecision& accepted,
                                  const QByteArray& data);
    void endAbortedSession(const kolix::controller::SessionDecision& failed);
    void giveUpConfigurationSession(const kolix::controller::SessionDecision& failed);
    void applyBlockToSettings(const kolix::protocol::ConfigurationImage& image,
                              const QByteArray& block);
    void takeTareValues(const kolix::protocol::ConfigurationImage& image);
    void compareWithSaveSnapshot();

    // Streaming: the host side of the idle rate, and the frames that start and stop the device.
    void useIdleRate();
    void sendMeasureModeAndStart();
    void stopStreamingAtOnce();
    void switchStreamingRate(quint8 rateIndex);

    // Hooks into the measurement data path (defined with it).
    void rearmMeasurementTimebase();
    void markStatisticsForReset();
    void closeRecordingFile();

    // Identity and paths
    QString m_guiVersion;
    QString m_documentsPath;
    QString m_applicationExecutableName;
    QGuiApplication* m_app = nullptr;
    QQmlApplicationEngine* m_qmlEngine = nullptr;

    // Owned objects
    SettingsManager* m_settingsManager = nullptr;
    serial_port* m_serialPort = nullptr;
    PluginManager m_pluginManager;
    QTranslator m_translator;
    QTranslator m_qtTranslator; // Qt's own texts in the program's language
    QProcess* m_flashLoaderProcess = nullptr;
    QTimer* m_refreshTimer = nullptr;
    QTimer* m_saveTimer = nullptr;
    QTimer* m_loadTimer = nullptr;
    QTimer* m_owedTimer = nullptr;
    QTimer* m_isConnectedTimer = nullptr;
    QTimer* m_pauseTimer = nullptr;
    QTimer* m_calibrationTimer = nullptr;
    QLocale m_cLocale;
    QLocale m_systemLocale;

    // Shared by every command builder: exactly 6 bytes.
    QByteArray m_commandBuffer;

    // Device state
    quint16 frequency = 20; // read before any connect; the data path divides by it
    double firmwareVersion = 0.0;
    int comPortNumber = 0; // whole: COM256 and above are ports of their own
    QString ftdiSerialNumber;
    QString m_devicePortPath;

    // Flags
    bool m_isDeviceConnected = false;
    bool m_isPlottingActive = false;
    bool m_shouldRefreshPlot = true;
    bool m_isRecordingInProgress = false;
    bool measuring = false;
    bool linkUsed = false;
    bool encoderEnabled = false;
    bool m_streamSilent = false; // the no-data watchdog fired on an open port; no chunk since
    bool m_reconnectingShown = false;

    // The configuration session: its flags, counters and decisions.
    kolix::controller::ConfigurationSession m_session;
    kolix::controller::OwedConfiguration m_owedConfiguration;
    int m_portLossesAnswered = 0;  // port losses of this connection the block went again for
    bool m_owedSendQueued = false; // a block to send again is on its way from the event loop
    bool m_owedSendAlways = false; // ... and goes even if nothing is owed by then
    int m_blockRateIndex = -1;     // the rate slot of the block being built; -1: freq_sel

    // Configuration images
    kolix::protocol::ConfigurationImage m_configImage;
    std::array<qint32, kolix::protocol::kIntSlotCount> m_saveSnapshot{};
    std::array<float, 4> m_tareValues{};
    quint32 m_deviceId = 0;

    int decimals = 4;

    // measurement data path
    double m_zaman = 0.0;
    QDateTime m_startDateTime;
    kolix::measurement::MeasurementPath m_measurementPath;
    kolix::measurement::CsvRecordingFile m_recording;
    QString m_recordingFileName;
    DeviceStreamData m_streamSample; // reused, so a record costs no allocation
    int invalidPacketCount = 0;
    uchar textboxUpdateTimer = 0;
    void stopRecordingWithWarning(const QString& reason);
    void endRecordingWithNotice(const QString& why);
    void restoreMeasurementRateIfDeviceDiffers();
    void noteStreamResumed(qint64 arrivalMs, int recordsInRead);
    bool m_rateRestoreSent = false;
    kolix::measurement::ChannelTitles currentChannelTitles() const;
    // end of measurement data path

    // device maintenance
public slots:
    void onADCOffsetCalibrationRequest(int aChannelIndex, int aVoltageRangeIndex);
    void onADCGainCalibrationRequest(int aChannelIndex, int aVoltageRangeIndex);
    void onCurrentSourceCalibrationRequest(int aChannelIndex);
    void on_calibration_pushButton_clicked();
    void on_back_pushButton_clicked();
    void on_download_calibration_pushButton_clicked();
    void uploadCalibrationFromFile(const QString& filePath);
    void saveCalibrationToFlash();
    void requestDeviceStatusDump();
    void attemptFirmwareUpdate(const QString& imagePath);

public:
    void armCalibrationMenu();
    QString writeCalibrationBackupFile(const QByteArray& data);

private slots:
    void saveCalibrationToFile(QByteArray data);

private:
    void ensureSettingsModeForCalibration();
    void pollCalibrationTxCompletion();
    void abortCalibrationFlow(const QString& reason);
    void startCalibrationReadback();
    void sendCalibrationStep(int aChannelIndex, quint8 rangeByte, quint8 step,
                             const QString& busyText, int durationMs);
    QString flashLoaderPortArgument() const;
    static QString flashLoaderMissingText(const QString& unrunnablePath);
    void onFlashLoaderFailedToStart();
    void startFlashLoaderOnceThePortIsClosed(const QString& tool, const QStringList& arguments);
    void startFlashLoader(const QString& tool, const QStringList& arguments);
    void setWaitingInBootLoader(bool waiting);

    kolix::maintenance::CalibrationFlow m_calibrationFlow;
    bool m_flashLoaderStartFailureHooked = false;
    bool m_waitingInBootLoader = false;
    // end of device maintenance
};
