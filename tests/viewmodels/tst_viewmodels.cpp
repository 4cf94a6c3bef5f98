// Each view model against a real controller without a device: what a page request sends to
// the device (the controller's command frames), which controller signals reach the page, and
// the state the view models keep themselves.
#include "controller/mainwindow.h"
#include "platform/timescale.h"
#include "protocol/device_command.h"
#include "settings/settingsmanager.h"
#include "tests/controller/fixture/link_sync.h"
#include "tests/support/cost_meter.h"
#include "viewmodels/appvmprovider.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>
#include <memory>

using kolix::protocol::DeviceCommand;
using kolix::protocol::Opcode;

namespace {

// Collects the program's log lines while a test runs.
QStringList* g_logLines = nullptr;
// The handler that was installed before captureLog, kept so each message still reaches it and so
// cleanupTestCase can put it back.
QtMessageHandler g_previousHandler = nullptr;

// Stores only the message text, without type or context, so tests compare exact strings. Under
// QTest the previous handler is the test log's own, and forwarding every message to it lets
// QTest::ignoreMessage still match. When g_logLines is null, nothing is collected but messages are
// still forwarded.
void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_logLines) {
        g_logLines->append(message);
    }
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
    }
}

// Something the controller does by itself, seen by the pages.
using ControllerEvent = std::function<void(MainWindow&)>;

} // namespace

// Registers the std::function alias with Qt's meta-type system, which
// QTest::addColumn<ControllerEvent> and QFETCH need to carry a lambda in a data row.
Q_DECLARE_METATYPE(ControllerEvent)

class ViewModelsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_controller;
    // Records every serial_write_buffer emission from its creation on; the first argument of each
    // record is one frame. Because it is created after syncWithLinkThread in init, frames sent
    // while the controller is built and synced are not counted.
    std::unique_ptr<QSignalSpy> m_frames;
    // Filled by captureLog through g_logLines and cleared in init, so each test function, and each
    // data row, sees only its own lines.
    QStringList m_log;

    // Turns the spy's records into plain frames in emission order, so a test can look for one
    // frame among any others sent with it.
    QList<QByteArray> frames() const
    {
        QList<QByteArray> out;
        for (const QList<QVariant>& args : *m_frames) {
            out << args.at(0).toByteArray();
        }
        return out;
    }

    // Whether the frames the controller emitted include `frame`.
    bool sent(const QByteArray& frame) const { return frames().contains(frame); }

    // Exact-match lookup that returns -1 when the line never appeared; tests compare two indexes
    // to check that one line came before another.
    qsizetype logIndex(const QString& line) const { return m_log.indexOf(line); }

private slots:
    // Runs once before all tests. g_logLines is set before the handler is installed, so captureLog
    // has a list from the first message it sees.
    void initTestCase()
    {
        kolix::platform::setTimeScale(0.05);
        g_logLines = &m_log;
        // qInstallMessageHandler returns the handler it replaces, and captureLog forwards to that
        // handler.
        g_previousHandler = qInstallMessageHandler(captureLog);
    }

    // The handler is restored before the pointer is cleared, so captureLog is no longer called
    // once the list is gone.
    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previousHandler);
        g_logLines = nullptr;
    }

    // Runs before each test function and each data row. A fresh controller keeps state such as
    // isDeviceConnected, frequency or recording from leaking between tests.
    void init()
    {
        m_controller = std::make_unique<MainWindow>(nullptr);
        // The sync happens before the spy exists, so whatever the controller sends during setup
        // never shows up in m_frames.
        kolix::test::syncWithLinkThread(*m_controller);
        m_frames =
            std::make_unique<QSignalSpy>(m_controller.get(), &MainWindow::serial_write_buffer);
        m_log.clear();
    }

    // The spy is released before the controller it watches; both are rebuilt by the next init.
    void cleanup()
    {
        m_frames.reset();
        m_controller.reset();
    }

    // Device-bound page requests become the controller's command frames, with the page's
    // arguments in the controller's order.
    void requestsReachTheDevice_data()
    {
        // The name of the view model class, turned into a provider factory call by createByName.
        QTest::addColumn<QString>("vmClass");
        QTest::addColumn<QString>("method");
        // Arguments as the page would pass them; invoke converts them to the method's parameter
        // types, the way QML would.
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QByteArray>("frame");
        using L = QVariantList;
        // In the expected frames of these rows a one-based channel n appears as 1 << (n - 1):
        // channel 3 becomes 4 and channel 4 becomes 8, as in the range and transverse rows below.
        QTest::newRow("input type ch3") << "AnalogInputsVM"
                                        << "notifyDeviceAboutTheChange" << L{3, 2}
                                        << DeviceCommand::make(Opcode::InputType, 4, 2);
        QTest::newRow("bridge type") << "AnalogInputsVM"
                                     << "notifyDeviceAboutBridgeTypeChange" << L{2, 3}
                                     << DeviceCommand::make(Opcode::BridgeType, 2, 3);
        QTest::newRow("rtd or thermocouple") << "AnalogInputsVM"
                                             << "notifyDeviceAboutRTDorThermoIndexChange" << L{2, 3}
                                             << DeviceCommand::make(Opcode::SubType, 2, 3);
        QTest::newRow("range") << "AnalogInputsVM"
                               << "notifyDeviceAboutRangeCurrentIndexChange" << L{4, 1}
                               << DeviceCommand::make(Opcode::Range, 8, 1);
        QTest::newRow("strain type") << "AnalogInputsVM"
                                     << "notifyDeviceAboutStrainTypeCurrentIndexChange" << L{1, 2}
                                     << DeviceCommand::make(Opcode::StrainType, 1, 2);
        // The page hands over text, and the expected frame carries a float: "250" must arrive at
        // the device as 250.0f through makeFloat.
        QTest::newRow("shunt resistor")
            << "AnalogInputsVM"
            << "notifyDeviceAboutCurrentResistorValueChange" << L{2, QString("250")}
            << DeviceCommand::makeFloat(Opcode::ShuntResistor, 2, 250.0f);
        QTest::newRow("gauge factor")
            << "AnalogInputsVM"
            << "notifyDeviceAboutGaugeFactorChange" << L{3, QString("2.5")}
            << DeviceCommand::makeFloat(Opcode::GaugeFactor, 4, 2.5f);
        QTest::newRow("transverse ratio")
            << "AnalogInputsVM"
            << "notifyDeviceAboutTransverseStrainChange" << L{4, QString("0.3")}
            << DeviceCommand::makeFloat(Opcode::TransverseRatio, 8, 0.3f);
        // Tare takes a zero-based index: index 2 becomes 4 (1 << 2) and index 0 becomes 1. The
        // bool becomes the frame's last value, 1 for true and 0 for false.
        QTest::newRow("tare third channel")
            << "AnalogInputsVM"
            << "tareButtonPressed" << L{2, true} << DeviceCommand::make(Opcode::Tare, 4, 1);
        QTest::newRow("tare off first channel")
            << "AnalogInputsVM"
            << "tareButtonPressed" << L{0, false} << DeviceCommand::make(Opcode::Tare, 1, 0);
        QTest::newRow("filter ch2") << "MeasurementsVM"
                                    << "notifyDeviceAboutFilterComboBoxCurrentIndexChange"
                                    << L{2, 3} << DeviceCommand::make(Opcode::DigitalFilter, 2, 3);
        // These two settings requests take no page arguments; the expected frames carry 0 and 0.
        QTest::newRow("10V") << "AppSettingsVM"
                             << "notifyDeviceAbout10VChange" << L{}
                             << DeviceCommand::make(Opcode::Enable10V, 0, 0);
        QTest::newRow("sensor voltage") << "AppSettingsVM"
                                        << "notifyDeviceAboutSensorVoltageChange" << L{}
                                        << DeviceCommand::make(Opcode::SensorVoltage, 0, 0);
    }

    // A missing factory fails at QVERIFY(vm), and a missing method or an argument that will not
    // convert fails at invoke, so a failure at sent means the wrong frame. QVERIFY2 then prints
    // the expected frame in hex.
    void requestsReachTheDevice()
    {
        QFETCH(QString, vmClass);
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(QByteArray, frame);
        // The provider only builds view models. Each one created here is owned by the unique_ptr
        // and destroyed at the end of the row.
        AppVMProvider provider(*m_controller);
        std::unique_ptr<QObject> vm(createByName(provider, vmClass));
        QVERIFY(vm);
        QVERIFY(invoke(vm.get(), method, args));
        QVERIFY2(sent(frame), qPrintable(frame.toHex(' ')));
    }

    // Without a device the controller refuses the flash write and tells the page why.
    void saveToPermanentMemoryReachesTheController()
    {
        // Both pages ask the same controller. Without a connected device each request produces
        // exactly one warning, so the count is two.
        QSignalSpy warnings(m_controller.get(), &MainWindow::showWarningMessage);
        AnalogInputsVM inputs(*m_controller);
        AppSettingsVM settings(*m_controller);
        inputs.requestToSaveToPermanentMemory();
        settings.requestToSaveToPermanentMemory();
        QCOMPARE(warnings.size(), 2);
    }

    // Channel numbers or indexes outside the four channels reach no device.
    void outOfRangeChannelsAreIgnored_data()
    {
        // The same shape as requestsReachTheDevice_data but without a frame column: the expected
        // result is that no frame is sent at all.
        QTest::addColumn<QString>("vmClass");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        using L = QVariantList;
        // For the zero-based tare index the valid range is 0 to 3, so -1 and 4 sit just outside
        // it. For the one-based channel rows below, 0 and 5 sit just outside 1 to 4.
        QTest::newRow("tare index 4") << "AnalogInputsVM"
                                      << "tareButtonPressed" << L{4, true};
        QTest::newRow("tare index -1") << "AnalogInputsVM"
                                       << "tareButtonPressed" << L{-1, true};
        QTest::newRow("input type ch 0") << "AnalogInputsVM"
                                         << "notifyDeviceAboutTheChange" << L{0, 1};
        QTest::newRow("input type ch 5") << "AnalogInputsVM"
                                         << "notifyDeviceAboutTheChange" << L{5, 1};
        QTest::newRow("filter ch 0")
            << "MeasurementsVM"
            << "notifyDeviceAboutFilterComboBoxCurrentIndexChange" << L{0, 1};
        QTest::newRow("filter ch 5")
            << "MeasurementsVM"
            << "notifyDeviceAboutFilterComboBoxCurrentIndexChange" << L{5, 1};
    }

    void outOfRangeChannelsAreIgnored()
    {
        QFETCH(QString, vmClass);
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        AppVMProvider provider(*m_controller);
        std::unique_ptr<QObject> vm(createByName(provider, vmClass));
        // invoke must succeed here, so zero frames means the view model rejected the channel and
        // not that the call never happened.
        QVERIFY(invoke(vm.get(), method, args));
        QCOMPARE(m_frames->size(), 0);
    }

    // Controller signals reach every page that listens, with their arguments.
    void controllerSignalsAreRelayed()
    {
        AppVMProvider provider(*m_controller);
        // One row per relayed signal. The page signal is given as a SIGNAL() string, for
        // QSignalSpy's string constructor, because the signal belongs to a different class in each
        // row.
        struct Relay
        {
            const char* vmClass;
            const char* vmSignal;
            std::function<void(MainWindow&)> emitFromController;
            QVariantList expected;
        };
        MainWindow& c = *m_controller;
        // A stream sample with known values. The relay row for it expects the page to emit an
        // argument equal to this same sample.
        DeviceStreamData sample;
        sample.timeOfMeasurement = 1234.5;
        sample.analogData = {1.0f, 2.0f, 3.0f, 4.0f};
        // Several page signals have names that differ from the controller's: newValueReceived
        // arrives as newPlotSignalData and send_m_zaman_toNewGUI as newUpdateTimeAvailable. Rows
        // that call a setter instead of emitting check that the controller's own change
        // notification reaches the page.
        const QList<Relay> relays = {
            {"AnalogInputsVM",
             SIGNAL(flashWriteCompleted()),
             [](MainWindow& m) { emit m.flashWriteCompleted(); },
             {}},
            {"AnalogInputsVM",
             SIGNAL(configurationProcessingCompleted()),
             [](MainWindow& m) { emit m.configurationProcessingCompleted(); },
             {}},
            {"AppSettingsVM",
             SIGNAL(flashWriteCompleted()),
             [](MainWindow& m) { emit m.flashWriteCompleted(); },
             {}},
            {"MainWindowVM",
             SIGNAL(toggleWidgetInteraction(bool, QString)),
             [](MainWindow& m) { emit m.toggleWidgetInteraction(false, "busy"); },
             {false, QString("busy")}},
            {"MainWindowVM",
             SIGNAL(showWarningMessage(QString, QString)),
             [](MainWindow& m) { emit m.showWarningMessage("T", "M"); },
             {QString("T"), QString("M")}},
            {"MainWindowVM",
             SIGNAL(configurationProcessingCompleted()),
             [](MainWindow& m) { emit m.configurationProcessingCompleted(); },
             {}},
            {"MeasurementsVM",
             SIGNAL(newPlotSignalData(DeviceStreamData)),
             [sample](MainWindow& m) { emit m.newValueReceived(sample); },
             {QVariant::fromValue(sample)}},
            {"MeasurementsVM",
             SIGNAL(newUpdateTimeAvailable(double)),
             [](MainWindow& m) { emit m.send_m_zaman_toNewGUI(42.25); },
             {42.25}},
            {"MeasurementsVM",
             SIGNAL(toggleSaveLed(bool)),
             [](MainWindow& m) { emit m.toggleSaveLed(true); },
             {true}},
            {"MeasurementsVM",
             SIGNAL(shouldRefreshPlotChanged(bool)),
             [](MainWindow& m) { m.set_shouldRefreshPlot(false); },
             {false}},
            {"MeasurementsVM",
             SIGNAL(isPlottingActiveChanged()),
             [](MainWindow& m) { m.set_isPlottingActive(true); },
             {}},
            {"MeasurementsVM",
             SIGNAL(isRecordingInProgressChanged()),
             [](MainWindow& m) { m.setIsRecordingInProgress(true); },
             {}},
            {"MeasurementsVM",
             SIGNAL(frequencyChanged()),
             [](MainWindow& m) { emit m.frequencyChanged(); },
             {}},
            {"CalibrationVM",
             SIGNAL(calibrationUploadFinished(bool, QString)),
             [](MainWindow& m) { emit m.calibrationUploadFinished(true, "up"); },
             {true, QString("up")}},
            {"CalibrationVM",
             SIGNAL(calibrationSaveFinished(bool, QString)),
             [](MainWindow& m) { emit m.calibrationSaveFinished(false, "save"); },
             {false, QString("save")}},
            {"CalibrationVM",
             SIGNAL(deviceStatusRowsReady(QVariantList)),
             [](MainWindow& m) {
                 // The braces build a QVariantList. The spy records it as one argument, so the
                 // expected list wraps it in a single QVariant.
                 emit m.deviceStatusRowsReady({1, "x"});
             },
             {QVariant(QVariantList{1, "x"})}},
            {"CalibrationVM",
             SIGNAL(deviceStatusFailed(QString)),
             [](MainWindow& m) { emit m.deviceStatusFailed("why"); },
             {QString("why")}},
            {"UpdatesVM",
             SIGNAL(updatesPageMessage(QString, QString)),
             [](MainWindow& m) { emit m.updatesPageMessage("Firmware Update", "done"); },
             {QString("Firmware Update"), QString("done")}},
        };
        // Each row gets a fresh view model, destroyed at the end of the iteration. Only the
        // current row's page is alive when the controller emits, so exactly one emission is
        // expected.
        for (const Relay& relay : relays) {
            std::unique_ptr<QObject> vm(createByName(provider, relay.vmClass));
            QSignalSpy spy(vm.get(), relay.vmSignal);
            // Fails with the signal text when the view model declares no such signal, since
            // QSignalSpy is then invalid.
            QVERIFY2(spy.isValid(), relay.vmSignal);
            relay.emitFromController(c);
            QVERIFY2(spy.size() == 1, qPrintable(QString(relay.vmClass) + relay.vmSignal));
            // first() is the argument list of that single emission.
            QCOMPARE(spy.first(), relay.expected);
        }
    }

    // Every page but recording and post-processing follows the connection state.
    void connectionStateReachesEveryPage()
    {
        AppVMProvider provider(*m_controller);
        // PostProcessingVM and RecordingVM are left out of this list.
        for (const char* name : {"AnalogInputsVM", "AppSettingsVM", "BroadcastingVM",
                                 "CalibrationVM", "MainWindowVM", "MeasurementsVM", "UpdatesVM"}) {
            std::unique_ptr<QObject> vm(createByName(provider, name));
            QSignalSpy spy(vm.get(), SIGNAL(isDeviceConnectedChanged()));
            QCOMPARE(vm->property("isDeviceConnected").toBool(), false);
            // The controller starts each iteration disconnected, so this call changes the value.
            // The spy allows more than one notification, but at least one must reach the page.
            m_controller->set_isDeviceConnected(true);
            QVERIFY2(spy.size() >= 1, name);
            QCOMPARE(vm->property("isDeviceConnected").toBool(), true);
            // Puts the controller back to disconnected so the next page also starts from false.
            m_controller->set_isDeviceConnected(false);
        }
    }

    // Channel values start as empty strings. The first emission changes ch1 to "1.0" and ch3 to
    // "3.0", while ch2 and ch4 stay empty and stay silent. The second leaves ch1 unchanged, moves
    // ch2 to "2.0" and ch3 to "3.5", and leaves ch4 empty, giving counts of 1, 1, 2 and 0.
    void liveValuesSignalOnlyChangedChannels()
    {
        AnalogInputsVM vm(*m_controller);
        QSignalSpy ch1(&vm, &AnalogInputsVM::ch1ValueChanged);
        QSignalSpy ch2(&vm, &AnalogInputsVM::ch2ValueChanged);
        QSignalSpy ch3(&vm, &AnalogInputsVM::ch3ValueChanged);
        QSignalSpy ch4(&vm, &AnalogInputsVM::ch4ValueChanged);
        emit m_controller->newAnalogInputValuesAvailable("1.0", "", "3.0", "");
        QCOMPARE(ch1.size(), 1);
        QCOMPARE(ch2.size(), 0);
        QCOMPARE(ch3.size(), 1);
        QCOMPARE(ch4.size(), 0);
        emit m_controller->newAnalogInputValuesAvailable("1.0", "2.0", "3.5", "");
        QCOMPARE(ch1.size(), 1);
        QCOMPARE(ch2.size(), 1);
        QCOMPARE(ch3.size(), 2);
        QCOMPARE(ch4.size(), 0);
        QCOMPARE(vm.ch3Value(), QString("3.5"));
    }

    void statisticsSignalOnlyChangedLists()
    {
        // The statistics lists start as four empty strings each, as the first check shows for the
        // means.
        MeasurementsVM vm(*m_controller);
        QCOMPARE(vm.channelMeans(), QStringList(4, QString()));
        QSignalSpy values(&vm, &MeasurementsVM::channelValuesChanged);
        QSignalSpy maxs(&vm, &MeasurementsVM::channelMaxsChanged);
        QSignalSpy mins(&vm, &MeasurementsVM::channelMinsChanged);
        QSignalSpy means(&vm, &MeasurementsVM::channelMeansChanged);
        StatisticsData data{
            {"1", "2", "3", "4"}, {"5", "6", "7", "8"}, {"0", "1", "2", "3"}, {"2", "3", "4", "5"}};
        // Every list differs from its empty start, so each of the four signals fires once, for a
        // total of 4.
        emit m_controller->newStatisticsDataAvailable(data);
        QCOMPARE(values.size() + maxs.size() + mins.size() + means.size(), 4);
        // An identical second emission changes no list, so the total stays 4.
        emit m_controller->newStatisticsDataAvailable(data);
        QCOMPARE(values.size() + maxs.size() + mins.size() + means.size(), 4);
        // Only the means differ now: means rises to 2 while the other three stay at 1 each, 3
        // together.
        data.means[3] = "5.5";
        emit m_controller->newStatisticsDataAvailable(data);
        QCOMPARE(means.size(), 2);
        QCOMPARE(values.size() + maxs.size() + mins.size(), 3);
        QCOMPARE(vm.channelMeans().at(3), QString("5.5"));
        QCOMPARE(vm.channelMaxs(), data.maxs);
    }

    void writablePropertiesReachTheController()
    {
        MeasurementsVM measurements(*m_controller);
        QSignalSpy plotting(&measurements, &MeasurementsVM::isPlottingActiveChanged);
        QSignalSpy recording(&measurements, &MeasurementsVM::isRecordingInProgressChanged);
        // setProperty returns true only for a writable property, so this also checks that QML can
        // assign it. The assertions that follow show the value lands in the controller.
        QVERIFY(measurements.setProperty("isPlottingActive", true));
        QVERIFY(measurements.setProperty("isRecordingInProgress", true));
        QVERIFY(m_controller->isPlottingActive());
        QVERIFY(m_controller->isRecordingInProgress());
        QVERIFY(plotting.size() >= 1);
        QVERIFY(recording.size() >= 1);
        // The same value again changes nothing and says nothing.
        const auto before = plotting.size();
        measurements.set_isPlottingActive(true);
        QCOMPARE(plotting.size(), before);

        MainWindowVM window(*m_controller);
        // MainWindowVM's isDeviceConnected is writable as well and passes the value to the
        // controller.
        window.setProperty("isDeviceConnected", true);
        QVERIFY(m_controller->isDeviceConnected());
    }

    // Paused, then something restarts the plots or shows playing: the page's play state and
    // what the plots do stay one.
    void playingAndFollowingAreOneState_data()
    {
        // Each row is an action the controller takes on its own, outside the page, that should
        // resume plotting.
        QTest::addColumn<ControllerEvent>("event");
        QTest::newRow("measurement run started (page shown again)")
            << ControllerEvent([](MainWindow& m) { m.on_start_pushbutton_clicked(); });
        QTest::newRow("recording started")
            << ControllerEvent([](MainWindow& m) { m.onSaveFilePushButtonClicked(QString()); });
        QTest::newRow("connected (configuration applied)")
            << ControllerEvent([](MainWindow& m) { m.set_isPlottingActive(true); });
    }

    // Plotting is switched on and then off first, so the value has really moved to false. The
    // spies are made after this pause, so they count only what the event causes: exactly one
    // change of each, with following ending true.
    void playingAndFollowingAreOneState()
    {
        QFETCH(ControllerEvent, event);
        MeasurementsVM measurements(*m_controller);
        // Paused as the page's button does it.
        measurements.set_isPlottingActive(true);
        measurements.set_isPlottingActive(false);
        measurements.set_shouldRefreshPlot(false);
        QSignalSpy plotting(&measurements, &MeasurementsVM::isPlottingActiveChanged);
        QSignalSpy following(&measurements, &MeasurementsVM::shouldRefreshPlotChanged);

        event(*m_controller);

        QVERIFY(measurements.isPlottingActive());
        QVERIFY(m_controller->shouldRefreshPlot());
        QCOMPARE(plotting.size(), 1);
        QCOMPARE(following.size(), 1);
        QCOMPARE(following.first().first().toBool(), true);
    }

    void measurementBackendFollowsThePage()
    {
        // Selects rate index 0, which is the value the start frame below carries.
        m_controller->getSettingsManager()->set_freq_sel(0);
        MainWindowVM vm(*m_controller);
        const QByteArray startRate = DeviceCommand::make(Opcode::Rate, 0, 0);
        const QByteArray stopRate =
            DeviceCommand::make(Opcode::Rate, 0, kolix::protocol::kIdleRateIndex);

        // Nothing is connected yet, so no frame is sent.
        vm.toggleMeasurementBackend(true);
        QCOMPARE(m_frames->size(), 0); // no device, nothing to start

        m_controller->set_isDeviceConnected(true);
        // Connected now: activation sends the start rate, marks the backend active and logs the
        // activation line.
        vm.toggleMeasurementBackend(true);
        QVERIFY(sent(startRate));
        QVERIFY(vm.measurementBackendActive());
        QVERIFY(logIndex("Activating device backend for --> Measurement") >= 0);
        m_frames->clear();
        // A second activation while already active sends nothing; deactivating twice behaves the
        // same way below.
        vm.toggleMeasurementBackend(true);
        QCOMPARE(m_frames->size(), 0);

        vm.toggleMeasurementBackend(false);
        QVERIFY(sent(stopRate));
        QVERIFY(!vm.measurementBackendActive());
        m_frames->clear();
        vm.toggleMeasurementBackend(false);
        QCOMPARE(m_frames->size(), 0);

        // A recording keeps the controller's backend running although the page did not start
        // it: leaving the page still stops it.
        m_controller->setIsRecordingInProgress(true);
        // The page's own backend flag is already off after the deactivation above, yet the stop
        // rate is sent again because a recording is in progress.
        vm.toggleMeasurementBackend(false);
        QVERIFY(sent(stopRate));
    }

    void lostOrClosedConnectionForgetsTheMeasurementBackend()
    {
        // Losing the connection and asking for a disconnect both clear the page's backend flag.
        MainWindowVM vm(*m_controller);
        m_controller->set_isDeviceConnected(true);
        vm.toggleMeasurementBackend(true);
        QVERIFY(vm.measurementBackendActive());
        m_controller->set_isDeviceConnected(false);
        QVERIFY(!vm.measurementBackendActive());

        m_controller->set_isDeviceConnected(true);
        vm.toggleMeasurementBackend(true);
        vm.disconnectFromDevice();
        QVERIFY(!vm.measurementBackendActive());
    }

    // The device leaves its calibration menu with the connection: back on the page, the
    // backend must enter it again.
    void lostConnectionForgetsTheCalibrationBackend()
    {
        // The frame that enters the device's calibration menu.
        MainWindowVM vm(*m_controller);
        const QByteArray enterMenu = DeviceCommand::make(Opcode::CalibrationMenu, 0, 1);
        m_controller->set_isDeviceConnected(true);
        vm.toggleCalibrationBackend(true);
        QVERIFY(vm.calibrationBackendActive());
        // Dropping the connection clears the flag. Otherwise the next activation would count as a
        // repeat and send nothing, as calibrationBackendFollowsThePage shows for a repeated
        // activation.
        m_controller->set_isDeviceConnected(false);
        QVERIFY(!vm.calibrationBackendActive());

        m_controller->set_isDeviceConnected(true);
        m_frames->clear();
        vm.toggleCalibrationBackend(true);
        QVERIFY(sent(enterMenu));
        QVERIFY(vm.calibrationBackendActive());
    }

    void calibrationBackendFollowsThePage()
    {
        MainWindowVM vm(*m_controller);
        // The frame sent when the calibration backend is deactivated.
        const QByteArray back = DeviceCommand::make(Opcode::Mode, 0, 1);
        // Without a connection the activation is refused, and the flag stays off.
        vm.toggleCalibrationBackend(true);
        QVERIFY(!vm.calibrationBackendActive());

        m_controller->set_isDeviceConnected(true);
        vm.toggleCalibrationBackend(true);
        QVERIFY(vm.calibrationBackendActive());
        QVERIFY(logIndex("Activating device backend for --> Calibration") >= 0);
        // The activation sends at least one frame. A second activation must add none, so the spy
        // count stays where it was.
        const auto afterOn = m_frames->size();
        QVERIFY(afterOn > 0);
        vm.toggleCalibrationBackend(true);
        QCOMPARE(m_frames->size(), afterOn);

        vm.toggleCalibrationBackend(false);
        QVERIFY(!vm.calibrationBackendActive());
        QVERIFY(sent(back));
        QVERIFY(logIndex("Deactivating device backend for --> Calibration") >= 0);
    }

    void csvHandshake()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("rec.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The column titles are on the fourth line, "u" is on the fifth and the first data row is
        // on the sixth, with decimal commas. In that row A holds 1,5, B is empty, C holds 2,5 and
        // D is empty.
        file.write("KOLIX-9RX\nnotes\nstart\nDate;Time;A [V];B [V];C [V];D [V]\nu\n"
                   "d;t;1,5;;2,5;\n");
        file.close();
        const QString url = QUrl::fromLocalFile(path).toString();

        MainWindowVM vm(*m_controller);
        QSignalSpy dialog(&vm, &MainWindowVM::requestForChannelSelectionDialog);
        QSignalSpy show(&vm, &MainWindowVM::requestToShowPostProcessingScreen);
        QSignalSpy ready(&vm, &MainWindowVM::csvFileReadyToBeProcessed);

        // Neither a missing file nor an empty URL gets as far as asking for channels.
        vm.openCSVFile(QUrl::fromLocalFile(dir.filePath("missing.csv")).toString());
        vm.openCSVFile(QString());
        QCOMPARE(dialog.size(), 0);

        vm.openCSVFile(url);
        QCOMPARE(dialog.size(), 1);
        // The first four flags follow the data row: true for A and C, which hold values, and false
        // for the empty B and D.
        QCOMPARE(dialog.first(), (QVariantList{true, false, true, false, false}));
        vm.openCSVFile(url); // still waiting for the answer
        QCOMPARE(dialog.size(), 1);

        // Cancelling the dialog ends the handshake without showing the post-processing screen or
        // handing over the file, and it allows a new open to ask again.
        vm.handleChannelSelectionResult(false);
        QCOMPARE(show.size() + ready.size(), 0);

        vm.openCSVFile(url);
        QCOMPARE(dialog.size(), 2);
        // Five flags go in. The ready signal carries the local path rather than the URL that was
        // opened, the four column titles, and the first four flags.
        vm.setSelectedChannels(true, false, true, false, true);
        vm.handleChannelSelectionResult(true);
        QCOMPARE(show.size(), 1);
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready.first(), (QVariantList{path, "A [V]", "B [V]", "C [V]", "D [V]", true, false,
                                              true, false}));
    }

    // Files that are no recording part are refused before the channel choice, with a message
    // that names the file and the limit, without reading them whole.
    void hostileRecordingsAreRefused_data()
    {
        // Either the bytes to write or a size to extend the file to. %1 in the message is replaced
        // by the file's path.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("sparseTo");
        QTest::addColumn<QString>("message");
        // 2 << 30 is 2147483648 bytes, more than the 67108864-byte limit, so the size alone
        // refuses it.
        QTest::newRow("2 GB of NUL bytes")
            << QByteArray() << (qint64(2) << 30)
            << "%1 is not a recording: it holds 2147483648 bytes, and a recording part holds at "
               "most 67108864 bytes.";
        QTest::newRow("50 MB of NUL bytes")
            << QByteArray() << qint64(50) * 1024 * 1024
            << "%1 is not a recording: line 1 is longer than 65536 bytes.";
        QTest::newRow("a 1 MB column title line")
            << "a\nb\nc\nTime;Sample;" + QByteArray(1 << 20, 'A') + "\nu\nd;t;1;2;3;4\n"
            << qint64(0) << "%1 is not a recording: line 4 is longer than 65536 bytes.";
    }

    void hostileRecordingsAreRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, sparseTo);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("hostile.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // resize lengthens the file with zero bytes without the test writing them, so a
        // multi-gigabyte input costs the test almost nothing to make.
        if (sparseTo > 0)
            QVERIFY(file.resize(sparseTo));

        MainWindowVM vm(*m_controller);
        QSignalSpy dialog(&vm, &MainWindowVM::requestForChannelSelectionDialog);
        QSignalSpy warning(&vm, &MainWindowVM::showWarningMessage);
        // The view model logs a warning starting with "Recording not opened: ". QTest fails the
        // test if that warning never arrives, and it keeps the warning out of the output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Recording not opened: "));
        // Measures the elapsed time and the memory growth from here, so the checks below show the
        // file was judged without being read in whole.
        const kolix::test::CostMeter cost;
        vm.openCSVFile(QUrl::fromLocalFile(path).toString());
        QVERIFY(cost.elapsedMs() < kolix::test::kHostileInputMaxMs);
        QVERIFY(cost.peakGrowthMb() < kolix::test::kHostileInputMaxMb);
        QCOMPARE(dialog.size(), 0);
        QCOMPARE(warning.size(), 1);
        // The title is "Warning" and the text is the row's message with the path filled in.
        QCOMPARE(warning.first(), (QVariantList{"Warning", message.arg(path)}));

        // Nothing is left open: the next file is taken.
        const QString good = dir.filePath("good.csv");
        QFile goodFile(good);
        QVERIFY(goodFile.open(QIODevice::WriteOnly));
        goodFile.write("a\nb\nc\nTime;Sample;A;B;C;D\nu\nd;t;1;2;3;4\n");
        goodFile.close();
        vm.openCSVFile(QUrl::fromLocalFile(good).toString());
        QCOMPARE(dialog.size(), 1);
        // Answers the pending channel question, so the handshake does not stay open until cleanup.
        vm.handleChannelSelectionResult(false);
    }

    // A file that is no recording is refused with a message that names it; nothing is asked
    // and the next real recording opens as before.
    void notARecordingIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << "the file is empty.";
        QTest::newRow("ini renamed") << QByteArray("[General]\nschema=2\nname=x\nunit=V\nrate=5\n")
                                     << "its fourth line holds no column titles";
        // A fixed formula gives the same 4096 bytes on every run.
        QByteArray random;
        for (int i = 0; i < 4096; ++i)
            random += char((i * 7919 + 13) % 256);
        QTest::newRow("random bytes") << random << "it is not a text file.";
    }

    void notARecordingIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile bad(dir.filePath("not_a_recording.csv"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(bytes);
        bad.close();
        QFile good(dir.filePath("rec.csv"));
        QVERIFY(good.open(QIODevice::WriteOnly));
        // Three header lines, the column titles on line four, an empty unit line, then one data
        // row.
        good.write("Save time: x\nNotes: \n\nTime;Sample;A [V];B [V];C [V];D [V]\n\n"
                   "2026-12-05T17:30:00.000;0.000;1;2;3;4\n");
        good.close();

        MainWindowVM vm(*m_controller);
        QSignalSpy dialog(&vm, &MainWindowVM::requestForChannelSelectionDialog);
        QSignalSpy warning(&vm, &MainWindowVM::showWarningMessage);
        vm.openCSVFile(QUrl::fromLocalFile(bad.fileName()).toString());
        QCOMPARE(dialog.size(), 0);
        QCOMPARE(warning.size(), 1);
        // Argument 0 is the title and argument 1 is the text, which must name the file and contain
        // the row's reason.
        const QString text = warning.first().at(1).toString();
        QVERIFY2(text.contains("not_a_recording.csv") && text.contains(reason), qPrintable(text));

        vm.openCSVFile(QUrl::fromLocalFile(good.fileName()).toString());
        QCOMPARE(dialog.size(), 1);
        // Still one warning: the real recording opens without a new one.
        QCOMPARE(warning.size(), 1);
        vm.handleChannelSelectionResult(false);
    }

    // After Disconnect the page shows the rate the user chose, not the link's internal value.
    void rateAfterDisconnectIsTheChosenOne()
    {
        MeasurementsVM vm(*m_controller);
        // Selects rate index 2 and sets the frequency to 200; the page reads 200 before and after
        // the disconnect.
        m_controller->getSettingsManager()->set_freq_sel(2);
        m_controller->setFrequency(200);
        QCOMPARE(vm.frequency(), 200);
        m_controller->disconnectFromDevice();
        QCOMPARE(vm.frequency(), 200);
    }

    void folderUrlsForFileDialogs()
    {
        MainWindowVM vm(*m_controller);
        MeasurementsVM measurements(*m_controller);
        PostProcessingVM postProcessing(*m_controller);
        const QString base =
            m_controller->getDocumentAddress() + "/Dunvarik_Measurement_Technologies/";
        QCOMPARE(QUrl(vm.getConfigurationFolderPath()).toLocalFile(), base + "Configuration");
        QCOMPARE(QUrl(vm.getDataFolderPath()).toLocalFile(), base + "Data");
        QCOMPARE(QUrl(measurements.getGraphFolderPath()).toLocalFile(), base + "Graph");
        // Post-processing and measurements point their file dialogs at the same graph folder URL.
        QCOMPARE(postProcessing.getGraphFolderPath(), measurements.getGraphFolderPath());
        QVERIFY(vm.getConfigurationFolderPath().startsWith("file://"));
    }

    void graphExportEmitsTheFinalName()
    {
        MeasurementsVM vm(*m_controller);
        QSignalSpy save(&vm, &MeasurementsVM::saveGraphOfCurrentPlot);
        // An empty name does not export.
        vm.processFileName(QString(), "PDF (*.pdf)");
        QCOMPARE(save.size(), 0);
        // The URL becomes the local path "/g/plot", and ".pdf" from the chosen filter is added,
        // giving "/g/plot.pdf" next to the filter text.
        vm.processFileName("file:///g/plot", "PDF (*.pdf)");
        QCOMPARE(save.size(), 1);
        QCOMPARE(save.first(), (QVariantList{"/g/plot.pdf", "PDF (*.pdf)"}));
    }

    void closingLogsBeforeTheControllerShutsDown()
    {
        MainWindowVM vm(*m_controller);
        vm.initiateClosing();
        // Each later line must have a higher index than the one before, which holds the three
        // steps to this order.
        const qsizetype passed = logIndex("Passing close request to mainWindow...");
        const qsizetype started = logIndex("Starting onExitGUIHandler...");
        QVERIFY(passed >= 0);
        QVERIFY(started > passed);
        QVERIFY(logIndex("Finalizing the closing process...") > started);
    }

    void calibrationRequestsLogThenForward()
    {
        CalibrationVM vm(*m_controller);
        QSignalSpy upload(&vm, &CalibrationVM::calibrationUploadFinished);
        QSignalSpy save(&vm, &CalibrationVM::calibrationSaveFinished);
        QSignalSpy status(&vm, &CalibrationVM::deviceStatusFailed);
        // The URL's %20 turns into a space, and the log shows the local path in quotes.
        vm.requestCalibrationUpload("file:///cal/table%201.txt");
        QVERIFY(logIndex("Requesting calibration upload from file: \"/cal/table 1.txt\"") >= 0);
        QCOMPARE(upload.size(), 1); // refused without a device, reported to the page
        QCOMPARE(upload.first().at(0).toBool(), false);
        vm.requestCalibrationSaveToFlash();
        QVERIFY(logIndex("Requesting calibration save to device flash...") >= 0);
        QCOMPARE(save.size(), 1);
        // Without a device the status query is reported to the page as one failure.
        vm.queryDeviceStatus();
        QCOMPARE(status.size(), 1);
    }

    void firmwareUpdateRequests()
    {
        UpdatesVM vm(*m_controller);
        vm.setUpdateFileName(QString());
        // An empty URL is reported as empty and stops there: the existence check never runs, so
        // its line is absent.
        QVERIFY(logIndex("Selected firmware update URL is empty.") >= 0);
        QVERIFY(logIndex("Selected firmware update file does not exist.") < 0);
        vm.setUpdateFileName("file:///nowhere/image.bin");
        // The updater names the path it was given.
        const QStringList named = m_log.filter("Firmware update file name:");
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().contains("/nowhere/image.bin"), qPrintable(named.first()));
        // A plain path, which the file check accepts, reaches the updater unchanged too.
        vm.setUpdateFileName("/nowhere/plain.bin");
        QVERIFY(m_log.filter("Firmware update file name:").last().contains("/nowhere/plain.bin"));

        // The reason comes from the recording state, even for a file that does not exist.
        m_controller->setIsRecordingInProgress(true);
        const QVariantMap result = vm.inspectUpdateFile("file:///nowhere/image.bin");
        QCOMPARE(result.value("reason").toString(),
                 QString("Recording is in progress. Stop the recording before updating the "
                         "firmware."));
    }

    // The lines the view models leave in the program log when they come and go.
    void lifetimeLogLines_data()
    {
        QTest::addColumn<QString>("vmClass");
        QTest::addColumn<QStringList>("lines");
        // Each row lists every line logged from creating the view model to deleting it; the
        // QCOMPARE on the whole list rejects any extra line.
        QTest::newRow("analog") << "AnalogInputsVM"
                                << QStringList{"DTOR --> AnalogInputsVM, COMPLETED"};
        QTest::newRow("settings") << "AppSettingsVM"
                                  << QStringList{"DTOR --> AppSettingsVM, COMPLETED"};
        QTest::newRow("broadcasting")
            << "BroadcastingVM" << QStringList{"DTOR --> BroadcastingVM, COMPLETED"};
        QTest::newRow("post-processing")
            << "PostProcessingVM" << QStringList{"DTOR --> PostProcessingVM, COMPLETED"};
        // Only MainWindowVM logs on construction too. m_log is cleared before creation, so that
        // line is captured.
        QTest::newRow("main window")
            << "MainWindowVM"
            << QStringList{"CTOR --> MainWindowVM, COMPLETED", "DTOR --> MainWindowVM, COMPLETED"};
        QTest::newRow("calibration") << "CalibrationVM" << QStringList{"CalibrationVM DTOR!"};
        QTest::newRow("recording") << "RecordingVM" << QStringList{"RecordingVM DTOR!"};
        QTest::newRow("updates") << "UpdatesVM" << QStringList{"UpdatesVM DTOR!"};
        // MeasurementsVM logs nothing in either step.
        QTest::newRow("measurements") << "MeasurementsVM" << QStringList{};
    }

    void lifetimeLogLines()
    {
        QFETCH(QString, vmClass);
        QFETCH(QStringList, lines);
        AppVMProvider provider(*m_controller);
        // Clears lines logged while the provider was built, leaving only the view model's own.
        m_log.clear();
        // Deleted at once, so the construction and destruction lines are the only ones between the
        // clear and the comparison.
        delete createByName(provider, vmClass);
        QCOMPARE(m_log, lines);
    }

    void everyPageGetsTheOneSettingsObject()
    {
        AppVMProvider provider(*m_controller);
        for (const char* name :
             {"AnalogInputsVM", "AppSettingsVM", "BroadcastingVM", "CalibrationVM", "MainWindowVM",
              "MeasurementsVM", "PostProcessingVM", "RecordingVM", "UpdatesVM"}) {
            std::unique_ptr<QObject> vm(createByName(provider, name));
            SettingsManager* settings = nullptr;
            // Calls the invokable by name and returns the pointer through Q_RETURN_ARG; it must be
            // the controller's own settings object for each of the nine pages.
            QVERIFY(QMetaObject::invokeMethod(vm.get(), "settingsManager",
                                              Q_RETURN_ARG(SettingsManager*, settings)));
            QCOMPARE(settings, m_controller->getSettingsManager());
        }
    }

private:
    // Maps a class name to a provider factory, for example "AnalogInputsVM" to
    // "newAnalogInputsVM()". It returns nullptr when the provider's meta-object has no such
    // method.
    static QObject* createByName(AppVMProvider& provider, const QString& vmClass)
    {
        QObject* vm = nullptr;
        const QByteArray method = "new" + vmClass.toLatin1();
        const int index = provider.metaObject()->indexOfMethod(method + "()");
        if (index < 0) {
            return nullptr;
        }
        // Every factory method returns a pointer to a QObject subclass: the pointer fits a
        // QObject* slot.
        const QMetaMethod factory = provider.metaObject()->method(index);
        // The return argument is given the factory's own type name, so invoke's type check passes
        // while the pointer is written into vm. If the call fails, vm stays nullptr.
        factory.invoke(&provider, Qt::DirectConnection,
                       QGenericReturnArgument(factory.typeName(), &vm));
        return vm;
    }

    // Calls an invokable by name the way QML does, converting the arguments to its types.
    static bool invoke(QObject* object, const QString& name, const QVariantList& args)
    {
        const QMetaObject* meta = object->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.name() != name.toLatin1() || method.parameterCount() != args.size()) {
                continue;
            }
            QVariantList converted;
            for (int p = 0; p < args.size(); ++p) {
                QVariant value = args[p];
                // QVariant::convert to the parameter's meta type turns, for example,
                // QString("2.5") into the float or double the method takes.
                if (!value.convert(method.parameterMetaType(p))) {
                    return false;
                }
                converted << value;
            }
            // Holds up to four arguments; unused slots stay default-constructed. The rows here
            // pass at most two.
            QGenericArgument a[4];
            for (int p = 0; p < converted.size(); ++p) {
                a[p] =
                    QGenericArgument(method.parameterMetaType(p).name(), converted[p].constData());
            }
            return method.invoke(object, Qt::DirectConnection, a[0], a[1], a[2], a[3]);
        }
        return false;
    }
};

// Runs the tests with a QCoreApplication and no GUI application object.
QTEST_GUILESS_MAIN(ViewModelsTest)
#include "tst_viewmodels.moc"
