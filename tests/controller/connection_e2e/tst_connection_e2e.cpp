// The controller against the device emulator: connecting in both modes, the configuration
// session's retries, extensions and give-up, the flash save with its read-back, tare,
// measurement start and stop, disconnect and a lost device.
#include "tests/controller/fixture/controller_rig.h"

#include "protocol/configuration_block.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <limits>

using kolix::emu::ConfigurationImage;
using kolix::emu::EmulatorFaults;
using kolix::emu::EmulatorOptions;
using kolix::test::ControllerRig;
using kolix::test::frameHex;
using kolix::test::hostFrames;
using kolix::test::kTimeScale;

namespace {

constexpr int kDownload = 1;
constexpr int kUpload = 2;

// A device set-up that differs from the settings defaults in every slot the host reads.
ConfigurationImage deviceImage(int firmwareId)
{
    ConfigurationImage image = ConfigurationImage::defaults(firmwareId, 0x00C0FFEE);
    image.setIntSlot(0, 2); // ch1 bridge
    image.setIntSlot(1, 1); // ch2 current
    image.setIntSlot(2, 3); // ch3 thermocouple
    image.setIntSlot(3, 0);
    image.setIntSlot(6, 2);  // ch3 sub-type K
    image.setIntSlot(8, 3);  // ch1 range
    image.setIntSlot(9, 6);  // ch2 range
    image.setIntSlot(12, 1); // ch1 strain gauge
    image.setIntSlot(16, 4); // ch1 strain configuration
    image.setIntSlot(22, 1); // ch3 tared
    image.setIntSlot(29, 2); // ch2 filter
    image.setIntSlot(60, 0b0101);
    image.setIntSlot(61, 1);
    image.setIntSlot(62, 1);
    image.setIntSlot(76, 6);
    image.setFloatSlot(4, -0.002f); // ch1 xmin in V/V
    image.setFloatSlot(8, 0.5f);    // ch1 xmax outside the V/V field
    image.setFloatSlot(13, -2.5f);  // ch2 ymin
    image.setFloatSlot(17, 12.75f); // ch2 ymax
    image.setFloatSlot(22, 1.25f);  // ch3 tare value
    image.setFloatSlot(20, 9.0f);   // ch1 tare value without its flag
    image.setFloatSlot(24, 2.1f);
    image.setFloatSlot(29, 0.28f);
    image.setFloatSlot(33, 249.5f);
    image.setText(0, QStringLiteral("Load cell"));
    image.setText(5, QStringLiteral("mA"));
    image.setText(6, QString());
    return image;
}

EmulatorOptions optionsWith(const ConfigurationImage& image, int firmwareId = 404)
{
    EmulatorOptions options;
    options.firmwareId = firmwareId;
    options.configuration = image;
    return options;
}

qsizetype countFrames(const QList<QByteArray>& frames, const QByteArray& frame)
{
    return std::count(frames.begin(), frames.end(), frame);
}

// The controller's no-data watchdog: the one child timer with its interval.
QTimer* noDataWatchdog(ControllerRig& rig)
{
    const auto timers = rig.controller->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    for (QTimer* timer : timers) {
        if (timer->interval() == kolix::platform::scaledMs(6000)) {
            return timer;
        }
    }
    return nullptr;
}

// The controller's copy of the tare values, as it sends them in the block.
std::array<float, 4> sentTareValues(ControllerRig& rig)
{
    rig.written->clear();
    QMetaObject::invokeMethod(rig.controller.get(), "send_configuration");
    const QByteArray block = rig.written->last().at(0).toByteArray();
    const auto image = kolix::protocol::decodeConfigurationBlock(block);
    return {image.floats[20], image.floats[21], image.floats[22], image.floats[23]};
}

// Starts the rig and connects by a download; the test image gives a bridge channel a scale
// outside the V/V range, which draws a warning on the way.
bool startAndDownload(ControllerRig& rig)
{
    if (!rig.start())
        return false;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("köprü kanalında"));
    return rig.connectDevice(kDownload);
}

} // namespace

class ConnectionE2eTest : public QObject
{
    Q_OBJECT

private slots:
    void downloadAppliesTheDeviceConfiguration_data()
    {
        QTest::addColumn<int>("firmwareId");
        QTest::addColumn<bool>("crcGate");
        QTest::newRow("402 without record CRC") << 402 << false;
        QTest::newRow("403 with record CRC") << 403 << true;
    }

    void downloadAppliesTheDeviceConfiguration()
    {
        QFETCH(int, firmwareId);
        QFETCH(bool, crcGate);

        ControllerRig rig(optionsWith(deviceImage(firmwareId), firmwareId));
        QVERIFY(rig.start());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("köprü kanalında V/V alanı dışı skala değeri"));
        QVERIFY(rig.connectDevice(kDownload));

        // The handshake, the request, then the device back to streaming at 20 per second.
        const QList<QByteArray> sequence{frameHex("010000000000"), frameHex("000000000000"),
                                         frameHex("310000000000"), frameHex("040000000005"),
                                         frameHex("000000000001"), frameHex("010000000001")};
        QCOMPARE(rig.emitted(), sequence);
        QVERIFY(kolix::test::containsInOrder(hostFrames(rig.emulator), sequence));
        // The pauses of the handshake came between its frames (lower bounds only): 150 ms
        // after the stop, then 200 ms and the wait for a quiet line (400 ms) after settings.
        QVERIFY(rig.sendGapMs(frameHex("010000000000"), frameHex("000000000000")) >=
                qint64(150 * kTimeScale));
        QVERIFY(rig.sendGapMs(frameHex("000000000000"), frameHex("310000000000")) >=
                qint64((200 + 400) * kTimeScale));

        SettingsManager& s = rig.settings();
        QCOMPARE(s.ain_type_1(), 2);
        QCOMPARE(s.ain_type_2(), 1);
        QCOMPARE(s.ain_type_3(), 3);
        QCOMPARE(s.rtd_type_3(), 2);
        QCOMPARE(s.ain_range_1(), 3);
        QCOMPARE(s.ain_range_2(), 6);
        QCOMPARE(s.bridge_type_1(), 1);
        QCOMPARE(s.strain_type_1(), 4);
        QCOMPARE(s.tare_status_3(), true);
        QCOMPARE(s.tare_status_1(), false);
        QCOMPARE(s.digital_filter_2(), 2);
        QCOMPARE(s.ain_enable_1(), true);
        QCOMPARE(s.ain_enable_2(), false);
        QCOMPARE(s.ain_enable_3(), true);
        QCOMPARE(s.sensor_V(), 1);
        QCOMPARE(s.enable_10V(), true);
        QCOMPARE(s.significant_digit(), 6);
        QCOMPARE(s.xmin_range_1(), QStringLiteral("-2"));  // V/V shown as mV/V
        QCOMPARE(s.xmax_range_1(), QStringLiteral("0.5")); // out of the field: unscaled
        QCOMPARE(s.xmin_range_2(), QStringLiteral("-10")); // not a bridge: as stored
        QCOMPARE(s.ymin_range_2(), QStringLiteral("-2.5"));
        QCOMPARE(s.ymax_range_2(), QStringLiteral("12.75"));
        QCOMPARE(s.gauge_1(), QStringLiteral("2.1"));
        QCOMPARE(s.traverse_2(), QStringLiteral("0.28"));
        QCOMPARE(s.resistor_2(), QStringLiteral("249.5"));
        QCOMPARE(s.an_in1_name(), QStringLiteral("Load cell"));
        QCOMPARE(s.an_in2_name(), QStringLiteral("AI2"));
        QCOMPARE(s.an_in2_unit(), QStringLiteral("mA"));
        QCOMPARE(s.an_in3_unit(), QString());
        QCOMPARE(s.freq_sel(), 0); // never taken from a block

        const auto tare = sentTareValues(rig);
        QCOMPARE(tare[0], 0.0f); // value without its flag is not taken
        QCOMPARE(tare[2], 1.25f);

        QCOMPARE(rig.controller->getCardVersion(), QString::number(firmwareId / 100.0, 'f', 2));
        QCOMPARE(rig.controller->getFrequency(), quint16(20));
        QVERIFY(rig.controller->isPlottingActive());
        QVERIFY(rig.waitFor([&] { return rig.crcGate() == crcGate; }));
        QVERIFY(rig.waitFor([&] { return rig.controller->isDeviceConnected(); }));

        QCOMPARE(rig.busy->first().at(0).toBool(), false);
        QCOMPARE(rig.busy->first().at(1).toString(), QStringLiteral("Connecting to device..."));
        QCOMPARE(rig.busy->last().at(0).toBool(), true);
        QVERIFY(rig.warnings->isEmpty());
        QVERIFY(rig.waitFor([&] { return rig.emulator.recordsSent() >= 3; }));
    }

    void uploadSendsTheLocalSettingsAndDownloadRestoresThem()
    {
        ControllerRig rig(optionsWith(deviceImage(404)));
        QVERIFY(rig.start());
        SettingsManager& s = rig.settings();
        s.set_an_in1_name(QStringLiteral("Temperature A")); // 13 units, kept as 10
        s.set_an_in2_unit(QStringLiteral("kg"));
        s.set_rtd_type_4(-1);
        s.set_ain_type_1(2);
        s.set_ain_range_1(7);
        s.set_xmin_range_1(QStringLiteral("-15"));
        s.set_xmax_range_1(QStringLiteral("15"));
        s.set_ain_type_2(0);
        s.set_ain_range_2(7);
        s.set_ymax_range_2(QStringLiteral("3.5"));
        s.set_ain_enable_4(true);
        s.set_gauge_3(QStringLiteral("2.05"));

        QVERIFY(rig.connectDevice(kUpload));

        const QList<QByteArray> sent = rig.emitted();
        QVERIFY(sent.size() >= 5);
        QCOMPARE(sent.at(3).size(), 1200);
        const QList<QByteArray> upload{frameHex("010000000000"), frameHex("000000000000"),
                                       frameHex("310000000001"), sent.at(3),
                                       frameHex("310000000000")};
        QCOMPARE(sent.mid(0, 5), upload);
        QVERIFY(kolix::test::containsInOrder(hostFrames(rig.emulator), upload));
        // 100 ms after the stop, settings mode (lower bound).
        QVERIFY(rig.sendGapMs(frameHex("010000000000"), frameHex("000000000000")) >=
                qint64(100 * kTimeScale));

        const ConfigurationImage device = rig.emulator.configuration();
        QCOMPARE(device.text(0), QStringLiteral("Temperatur")); // cut to 10 units
        QCOMPARE(device.text(5), QStringLiteral("kg"));
        QCOMPARE(device.intSlot(7), 0); // negative sub-type sent as 0
        QCOMPARE(device.intSlot(8), 4); // bridge range clamped
        QCOMPARE(device.intSlot(9), 7); // DC voltage range kept
        QCOMPARE(device.floatSlot(4), -0.015f);
        QCOMPARE(device.floatSlot(8), 0.015f);
        QCOMPARE(device.floatSlot(17), 3.5f);
        QCOMPARE(device.floatSlot(26), 2.05f);
        QCOMPARE(device.intSlot(60), 0b1000);
        QCOMPARE(device.intSlot(82), 404); // the device keeps its own slots
        QCOMPARE(s.ain_range_1(), 4);      // the clamp is written back

        // The read-back only refreshes the tare values: the local settings stay.
        QCOMPARE(s.an_in1_name(), QStringLiteral("Temperatur"));
        QCOMPARE(s.xmin_range_1(), QStringLiteral("-15"));
        QCOMPARE(s.ain_type_3(), 0);

        // Someone edits the local settings; a download brings back what the device holds.
        s.set_an_in1_name(QStringLiteral("edited"));
        s.set_xmin_range_1(QStringLiteral("-1"));
        s.set_ain_range_2(1);
        s.set_gauge_3(QStringLiteral("9"));
        rig.controller->disconnectFromDevice();
        QVERIFY(rig.connectDevice(kDownload));
        QCOMPARE(s.an_in1_name(), QStringLiteral("Temperatur"));
        QCOMPARE(s.xmin_range_1(), QStringLiteral("-15"));
        QCOMPARE(s.xmax_range_1(), QStringLiteral("15"));
        QCOMPARE(s.ain_range_1(), 4);
        QCOMPARE(s.ain_range_2(), 7);
        QCOMPARE(s.gauge_3(), QStringLiteral("2.05"));
        QCOMPARE(s.an_in2_unit(), QStringLiteral("kg"));
        QCOMPARE(s.ymax_range_2(), QStringLiteral("3.5"));
    }

    void rejectedBlocksAreRetriedThenAborted_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("faultyReplies");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("shifted once, then accepted")
            << int(EmulatorFaults::Reply::StrayPrefix) << 1 << true;
        QTest::newRow("corrupt three times, fourth accepted")
            << int(EmulatorFaults::Reply::FlipByte) << 3 << true;
        QTest::newRow("corrupt every time") << int(EmulatorFaults::Reply::FlipByte) << -1 << false;
    }

    void rejectedBlocksAreRetriedThenAborted()
    {
        QFETCH(int, reply);
        QFETCH(int, faultyReplies);
        QFETCH(bool, accepted);

        EmulatorOptions options = optionsWith(deviceImage(404));
        options.faults.reply = EmulatorFaults::Reply(reply);
        options.faults.replyOpcode = 0x31;
        options.faults.replyCount = faultyReplies;
        options.faults.flipOffset = 4 * 82 + 1; // the firmware id: 404 becomes a byte shift
        ControllerRig rig(options);
        QVERIFY(rig.start());
        if (accepted) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("köprü kanalında"));
        }

        rig.controller->onConnectToDeviceButtonClicked(kDownload);
        QVERIFY(rig.waitFor([&] { return !rig.completed->isEmpty() || !rig.warnings->isEmpty(); }));
        const int requests = int(countFrames(hostFrames(rig.emulator), frameHex("310000000000")));
        if (accepted) {
            QCOMPARE(rig.completed->size(), 1);
            QVERIFY(rig.warnings->isEmpty());
            QCOMPARE(requests, (faultyReplies < 0 ? 3 : faultyReplies) + 1);
            QCOMPARE(rig.settings().an_in1_name(), QStringLiteral("Load cell"));
            return;
        }

        QCOMPARE(requests, 4);
        QCOMPARE(rig.completed->size(), 0);
        QCOMPARE(rig.lastWarningText(),
                 QStringLiteral("Device configuration could not be read.\nDisplayed settings "
                                "may be incomplete - please reconnect (download from device) "
                                "before saving."));
        QCOMPARE(rig.settings().an_in1_name(), QStringLiteral("Channel 1")); // nothing applied
        QCOMPARE(rig.busy->last().at(0).toBool(), true);
        // The port stays open and the frames that restart the stream at 20 per second are
        // handed to the link.
        QVERIFY(rig.link().isPortOpen());
        QList<QByteArray> lastFrames;
        for (qsizetype i = rig.written->size() - 3; i < rig.written->size(); ++i) {
            lastFrames << rig.written->at(i).at(0).toByteArray();
        }
        QCOMPARE(lastFrames, (QList<QByteArray>{frameHex("040000000005"), frameHex("000000000001"),
                                                frameHex("010000000001")}));

        // Poisoned: the save to flash is refused and nothing is sent.
        const qsizetype before = rig.emulator.capturedFrames().size();
        rig.controller->on_write_flash_pushButton_clicked();
        QCOMPARE(rig.lastWarningText(),
                 QStringLiteral("Last configuration read from the device failed.\nPlease "
                                "reconnect (download from device) before saving to permanent "
                                "memory."));
        QTest::qWait(200);
        QCOMPARE(countFrames(hostFrames(rig.emulator, before), frameHex("310000000002")), 0);
    }

    // The link's port check runs while nothing is open yet and its report reaches the GUI
    // thread only after the connect opened the port: a port that was never open was not lost,
    // and nothing may go to get it back, whether the block is still awaited then or not.
    void aPortCheckBeforeTheConnectStartsNoRecovery_data()
    {
        QTest::addColumn<int>("replyDelayMs");
        QTest::newRow("block at once") << 0;
        QTest::newRow("block after the recovery's first step") << 400;
    }

    void aPortCheckBeforeTheConnectStartsNoRecovery()
    {
        QFETCH(int, replyDelayMs);
        EmulatorOptions options = optionsWith(deviceImage(404));
        if (replyDelayMs > 0) {
            options.faults.reply = EmulatorFaults::Reply::Late;
            options.faults.replyOpcode = 0x31;
            options.faults.replyCount = 1;
            options.faults.replyDelayMs = replyDelayMs;
        }
        ControllerRig rig(options);
        QVERIFY(rig.start());
        QSignalSpy recoveries(&rig.link(), &serial_port::recoveryStarted);
        QSignalSpy reconnecting(&rig.link(), &serial_port::reconnectingChanged);
        SerialReader* reader = rig.link().reader();
        QVERIFY(QMetaObject::invokeMethod(reader, "checkPortStatus", Qt::BlockingQueuedConnection));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("köprü kanalında"));
        QVERIFY(rig.connectDevice(kDownload));
        // Longer than the recovery's first steps would take.
        QTest::qWait(2 * replyDelayMs + 500);
        QCOMPARE(recoveries.size(), 0);
        QCOMPARE(reconnecting.size(), 0);
        QVERIFY(rig.link().isPortOpen());
        QVERIFY(rig.emulator.isStreaming());
    }

    void silentDeviceIsGivenUp()
    {
        EmulatorOptions options;
        options.faults.reply = EmulatorFaults::Reply::None;
        options.faults.replyOpcode = 0x31;
        ControllerRig rig(options);
        QVERIFY(rig.start());

        rig.controller->onConnectToDeviceButtonClicked(kDownload);
        QVERIFY(rig.waitFor([&] { return !rig.warnings->isEmpty(); }, 60000));
        QCOMPARE(rig.lastWarningText(),
                 QStringLiteral("Device does not respond.\n\nPlease restart your device and try "
                                "again."));
        QCOMPARE(countFrames(hostFrames(rig.emulator), frameHex("310000000000")), 4);
        // Each request had its 10 s before the next (the wait's timer may end a little early).
        qint64 previousNs = -1;
        for (const auto& [ns, bytes] : rig.sentAt) {
            if (bytes != frameHex("310000000000")) {
                continue;
            }
            if (previousNs >= 0) {
                QVERIFY2(ns - previousNs >= qint64(0.9 * 10000 * kTimeScale) * 1000000,
                         qPrintable(QString::number((ns - previousNs) / 1000000)));
            }
            previousNs = ns;
        }
        QVERIFY(!rig.controller->isDeviceConnected());
        QCOMPARE(rig.busy->last().at(0).toBool(), true);
        QVERIFY(rig.waitFor([&] { return !rig.emulator.isHostConnected(); }));
        QCOMPARE(rig.completed->size(), 0);

        // With the port closed the save is refused before anything is sent.
        QVERIFY(rig.waitFor([&] { return !rig.link().isPortOpen(); }));
        rig.controller->on_write_flash_pushButton_clicked();
        QVERIFY(rig.lastWarningText().startsWith("Device is not ready"));
    }

    // The cable pulled while the configuration is on its way. Back within a second, the port is
    // reopened and the transfer done anew (an upload sends its block again, which the device may
    // never have had whole); not back, the user is told within one configuration wait that the
    // link was lost, instead of the device being asked through a closed port until it "does not
    // respond".
    void portLostDuringTheConfigurationTransfer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("replugged");
        QTest::newRow("download, replugged") << kDownload << true;
        QTest::newRow("upload cut mid-block, replugged") << kUpload << true;
        QTest::newRow("download, not back") << kDownload << false;
    }

    void portLostDuringTheConfigurationTransfer()
    {
        QFETCH(int, mode);
        QFETCH(bool, replugged);
        EmulatorOptions options = optionsWith(deviceImage(404));
        if (mode == kDownload) {
            options.faults.reply = EmulatorFaults::Reply::Late;
            options.faults.replyOpcode = 0x31;
            options.faults.replyCount = 1;
            options.faults.replyDelayMs = 1500;
        } else {
            options.faults.unplugAfterPayloadBytes = 600;
        }
        ControllerRig rig(options);
        QVERIFY(rig.start());
        if (mode == kDownload && replugged)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("köprü kanalında"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^GUI: port lost during the configuration"));
        if (replugged)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^GUI: Config (download retry "
                                                                  "1|upload sent again 1) / 3"));
        else
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^GUI: load_timer_timeout"));
        rig.settings().set_an_in1_name(QStringLiteral("Sent name"));

        rig.controller->onConnectToDeviceButtonClicked(mode);
        if (mode == kDownload) {
            QVERIFY(rig.emulator.waitForFrame(frameHex("310000000000"), 5000) >= 0);
            rig.emulator.unplug();
        }
        QVERIFY(rig.waitFor([&] { return rig.link().isReconnecting(); }));
        QVERIFY(!rig.emulator.isPlugged());
        QElapsedTimer sinceLoss;
        sinceLoss.start();
        if (replugged) {
            QTest::qWait(300);
            QVERIFY(rig.emulator.replug());
            QVERIFY(rig.waitFor([&] { return rig.completed->size() == 1; }));
            QVERIFY(rig.warnings->isEmpty());
            QVERIFY(rig.waitFor([&] { return rig.emulator.isStreaming(); }));
            QVERIFY(rig.controller->isDeviceConnected());
            QCOMPARE(rig.busy->last().at(0).toBool(), true);
            if (mode == kDownload) {
                QCOMPARE(rig.settings().an_in1_name(), QStringLiteral("Load cell"));
            } else {
                // The device holds the settings that were sent, whole.
                QCOMPARE(rig.emulator.configuration().text(0), QStringLiteral("Sent name"));
                QCOMPARE(rig.settings().an_in1_name(), QStringLiteral("Sent name"));
            }
        } else {
            QVERIFY(rig.waitFor([&] { return !rig.warnings->isEmpty(); }, 60000));
            QCOMPARE(rig.lastWarningText(),
                     QStringLiteral("The connection to the device was lost while its "
                                    "configuration was being transferred.\n\nPlease check the "
                                    "cable and connect again."));
            // One configuration wait, not the four a silent device is given.
            QVERIFY2(sinceLoss.elapsed() < 2 * 10000 * kTimeScale,
                     qPrintable(QString::number(sinceLoss.elapsed())));
            QCOMPARE(rig.completed->size(), 0);
            QVERIFY(!rig.controller->isDeviceConnected());
            QVERIFY(!rig.controller->isReconnecting());
            QCOMPARE(rig.busy->last().at(0).toBool(), true);
            // The link no longer tries the port: a replug now opens nothing by itself.
            QVERIFY(rig.emulator.replug());
            QTest::qWait(1500);
            QVERIFY(!rig.emulator.isHostConnected());
        }
    }

    void tricklingBlockExtendsTheWait()
    {
        // 1200 bytes in 8-byte pieces 20 ms apart take about 3 s, longer than the scaled
        // 2 s wait; the bytes keep arriving, so the wait is extended instead of re-requested.
        EmulatorOptions options = optionsWith(deviceImage(404));
        options.faults.reply = EmulatorFaults::Reply::Split;
        options.faults.replyOpcode = 0x31;
        options.faults.splitPieceBytes = 8;
        options.faults.splitGapMs = 20;
        ControllerRig rig(options);
        QVERIFY(rig.start());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("köprü kanalında"));
        // One extension of the three a transfer may have.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression("^GUI: Config transfer still in progress .* extending wait 1 / 3$"));

        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(rig.connectDevice(kDownload));
        QVERIFY(elapsed.elapsed() > 10000 * kTimeScale);
        QCOMPARE(countFrames(hostFrames(rig.emulator), frameHex("310000000000")), 1);
        QCOMPARE(rig.settings().an_in1_name(), QStringLiteral("Load cell"));
    }

    void flashSaveIsVerifiedByReadBack()
    {
        ControllerRig rig(optionsWith(deviceImage(404)));
        QVERIFY(startAndDownload(rig));

        rig.settings().set_ain_range_2(5);
        rig.settings().set_an_in4_name(QStringLiteral("Flow"));
        QSignalSpy saved(rig.controller.get(), &MainWindow::flashWriteCompleted);
        const qsizetype completedBefore = rig.completed->size();
        const size_t from = rig.sentAt.size();
        rig.emulator.clearCapture();
        rig.controller->on_write_flash_pushButton_clicked();
        QVERIFY(rig.waitFor([&] { return rig.completed->size() > completedBefore; }));
        QCOMPARE(saved.size(), 1);
        // 100 ms after the stop and after settings mode before the block (lower bounds).
        QVERIFY(rig.sendGapMs(frameHex("010000000000"), frameHex("000000000000"), from) >=
                qint64(100 * kTimeScale));
        QVERIFY(rig.sendGapMs(frameHex("000000000000"), frameHex("310000000001"), from) >=
                qint64(100 * kTimeScale));
        // The read-back's stop reaches the device 500 ms after the restart that ended the
        // queue did (the capture of the restart may come a little late).
        const auto captured = rig.emulator.capturedFrames();
        qsizetype at = 0;
        const auto next = [&](const char* hex) {
            while (at < captured.size() && captured[at].bytes != frameHex(hex)) {
                ++at;
            }
            return at < captured.size() ? captured[at].monotonicNs : qint64(-1);
        };
        next("310000000002");
        const qint64 restartNs = next("010000000001");
        const qint64 readBackNs = next("010000000000");
        QVERIFY(restartNs >= 0 && readBackNs >= 0);
        QVERIFY2(readBackNs - restartNs >= qint64(0.9 * 500 * kTimeScale) * 1000000,
                 qPrintable(QString::number((readBackNs - restartNs) / 1000000)));
        QVERIFY(rig.warnings->isEmpty());
        QVERIFY(countFrames(hostFrames(rig.emulator), frameHex("310000000002")) == 1);
        const ConfigurationImage flash = rig.emulator.flashConfiguration();
        QCOMPARE(flash.intSlot(9), 5);
        QCOMPARE(flash.text(3), QStringLiteral("Flow"));
        const auto busyTexts = [&] {
            QStringList texts;
            for (const auto& args : *rig.busy) {
                texts << args.at(1).toString();
            }
            return texts;
        }();
        QVERIFY(busyTexts.contains("Saving configuration to permanent memory. Please wait..."));
        QVERIFY(busyTexts.contains("Verifying configuration (read-back)..."));
        QCOMPARE(rig.busy->last().at(0).toBool(), true);
    }

    // A queue that never empties: the save polls it 100 times, 100 ms apart, then gives up.
    void flashSaveGivesUpOnAQueueThatNeverDrains()
    {
        ControllerRig rig(optionsWith(deviceImage(404)));
        QVERIFY(startAndDownload(rig));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^GUI: Flash write verification timed out"));
        const qsizetype warningsBefore = rig.warnings->size();

        QElapsedTimer waited;
        waited.start();
        rig.controller->on_write_flash_pushButton_clicked();
        {
            kolix::test::QueueThatNeverDrains stuck(rig.link());
            QVERIFY(rig.waitFor([&] { return rig.warnings->size() > warningsBefore; }));
        }
        QVERIFY2(waited.elapsed() >= qint64(0.95 * 100 * 100 * kTimeScale),
                 qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(rig.lastWarningText(),
                 QStringLiteral("Save to permanent memory could not be verified.\nPlease try "
                                "again."));
        QCOMPARE(rig.busy->last().at(0).toBool(), true);
        rig.link().reset_buffer();
    }

    // Seconds without a byte are no transfer in progress: an unanswered read-back is asked
    // for again at each wait's end, never waited for longer.
    void unansweredReadBackIsRequestedAgain()
    {
        ControllerRig rig(optionsWith(deviceImage(404)));
        QVERIFY(startAndDownload(rig));
        EmulatorFaults faults;
        faults.reply = EmulatorFaults::Reply::None;
        faults.replyOpcode = 0x31;
        rig.emulator.setFaults(faults);
        QTest::failOnWarning(QRegularExpression("^GUI: Config transfer still in progress"));
        const qsizetype warningsBefore = rig.warnings->size();
        rig.emulator.clearCapture();

        rig.controller->on_write_flash_pushButton_clicked();
        QVERIFY(rig.waitFor([&] { return rig.warnings->size() > warningsBefore; }, 60000));
        QVERIFY(rig.lastWarningText().startsWith("Device does not respond."));
        QCOMPARE(countFrames(hostFrames(rig.emulator), frameHex("310000000000")), 4);
    }

    void flashSaveMismatchIsReported()
    {
        ControllerRig rig(optionsWith(deviceImage(404)));
        QVERIFY(startAndDownload(rig));

        // The read-back after the save comes with slot 9 (range of channel 2) flipped.
        EmulatorFaults faults;
        faults.reply = EmulatorFaults::Reply::FlipByte;
        faults.replyOpcode = 0x31;
        faults.replyCount = 1;
        faults.flipOffset = 4 * 9;
        rig.emulator.setFaults(faults);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^GUI: Save verify MISMATCH - slot 9 beklenen: 6 "
                                                "okunan: 249"));
        QTest::ignoreMessage(QtWarningMsg, "GUI: device configuration ain_range_2=249 is not a "
                                           "whole number from 0 to 8, default used");

        QSignalSpy saved(rig.controller.get(), &MainWindow::flashWriteCompleted);
        const qsizetype completedBefore = rig.completed->size();
        rig.controller->on_write_flash_pushButton_clicked();
        QVERIFY(rig.waitFor([&] { return rig.completed->size() > completedBefore; }));
        QCOMPARE(saved.size(), 0);
        QCOMPARE(rig.warnings->size(), 2);
        QCOMPARE(rig.warnings->first().at(1).toString(),
                 QStringLiteral("Saved configuration does not match the device read-back.\n"
                                "Please save again and check your settings."));
        // The code read back lies beyond every range list: the setting takes its default, and
        // the user hears which one.
        QCOMPARE(rig.lastWarningText(),
                 QStringLiteral("The configuration read from the device held values this program "
                                "cannot use. These settings were set to their defaults: "
                                "ain_range_2."));
        QCOMPARE(rig.settings().ain_range_2(), 0);
    }

    void tareAndCancelTareReadBackTheTareValues()
    {
        EmulatorOptions options = optionsWith(deviceImage(404));
        options.waveforms[1] = kolix::emu::Waveform::constant(0.75);
        ControllerRig rig(options);
        QVERIFY(startAndDownload(rig));
        QVERIFY(rig.waitFor([&] { return rig.emulator.recordsSent() >= 2; }));

        size_t from = rig.sentAt.size();
        rig.busy->clear();
        QVERIFY(
            rig.connectDeviceAfter([&] { rig.controller->onTarePushButtonClicked(0x02, true); }));
        const QList<QByteArray> tare{frameHex("010000000000"), frameHex("120200000001"),
                                     frameHex("000000000000"), frameHex("310000000000")};
        QCOMPARE(rig.emitted(from).mid(0, 4), tare);
        QVERIFY(kolix::test::containsInOrder(hostFrames(rig.emulator), tare));
        QCOMPARE(rig.busy->first().at(1).toString(),
                 QStringLiteral("Tare operation in progress..."));
        QCOMPARE(sentTareValues(rig)[1], 0.75f);
        QCOMPARE(rig.settings().tare_status_2(), false); // a read-back changes no setting

        from = rig.sentAt.size();
        rig.busy->clear();
        QVERIFY(
            rig.connectDeviceAfter([&] { rig.controller->onTarePushButtonClicked(0x02, false); }));
        QCOMPARE(rig.emitted(from).at(1), frameHex("120200000000"));
        QCOMPARE(rig.busy->first().at(1).toString(),
                 QStringLiteral("Cancel Tare operation in progress..."));
        QCOMPARE(sentTareValues(rig)[1], 0.0f);
        QCOMPARE(sentTareValues(rig)[2], 1.25f);
    }

    // Numbers the device holds that are not finite (a tare value, and settings it hands over
    // as text) go back to it as 0, never as they came.
    void numbersThatAreNotFiniteGoBackAsZero()
    {
        ConfigurationImage image = deviceImage(404);
        image.setFloatSlot(22, std::numeric_limits<float>::quiet_NaN()); // ch3 tare value
        image.setFloatSlot(24, std::numeric_limits<float>::infinity());  // ch1 gauge factor
        image.setFloatSlot(17, -std::numeric_limits<float>::infinity()); // ch2 ymax
        ControllerRig rig(optionsWith(image));
        QVERIFY(startAndDownload(rig));

        rig.written->clear();
        QMetaObject::invokeMethod(rig.controller.get(), "send_configuration");
        const kolix::protocol::ConfigurationImage sent =
            kolix::protocol::decodeConfigurationBlock(rig.written->last().at(0).toByteArray());
        for (const float value : sent.floats)
            QVERIFY(std::isfinite(value));
        QCOMPARE(sent.floats[22], 0.0f);
        QCOMPARE(sent.floats[24], 0.0f);
        QCOMPARE(sent.floats[17], 0.0f);
        QCOMPARE(sent.floats[13], -2.5f);
    }

    void everySettingReachesTheDevice()
    {
        ControllerRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.connectDevice(kDownload));
        MainWindow& c = *rig.controller;
        SettingsManager& s = rig.settings();

        c.sendCommandToDevice_SetAnalogInput3InputType(2);
        c.onRangeComboBoxCurrentIndexChanged(4, 3);
        c.onBridgeTypeComboBoxCurrentIndexChanged(3, 1);
        c.onStrainTypeComboBoxCurrentIndexChanged(5, 3);
        c.onTypeComboboxCurrentIndexChanged(1, 2);
        c.onFilterComboBoxCurrentIndexChanged(2, 0x08);
        c.onGaugeLineEditTextChanged("2.5", 1);
        c.onTraverseLineEditTextChanged("0.3", 2);
        c.onResistorLineEditTextChanged("120", 4);
        s.set_sensor_V(1);
        c.onSensorVoltageChanged();
        s.set_enable_10V(true);
        c.onEnable10VChanged();
        s.set_freq_sel(3);
        c.onFrequencyChanged();
        QVERIFY(rig.waitFor([&] { return rig.emulator.configuration().intSlot(33) == 3; }));

        const ConfigurationImage d = rig.emulator.configuration();
        QCOMPARE(d.intSlot(2), 2);
        QCOMPARE(d.intSlot(10), 4);
        QCOMPARE(d.intSlot(14), 1);
        QCOMPARE(d.intSlot(18), 5);
        QCOMPARE(d.intSlot(5), 1);
        QCOMPARE(d.intSlot(31), 2);
        QCOMPARE(d.floatSlot(24), 2.5f);
        QCOMPARE(d.floatSlot(29), 0.3f);
        QCOMPARE(d.floatSlot(35), 120.0f);
        QCOMPARE(d.intSlot(61), 1);
        QCOMPARE(d.intSlot(62), 1);
        QCOMPARE(d.intSlot(33), 3);
    }

    void startAndStopMeasuring()
    {
        ControllerRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.connectDevice(kDownload));
        rig.settings().set_freq_sel(2);
        size_t from = rig.sentAt.size();

        QElapsedTimer live;
        live.start();
        rig.controller->on_start_pushbutton_clicked();
        QCOMPARE(rig.controller->getFrequency(), quint16(200));
        QVERIFY(!rig.controller->isMeasurementBackendActive()); // the first second stays live
        QVERIFY(rig.waitFor([&] { return rig.controller->isMeasurementBackendActive(); }));
        QVERIFY2(live.elapsed() >= qint64(0.9 * 1000 * kTimeScale),
                 qPrintable(QString::number(live.elapsed())));
        QVERIFY(rig.waitFor(
            [&] { return rig.emulator.rateCode() == 2 && rig.emulator.isStreaming(); }));
        QCOMPARE(rig.emitted(from),
                 (QList<QByteArray>{frameHex("010000000000"), frameHex("000000000000"),
                                    frameHex("040000000002"), frameHex("000000000001"),
                                    frameHex("010000000001")}));
        // The rate switch pauses 10 ms on either side of the rate and mode (lower bounds).
        QVERIFY(rig.sendGapMs(frameHex("000000000000"), frameHex("040000000002"), from) >=
                qint64(10 * kTimeScale));
        QVERIFY(rig.sendGapMs(frameHex("000000000001"), frameHex("010000000001"), from) >=
                qint64(10 * kTimeScale));

        from = rig.sentAt.size();
        rig.controller->on_stop_pushbutton_clicked();
        QVERIFY(!rig.controller->isMeasurementBackendActive());
        QCOMPARE(rig.controller->getFrequency(), quint16(20));
        QCOMPARE(rig.emitted(from),
                 (QList<QByteArray>{frameHex("010000000000"), frameHex("000000000000"),
                                    frameHex("040000000005"), frameHex("000000000001"),
                                    frameHex("010000000001")}));
        QVERIFY(rig.waitFor([&] { return rig.emulator.rateCode() == 5; }));
    }

    void noDeviceIsReported()
    {
        ControllerRig rig;
        QVERIFY(rig.start(false));
        rig.controller->onConnectToDeviceButtonClicked(kDownload);
        QCOMPARE(rig.warnings->size(), 1);
        QCOMPARE(rig.warnings->first().at(0).toString(), QStringLiteral("Warning"));
        QCOMPARE(rig.lastWarningText(),
                 QStringLiteral("Please first plug a measurement device\n to your computer."));
        QVERIFY(rig.busy->isEmpty());
        QVERIFY(rig.written->isEmpty());
        QVERIFY(!rig.controller->isPlottingActive());

        rig.controller->onConnectToDeviceButtonClicked(0); // neither mode: nothing at all
        QCOMPARE(rig.warnings->size(), 1);
    }

    void disconnectStopsTheDeviceAndClosesThePort()
    {
        ControllerRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.connectDevice(kDownload));
        QVERIFY(rig.waitFor([&] { return rig.controller->isDeviceConnected(); }));
        QSignalSpy connectedChanged(rig.controller.get(), &MainWindow::isDeviceConnectedChanged);
        const size_t from = rig.sentAt.size();

        rig.controller->disconnectFromDevice();
        QVERIFY(!rig.controller->isDeviceConnected());
        QCOMPARE(connectedChanged.size(), 1);
        QVERIFY(rig.waitFor([&] { return !rig.emulator.isHostConnected(); }));
        QCOMPARE(rig.emitted(from),
                 (QList<QByteArray>{frameHex("000000000001"), frameHex("010000000000")}));
        QVERIFY(rig.controller->isPlottingActive()); // kept for the next connection
    }

    void lostDeviceClearsTheConnection()
    {
        ControllerRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.connectDevice(kDownload));
        QVERIFY(rig.waitFor([&] { return rig.controller->isDeviceConnected(); }));
        QTimer* watchdog = noDataWatchdog(rig);
        QVERIFY(watchdog && watchdog->isActive());

        rig.emulator.unplug();
        QVERIFY(rig.waitFor([&] { return !rig.controller->isDeviceConnected(); }, 60000));
        // With the port gone the watchdog gives up instead of waiting again.
        QVERIFY(rig.waitFor([&] { return !watchdog->isActive(); }, 60000));
        QVERIFY(!rig.controller->isDeviceConnected());
    }

    // A device that stops sending while its port stays open (a stalled stream, a device that
    // restarted and waits for its START) is shown as one being reconnected from the moment the
    // no-data watchdog fires until data flows again, however late the link's own recovery
    // starts.
    void silentDeviceIsShownReconnecting_data()
    {
        QTest::addColumn<bool>("restarted");
        QTest::newRow("stalled stream") << false;
        QTest::newRow("restarted device waiting for START") << true;
    }

    void silentDeviceIsShownReconnecting()
    {
        QFETCH(bool, restarted);
        ControllerRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.connectDevice(kDownload));
        QVERIFY(rig.waitFor([&] { return rig.controller->isDeviceConnected(); }));
        QVERIFY(!rig.controller->isReconnecting());
        QTimer* watchdog = noDataWatchdog(rig);
        QVERIFY(watchdog);
        // Chunks as the link relays them, before the controller takes them.
        int chunks = 0;
        QObject::connect(
            &rig.link(), &serial_port::serial_read_data, rig.controller.get(), [&] { ++chunks; },
            Qt::DirectConnection);
        // After the watchdog's own slot: what the window is told when it fires.
        bool shownWhenFired = false;
        int chunksWhenFired = -1;
        QObject::connect(watchdog, &QTimer::timeout, rig.controller.get(), [&] {
            if (chunksWhenFired < 0) {
                shownWhenFired = rig.controller->isReconnecting();
                chunksWhenFired = chunks;
            }
        });
        // Every change told, with the chunks taken by then.
        QList<std::pair<bool, int>> told;
        QObject::connect(rig.controller.get(), &MainWindow::isReconnectingChanged,
                         rig.controller.get(), [&] {
                             told.append({rig.controller->isReconnecting(), chunks});
                         });

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^GUI: is_connected_timer_timeout"));
        EmulatorFaults silent;
        silent.silent = true;
        if (restarted) {
            rig.emulator.restartDevice();
        } else {
            rig.emulator.setFaults(silent);
        }
        QVERIFY(rig.waitFor([&] { return chunksWhenFired >= 0; }));
        QVERIFY(shownWhenFired);
        QVERIFY(rig.controller->isDeviceConnected());
        if (!restarted) {
            QTest::qWait(500);
            QVERIFY(rig.controller->isReconnecting());
            rig.emulator.setFaults({});
        }
        // The stream comes back (the link's recovery starts a restarted device).
        QVERIFY(rig.waitFor([&] { return chunks > chunksWhenFired + 2; }, 60000));
        QVERIFY(rig.waitFor([&] { return !rig.controller->isReconnecting(); }));
        QVERIFY(!told.isEmpty());
        QCOMPARE(told.first().first, true);
        QCOMPARE(told.last().first, false);
        for (const auto& [shown, chunksTaken] : std::as_const(told)) {
            if (!shown)
                QVERIFY2(chunksTaken > chunksWhenFired, "the notice ended before data came");
        }
        QVERIFY(rig.controller->isDeviceConnected());
    }

    // Any chunk says that the device is connected while the link holds the port. In
    // calibration mode nothing but the link's report says that the port is gone: a chunk read
    // just before the loss, still on its way to the busy window when the report comes, must
    // not make the device connected again.
    void lostDeviceInCalibrationModeStaysLostAfterTheLastChunk()
    {
        ControllerRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.connectDevice(kDownload));
        QVERIFY(rig.waitFor([&] { return rig.controller->isDeviceConnected(); }));
        rig.controller->set_isDeviceConnected(false);
        QVERIFY(rig.waitFor([&] { return rig.controller->isDeviceConnected(); }));
        rig.link().setCalibrationMode(true);
        SerialReader* reader = rig.link().reader();
        std::atomic<int> chunksRead = 0;
        std::atomic<bool> lost = false;
        QObject::connect(
            reader, &SerialReader::packetsReady, reader, [&] { ++chunksRead; },
            Qt::DirectConnection);
        QObject::connect(
            reader, &SerialReader::portLost, reader, [&] { lost = true; }, Qt::DirectConnection);
        // The window's thread is busy (no events) while the reader reads a chunk, and then
        // sees the port go.
        const auto waitOnTheReader = [](const auto& done) {
            QDeadlineTimer deadline(kolix::test::kExchangeTimeoutMs);
            while (!done() && !deadline.hasExpired())
                QThread::msleep(1);
            return done();
        };
        const int before = chunksRead;
        QVERIFY(waitOnTheReader([&] { return chunksRead > before; }));
        rig.emulator.unplug();
        QVERIFY(waitOnTheReader([&] { return bool(lost); }));

        QVERIFY(rig.waitFor([&] { return !rig.controller->isDeviceConnected(); }));
        QCoreApplication::processEvents();
        QVERIFY(!rig.controller->isDeviceConnected());
    }

    void silenceInCalibrationModeStopsTheWatchdog()
    {
        ControllerRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.connectDevice(kDownload));
        QVERIFY(rig.waitFor([&] { return rig.controller->isDeviceConnected(); }));
        QTimer* watchdog = noDataWatchdog(rig);
        QVERIFY(watchdog && watchdog->isActive());

        EmulatorFaults faults;
        faults.silent = true;
        rig.emulator.setFaults(faults);
        rig.link().setCalibrationMode(true);
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^GUI: is_connected_timer_timeout - no data for 6 s"));
        QVERIFY(rig.waitFor([&] { return !watchdog->isActive(); }));
        QVERIFY(rig.controller->isDeviceConnected()); // a calibration step, not a lost device
    }

    void closingStopsAConfiguredDevice()
    {
        ControllerRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.connectDevice(kDownload));
        QSignalSpy closed(rig.controller.get(), &MainWindow::serial_close);
        const size_t from = rig.sentAt.size();

        rig.controller->onExitGUIHandler();
        QCOMPARE(rig.emitted(from),
                 (QList<QByteArray>{frameHex("000000000001"), frameHex("010000000000")}));
        QCOMPARE(closed.size(), 1);
        QVERIFY(rig.waitFor([&] { return !rig.emulator.isHostConnected(); }));
        QVERIFY(!rig.emulator.isStarted());
    }
};

QTEST_GUILESS_MAIN(ConnectionE2eTest)
#include "tst_connection_e2e.moc"
