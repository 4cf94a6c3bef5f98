/*
 * Unit tests of DeviceCore through Fixture, with no serial port: frames are hex strings, time
 * moves in whole milliseconds, and output is parsed back into records. They cover the frame parser
 * under split reads, partial frames and floods. They check that settings and calibration frames
 * reach the configuration image and calibration table, and test the record stream through
 * waveforms, tare and both clocks across silence and stop. They also cover the status reply, the
 * boot loader and restart from flash.
 */
#include "core_fixture.h"

#include <QTest>

#include <cmath>

using namespace kolix::emu;
using namespace kolix::emu::test;

// Needed so DeviceClock can be a QTest data column.
Q_DECLARE_METATYPE(kolix::emu::DeviceClock)

class TestDeviceCore : public QObject
{
    Q_OBJECT
private slots:
    // The payloads after 31..01 and 41..A5 are collected whatever the read boundaries, and the
    // frame after them is still seen as a frame.
    void payloadSplitAtEveryOffset_data()
    {
        QTest::addColumn<bool>("calibration");
        QTest::newRow("configuration block") << false;
        QTest::newRow("calibration upload") << true;
    }
    void payloadSplitAtEveryOffset()
    {
        QFETCH(bool, calibration);
        // The host's image says firmware 250; the check below expects the device to keep its own
        // 404 in slot 82.
        ConfigurationImage host = ConfigurationImage::defaults(250, 5);
        host.setIntSlot(0, 3);
        host.setText(0, QStringLiteral("Basinc"));
        CalibrationTable table = defaultCalibrationTable();
        table[17] = 0.125f;
        table[528] = 3.0f;
        // Command frame, its payload, then a 34 heartbeat frame, for three capture entries in all.
        const QByteArray stream =
            (calibration ? frame("4100000000a5") + buildCalibrationUploadPayload(table)
                         : frame("310000000001") + host.bytes()) +
            frame("340000000000");
        // Every cut from 1 byte to size - 1. The second read comes 1 ms after the first.
        for (qsizetype cut = 1; cut < stream.size(); ++cut) {
            Fixture fx;
            fx.core.hostBytes(stream.constData(), cut, fx.now);
            fx.core.hostBytes(stream.constData() + cut, stream.size() - cut, fx.now + kMs);
            // Exactly one heartbeat shows the parser counted the whole payload and read the
            // trailing frame aligned.
            QCOMPARE(fx.core.heartbeats(), quint64(1));
            if (calibration) {
                QCOMPARE(fx.core.calibration(), table);
                QCOMPARE(fx.core.status().lastCalibrationOp, quint8(1));
            } else {
                QCOMPARE(fx.core.configuration().intSlot(0), 3);
                QCOMPARE(fx.core.configuration().text(0), QStringLiteral("Basinc"));
                QCOMPARE(fx.core.configuration().intSlot(82), 404);
            }
            QCOMPARE(fx.core.capture().size(), 3);
        }
    }

    void calibrationUploadChecksum()
    {
        Fixture fx;
        CalibrationTable table = defaultCalibrationTable();
        table[300] = 1.5f;
        QByteArray bad = buildCalibrationUploadPayload(table);
        // Changing one byte of the payload must get the whole upload refused, leaving the table
        // untouched.
        bad[2116] = char(bad[2116] + 1);
        fx.send(frame("4100000000a5") + bad);
        QCOMPARE(fx.core.calibration(), defaultCalibrationTable());
        QCOMPARE(fx.core.status().calibrationRefusals, quint32(1));
        // The codes seen in these tests are 2 after a refusal, 1 after an accepted upload, 4 after
        // the 42 store and 3 after a calibration step.
        QCOMPARE(fx.core.status().lastCalibrationOp, quint8(2));

        fx.send(frame("4100000000a5") + buildCalibrationUploadPayload(table));
        QCOMPARE(fx.core.calibration(), table);
        QCOMPARE(fx.core.status().calibrationRefusals, quint32(1));
        QCOMPARE(fx.core.status().lastCalibrationOp, quint8(1));
        // An upload changes only the RAM table; flash changes only after 42 .. A5.
        QCOMPARE(fx.core.flashCalibration(), defaultCalibrationTable());

        fx.send("4200000000a5");
        QCOMPARE(fx.core.flashCalibration(), table);
        QCOMPARE(fx.core.status().lastCalibrationOp, quint8(4));

        // The read-back carries the RAM table between AA AA and 55 55.
        fx.send("400000000000");
        QCOMPARE(fx.output(), buildCalibrationFrame(table));
    }

    // Every setting frame lands in its slot of the configuration image.
    void settingFramesReachTheImage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isFloat");
        QTest::addColumn<int>("slot");
        QTest::addColumn<double>("value");
        // Byte 1 picks the channel as a bit (01 is ch1, 02 ch2, 04 ch3, 08 ch4). Float values sit
        // in the last four bytes, least significant first: 00 00 00 40 is 2.0, 00 00 80 3e is
        // 0.25, and 00 00 af 43 is 350.
        QTest::newRow("range ch2") << frame("020200000007") << false << 9 << 7.0;
        QTest::newRow("rate") << frame("040000000002") << false << 33 << 2.0;
        QTest::newRow("input type ch4") << frame("050800000002") << false << 3 << 2.0;
        QTest::newRow("filter ch1") << frame("060100000004") << false << 28 << 4.0;
        QTest::newRow("sensor supply") << frame("090000000001") << false << 61 << 1.0;
        QTest::newRow("10 V output") << frame("0b0000000001") << false << 62 << 1.0;
        QTest::newRow("tc/rtd ch3") << frame("0c0400000005") << false << 6 << 5.0;
        QTest::newRow("strain ch2") << frame("130200000003") << false << 17 << 3.0;
        QTest::newRow("bridge ch1") << frame("160100000001") << false << 12 << 1.0;
        QTest::newRow("gauge ch2") << frame("140200000040") << true << 25 << 2.0;
        QTest::newRow("transverse ch4") << frame("15080000803e") << true << 31 << 0.25;
        QTest::newRow("shunt ch1") << frame("1b010000af43") << true << 32 << 350.0;
    }
    void settingFramesReachTheImage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isFloat);
        QFETCH(int, slot);
        QFETCH(double, value);
        Fixture fx;
        fx.send(bytes);
        const ConfigurationImage& image = fx.core.configuration();
        if (isFloat)
            QCOMPARE(image.floatSlot(slot), float(value));
        else
            QCOMPARE(image.intSlot(slot), int(value));
        fx.send("310000000000");
        // The configuration read-back must carry the changed slot, byte for byte.
        QCOMPARE(fx.output(), image.bytes());
    }

    void modesAndInvalidRate()
    {
        Fixture fx;
        // Power-up state: run mode, not started, rate code 5.
        QCOMPARE(fx.core.mode(), DeviceMode::Run);
        QVERIFY(!fx.core.started());
        QCOMPARE(fx.core.rateCode(), 5);
        fx.send("000000000000");
        fx.send("010000000001");
        fx.advance(1000);
        QCOMPARE(fx.core.recordsSent(), quint64(0)); // started, but in settings mode
        // Rate code 7 is refused, and the rate stays 5.
        fx.send("040000000007");
        QCOMPARE(fx.core.rateCode(), 5);
        fx.send("000000000001");
        fx.advance(1000);
        // Rate code 5 gives 20 records in 1000 ms.
        QCOMPARE(fx.core.recordsSent(), quint64(20));
        fx.send("ff0000000000");
        // FF is no known command and is counted, not acted on.
        QCOMPARE(fx.core.unknownFrames(), quint64(1));
    }

    // A tare stores the channel's present value and the stream then carries value - tare.
    void tareAppliesToTheStream()
    {
        Fixture fx;
        // Channel 2 ramps 10, 11, 12, ... one step per record, so stream(5) ends on 14.
        fx.core.setWaveform(1, Waveform::ramp(10.0, 1.0));
        fx.stream(5);
        fx.send("120200000001");
        QCOMPARE(fx.core.configuration().intSlot(21), 1);
        QCOMPARE(fx.core.configuration().floatSlot(21), 14.0f); // the last record's raw value
        fx.send("120400000001");
        // Taring channel 3 stores its present value, 3, in float slot 22.
        QCOMPARE(fx.core.configuration().floatSlot(22), 3.0f);
        fx.advance(3);
        const auto records = parseRecords(fx.output());
        QCOMPARE(records.size(), 3);
        // The next raw values 15, 16 and 17, less the tare 14, give 1, 2 and 3.
        QCOMPARE(records[0].values[1], 1.0f); // 15 - 14
        QCOMPARE(records[2].values[1], 3.0f);
        QCOMPARE(records[0].values[2], 0.0f);
        QCOMPARE(records[0].values[0], 1.0f);

        // Untare clears both the flag and the stored value, so the fourth record after the tare
        // shows raw 18.
        fx.send("120200000000");
        QCOMPARE(fx.core.configuration().intSlot(21), 0);
        QCOMPARE(fx.core.configuration().floatSlot(21), 0.0f);
        fx.advance(1);
        QCOMPARE(parseRecords(fx.output()).value(0).values[1], 18.0f);
    }

    void waveformsArePredictable()
    {
        Fixture fx;
        const Waveform sine = Waveform::sine(1.0, 2.0, 50.0);
        fx.core.setWaveform(0, sine);
        const auto records = parseRecords(fx.stream(20));
        QCOMPARE(records.size(), 20);
        for (int i = 0; i < records.size(); ++i) {
            // Record i is sample i at 1000 Hz, while its device time is i + 1 ms.
            const double expected = 1.0 + 2.0 * std::sin(2.0 * M_PI * 50.0 * i / 1000.0);
            QVERIFY(std::abs(records[i].values[0] - expected) < 1e-5);
            QCOMPARE(records[i].values[0], sine.valueAt(quint64(i), 1000));
            QCOMPARE(records[i].sequence, quint16(i));
            QCOMPARE(records[i].deviceTimeMs, quint32(i + 1));
        }
    }

    // Across a silence and a stop, one device clock counts only the samples made and the
    // other runs on; either way a sample-clock channel tells when each record was sampled, and
    // the record index at the start that found the device stopped is known.
    void clocksAcrossSilenceAndStop_data()
    {
        QTest::addColumn<DeviceClock>("clock");
        QTest::addColumn<quint32>("stepOverSilence"); // device time, last record to next
        QTest::addColumn<quint32>("stepOverStop");
        QTest::newRow("counts samples") << DeviceClock::CountsSamples << 1u << 1u;
        // Free running: records 1010 to 1312 ms across the silence is 302, and 1313 to 1514 ms
        // across the stop is 201.
        QTest::newRow("free running") << DeviceClock::FreeRunning << 302u << 201u;
    }
    void clocksAcrossSilenceAndStop()
    {
        QFETCH(DeviceClock, clock);
        QFETCH(quint32, stepOverSilence);
        QFETCH(quint32, stepOverStop);
        Fixture fx(404, clock);
        fx.core.setWallClockOffsetMs(5000);
        fx.core.setWaveform(1, Waveform::sampleClock());
        QList<RecordFields> records = parseRecords(fx.stream(10)); // sampled at 1001..1010 ms
        // The first start found nothing sent yet.
        QCOMPARE(fx.core.recordIndexAtStart(), quint64(0));

        EmulatorFaults silent;
        silent.silent = true;
        fx.core.setFaults(silent);
        fx.advance(300);
        fx.core.setFaults({});
        fx.advance(3); // streams again from 1311 ms: records at 1312 and 1313 ms
        records += parseRecords(fx.output());
        fx.send("010000000000");
        fx.advance(200);
        fx.send("010000000001"); // at 1513 ms: the next record comes at 1514 ms
        // Twelve records were sent before the restart: ten, then two after the silence.
        QCOMPARE(fx.core.recordIndexAtStart(), quint64(12));
        fx.advance(1);
        records += parseRecords(fx.output());

        QCOMPARE(records.size(), 13);
        QCOMPARE(records[10].deviceTimeMs - records[9].deviceTimeMs, stepOverSilence);
        QCOMPARE(records[11].deviceTimeMs - records[10].deviceTimeMs, 1u);
        QCOMPARE(records[12].deviceTimeMs - records[11].deviceTimeMs, stepOverStop);
        // The sample clock adds the 5000 ms wall offset to each record's sampling time, e.g. 1001
        // ms gives 6001.
        const QList<float> sampled{6001, 6010, 6312, 6313, 6514};
        QCOMPARE((QList<float>{records[0].values[1], records[9].values[1], records[10].values[1],
                               records[11].values[1], records[12].values[1]}),
                 sampled);
        // Values wrap at kSampleClockModulus: 2 * modulus + 7 reads as 7.
        QCOMPARE(Waveform::sampleClockValue(2 * Waveform::kSampleClockModulus + 7), 7.0f);
    }

    void calibrationStepsChangeTheirEntry()
    {
        Fixture fx;
        fx.send("040000000003"); // rate code 3
        // Calibration steps outside the menu change nothing.
        fx.send("2a0400000201"); // gain, ch3, range 2: menu closed, ignored
        QCOMPARE(fx.core.calibration(), defaultCalibrationTable());
        fx.send("2e0000000001");
        QVERIFY(fx.core.inCalibrationMenu());
        fx.send("2a0400000201");
        fx.send("2a0100000000");
        fx.send("2a0800000002");
        CalibrationTable expected = defaultCalibrationTable();
        // The expected indices mirror the three frames at rate code 3. The first, ch3 with range
        // 2, lands at 252 + (2 * 7 + 3) * 4 + 2 = 322.
        expected[std::size_t(252 + (2 * 7 + 3) * 4 + 2)] = calibrationStepValue(1, 2);
        expected[std::size_t(0 + (0 * 7 + 3) * 4 + 0)] = calibrationStepValue(0, 0);
        expected[std::size_t(504 + 2 * 3)] = calibrationStepValue(2, 3);
        QCOMPARE(fx.core.calibration(), expected);
        QCOMPARE(fx.core.status().lastCalibrationOp, quint8(3));
        fx.send("2e0000000000");
        QVERIFY(!fx.core.inCalibrationMenu());
    }

    void statusReply_data()
    {
        QTest::addColumn<int>("firmwareId");
        QTest::addColumn<int>("length");
        // Firmware 403 replies with 34 bytes, 404 with 35.
        QTest::newRow("403") << 403 << 34;
        QTest::newRow("404") << 404 << 35;
    }
    void statusReply()
    {
        QFETCH(int, firmwareId);
        QFETCH(int, length);
        Fixture fx(firmwareId);
        fx.stream(3);
        fx.send("010000000000");
        fx.send("430000000055");
        const QByteArray reply = fx.output();
        QCOMPARE(reply.size(), length);
        QVERIFY(reply.startsWith(frame("aaaa43")));
        // Bytes 3 and 4 hold the firmware id, high byte first.
        QCOMPARE(quint8(reply[3]) * 256 + quint8(reply[4]), firmwareId);
        // stream(3) sent sequences 0, 1 and 2.
        QCOMPARE(quint8(reply[31]), quint8(2)); // the last sequence sent
        QVERIFY(reply.endsWith(frame("5555")));
    }

    // The jump to the boot loader ends the application: no stream, no replies; a restart
    // brings it back.
    void bootLoaderStopsTheApplication()
    {
        Fixture fx;
        fx.stream(3);
        fx.send("2f0000000055");
        QVERIFY(fx.core.inBootLoader());
        fx.advance(100);
        // Twelve bytes, i.e. two frames in one read.
        fx.send("010000000000000000000001"); // the host's close right after the jump
        fx.send("310000000000");
        fx.advance(100);
        // Neither the stream nor the configuration read may produce output in the boot loader.
        QCOMPARE(fx.output(), QByteArray());
        fx.core.restart(fx.now);
        QVERIFY(!fx.core.inBootLoader());
        fx.send("310000000000");
        QCOMPARE(fx.output().size(), kConfigurationBlockSize);
    }

    void flashStoreAndRestart()
    {
        Fixture fx;
        fx.send("050100000002");
        // 31 with last byte 02 stores the image to flash; the following 05 change touches only
        // RAM.
        fx.send("310000000002");
        fx.send("050100000004");
        QCOMPARE(fx.core.flashConfiguration().intSlot(0), 2);
        fx.stream(10);
        // Restart loads the flashed image and resets the stream, so sequence and device time start
        // again.
        fx.core.restart(fx.now);
        QCOMPARE(fx.core.configuration().intSlot(0), 2);
        QVERIFY(!fx.core.started());
        const auto records = parseRecords(fx.stream(2));
        QCOMPARE(records.value(0).sequence, quint16(0));
        QCOMPARE(records.value(0).deviceTimeMs, quint32(1));
    }

    // A partial frame left hanging (a lost byte) is dropped so that the next frame is read
    // aligned again; bytes arriving together are never split up.
    void partialFrameResync()
    {
        Fixture fx;
        fx.send("3400");
        // The wait goes one millisecond past the partial-frame timeout, so the two-byte fragment
        // is dropped before the full frame arrives.
        fx.now += (HostFrameParser::kPartialFrameTimeoutMs + 1) * kMs;
        fx.send("340000000000");
        QCOMPARE(fx.core.heartbeats(), quint64(1));
        QCOMPARE(fx.core.capture().value(0).name, QStringLiteral("DISCARDED"));
    }

    // A host that floods the line costs bounded memory and keeps being served.
    void hostFloodStaysBounded()
    {
        Fixture fx;
        // 4800 bytes of FF make 800 six-byte frames per read, and 250 reads make 200000 unknown
        // frames.
        const QByteArray junk(4800, char(0xFF)); // 800 unknown frames per read
        for (int i = 0; i < 250; ++i)
            fx.send(junk);
        QCOMPARE(fx.core.unknownFrames(), quint64(200000));
        QVERIFY(fx.core.capture().size() <= DeviceCore::kMaxCapture);
        QVERIFY(fx.core.eventLog().size() <= DeviceCore::kMaxEventLog);
        QCOMPARE(fx.core.capture().last().name, QStringLiteral("UNKNOWN"));
        // After the flood, a configuration read is still answered in full.
        fx.send("310000000000");
        QCOMPARE(fx.output().size(), kConfigurationBlockSize);
    }
};

QTEST_GUILESS_MAIN(TestDeviceCore)
#include "tst_device_core.moc"
