/*
 * Drives a started DeviceEmulator from the host side through its port path, using the test
 * HostPort helper for opening, frame sending and timed reads, and checks what a real host would
 * see. Each test builds its own emulator, starts it, opens the port and sends hex frames in a
 * fixed order before reading. The tests cover the configuration download, the start frames and the
 * record timing at each rate, stopping, and unplug and replug. They also cover the loss of bytes
 * while no host holds the port, flash that outlasts the emulator object, and fast mode. Emulator
 * state such as mode, rate code, plug state and event log is checked next to the bytes on the
 * wire.
 */
#include "host_port.h"
#include "tools/emulator/device_emulator.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kolix::emu;
using namespace kolix::emu::test;

// The emulator seen through a real QSerialPort on its pty.
class TestEmulatorLink : public QObject
{
    Q_OBJECT
private slots:
    void downloadConnectGetsConfigurationBlock()
    {
        EmulatorOptions options;
        // Uncommon ids are chosen so that slots 82 and 78 of the downloaded block can be traced
        // back to these options.
        options.firmwareId = 403;
        options.deviceId = 9911;
        DeviceEmulator emu(options);
        QVERIFY2(emu.start(), qPrintable(emu.errorString()));
        // The port path is a symbolic link, as the unplug tests rely on, not the pty itself.
        QVERIFY(QFileInfo(emu.portPath()).isSymLink());

        HostPort host;
        QVERIFY(host.open(emu.portPath()));
        // The whole block must arrive in one download: 1200 bytes, per the wire constants test.
        const QByteArray block = host.downloadConfiguration();
        QCOMPARE(block.size(), kConfigurationBlockSize);
        const ConfigurationImage image = ConfigurationImage::fromBytes(block);
        QCOMPARE(image.intSlot(82), 403);
        QCOMPARE(image.intSlot(78), 9911);
        // Exactly the block: nothing follows it.
        QVERIFY(host.readExactly(1, 200).isEmpty());
        // After the download the emulator is in Settings mode, and its log holds a frame starting
        // 0x31, the request whose reply is the configuration block.
        QCOMPARE(emu.mode(), DeviceMode::Settings);
        QVERIFY(emu.waitForFrame(QByteArray::fromHex("31"), kWaitMs) >= 0);
    }

    // After the start frames the device streams valid records at the chosen rate: device time
    // advances by the period, sequence by one, CRC as the firmware id says; and never faster
    // than real time.
    void streamsAtEachRate_data()
    {
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<int>("firmwareId");
        // Odd codes run on firmware 402, which writes no CRC, and even codes run on 404, which
        // does, so both record formats are covered across the seven rates.
        for (int code = 0; code < 7; ++code)
            QTest::addRow("code %d", code) << code << (code % 2 ? 402 : 404);
    }
    void streamsAtEachRate()
    {
        QFETCH(int, rateCode);
        QFETCH(int, firmwareId);
        const int hz = rateHzForCode(rateCode);
        // Reads about a fifth of a second of records, kept within 3..100. For example, code 0 at
        // 1000 Hz gives 200, capped to 100, and code 6 at 4 Hz gives 0, raised to 3.
        const int records = qBound(3, hz / 5, 100);

        EmulatorOptions options;
        options.firmwareId = firmwareId;
        DeviceEmulator emu(options);
        QVERIFY(emu.start());
        HostPort host;
        QVERIFY(host.open(emu.portPath()));
        host.send("010000000000");
        host.send("000000000000");
        // The rate frame is five fixed bytes with the rate code appended as the sixth, so one
        // template serves every row.
        QByteArray rate = QByteArray::fromHex("0400000000");
        rate.append(char(rateCode));
        host.sendBytes(rate);
        host.send("000000000001");
        // The clock starts before the last start frame, so the elapsed time covers only the
        // streaming that frame releases.
        QElapsedTimer clock;
        clock.start();
        host.send("010000000001");

        const QByteArray stream = host.readExactly(qsizetype(records) * kRecordSize);
        const qint64 elapsedMs = clock.elapsed();
        QCOMPARE(stream.size(), qsizetype(records) * kRecordSize);
        QCOMPARE(emu.rateCode(), rateCode);
        RecordFields previous;
        for (int i = 0; i < records; ++i) {
            const QByteArray record = stream.mid(qsizetype(i) * kRecordSize, kRecordSize);
            RecordFields f;
            quint16 crc = 0;
            QVERIFY2(readRecord(record, &f, &crc), qPrintable(QString::number(i)));
            // CRC is over the first 29 bytes only for firmware above 402, and the field reads as
            // zero otherwise.
            QCOMPARE(crc, firmwareId > 402 ? crc16x25(record.constData(), 29) : quint16(0));
            QVERIFY(f.deviceTimeMs != 0);
            QCOMPARE(f.values[2], 3.0f);
            if (i > 0) {
                QCOMPARE(f.sequence, quint16(previous.sequence + 1));
                // Device time steps by the integer period. At 4 Hz that is 250 ms; at 1000 Hz it
                // is 1 ms.
                QCOMPARE(f.deviceTimeMs, previous.deviceTimeMs + quint32(1000 / hz));
            }
            previous = f;
        }
        // Pacing lower bound with 10% slack. For example, 3 records at 4 Hz need at least 2 * 250
        // * 9 / 10 = 450 ms, and 100 at 1000 Hz need 89 ms.
        QVERIFY2(elapsedMs >= qint64(records - 1) * 1000 / hz * 9 / 10,
                 qPrintable(QStringLiteral("%1 records in %2 ms").arg(records).arg(elapsedMs)));
    }

    void stopEndsTheStream()
    {
        DeviceEmulator emu;
        QVERIFY(emu.start());
        HostPort host;
        QVERIFY(host.open(emu.portPath()));
        host.send("040000000000"); // 1000 Hz
        host.send("000000000001");
        host.send("010000000001");
        // Ten full records prove the stream is running before it is stopped.
        QCOMPARE(host.readExactly(kRecordSize * 10).size(), kRecordSize * 10);
        host.send("010000000000");
        QTRY_VERIFY_WITH_TIMEOUT(!emu.isStarted(), kWaitMs);
        // Records already in flight when the stop frame lands are discarded, so only bytes sent
        // after the stop could show up in the 300 ms check.
        host.drain();
        QVERIFY(host.readExactly(1, 300).isEmpty());
    }

    // Unplug removes the symlink and the host's port fails; replug brings the device back at
    // the same path on a new pty, powered up afresh.
    void unplugAndReplug()
    {
        DeviceEmulator emu;
        QVERIFY(emu.start());
        const QString link = emu.portPath();
        const QString firstPty = emu.ptyPath();
        HostPort host;
        QVERIFY(host.open(link));
        host.send("000000000001");
        host.send("010000000001");
        QVERIFY(!host.readExactly(kRecordSize).isEmpty());
        // The emulator must have seen the host before the unplug, or the later checks would not
        // test losing a connected host.
        QTRY_VERIFY_WITH_TIMEOUT(emu.isHostConnected(), kWaitMs);

        // The spy is attached before the unplug so that the error emitted by the port is not
        // missed.
        QSignalSpy errors(&host.port(), &QSerialPort::errorOccurred);
        emu.unplug();
        QVERIFY(!QFileInfo::exists(link));
        QVERIFY(!emu.isPlugged());
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Waiting briefly for reads lets the port notice that the pty is gone and emit its
                // error. The loop accepts either a resource or a read error.
                host.port().waitForReadyRead(10);
                for (const auto& args : errors) {
                    const auto e = args.at(0).value<QSerialPort::SerialPortError>();
                    if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError)
                        return true;
                }
                return false;
            }(),
            kWaitMs);
        host.close();

        QVERIFY(emu.replug());
        QVERIFY(QFileInfo(link).isSymLink());
        // Passes when the pty changed, or when the link at least points to the current pty.
        QVERIFY(emu.ptyPath() != firstPty || QFileInfo(link).symLinkTarget() == emu.ptyPath());
        // A replug is a fresh power-up: streaming must be started again, while the configuration
        // download still works.
        QVERIFY(!emu.isStarted());
        HostPort again;
        QVERIFY(again.open(link));
        QCOMPARE(again.downloadConfiguration().size(), kConfigurationBlockSize);
    }

    // Bytes written while no host holds the port are lost, as on a real line.
    void nothingWaitsForTheNextOpener()
    {
        DeviceEmulator emu;
        QVERIFY(emu.start());
        HostPort host;
        QVERIFY(host.open(emu.portPath()));
        host.send("000000000001");
        host.send("010000000001");
        QVERIFY(!host.readExactly(kRecordSize).isEmpty());
        host.close();
        QTRY_VERIFY_WITH_TIMEOUT(!emu.isHostConnected(), kWaitMs);
        // Records sent from here on go out with no host on the line.
        const quint64 before = emu.recordsSent();
        // Four more records are produced while the port is closed.
        QVERIFY(emu.waitForRecords(before + 4, kWaitMs));
        // The silent fault stops any new output, so anything the second opener reads could only be
        // those buffered records, and none must appear.
        emu.setFaults([] {
            EmulatorFaults f;
            f.silent = true;
            return f;
        }());
        HostPort second;
        QVERIFY(second.open(emu.portPath()));
        QVERIFY(second.readExactly(1, 300).isEmpty());
    }

    // What the host stored in flash is still there when the emulator itself is started again
    // with the same flash file; the identity comes from the new emulator's options.
    void flashSurvivesAnEmulatorRestart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        EmulatorOptions options;
        options.flashFile = dir.filePath(QStringLiteral("flash.bin"));
        // The block uploaded to flash carries firmware 404. Slot 0 set to 2 and text 0 are what
        // must survive.
        ConfigurationImage block = ConfigurationImage::defaults(404, 1);
        block.setIntSlot(0, 2);
        block.setText(0, QStringLiteral("Kuvvet"));
        CalibrationTable table = defaultCalibrationTable();
        // One changed entry makes the stored table differ from the default.
        table[100] = -0.75f;
        {
            DeviceEmulator emu(options);
            QVERIFY(emu.start());
            HostPort host;
            QVERIFY(host.open(emu.portPath()));
            host.send("010000000000");
            host.send("000000000000");
            host.sendBytes(QByteArray::fromHex("310000000001") + block.bytes());
            host.send("310000000002");
            host.sendBytes(QByteArray::fromHex("4100000000a5") +
                           buildCalibrationUploadPayload(table));
            host.send("4200000000a5");
            // The wait is on the emulator's log line, since only after the store does the flash
            // file hold the table.
            QTRY_VERIFY_WITH_TIMEOUT(
                emu.eventLog().contains(QStringLiteral("calibration stored in flash")), kWaitMs);
            // RAM changes after the store are not kept.
            host.send("050100000004");
            // The RAM value has really changed to 4 before the emulator is destroyed, so the later
            // check for 2 proves that only flash was reloaded.
            QTRY_COMPARE_WITH_TIMEOUT(emu.configuration().intSlot(0), 4, kWaitMs);
        }
        // The restarted emulator uses firmware 403, so slot 82 shows that identity comes from
        // options and not from the stored block.
        options.firmwareId = 403;
        DeviceEmulator again(options);
        // The configuration is read from the flash file when the object is built, without start().
        QCOMPARE(again.configuration().intSlot(0), 2);
        QCOMPARE(again.configuration().text(0), QStringLiteral("Kuvvet"));
        QCOMPARE(again.configuration().intSlot(82), 403);
        QCOMPARE(again.calibration(), table);
        // Both the working table and the flash copy come back equal to the uploaded table.
        QCOMPARE(again.flashCalibration(), table);
    }

    // The cable comes out while the host is still sending a configuration block: the device
    // keeps its old settings, and after the replug it reads frames from their first byte.
    void unplugInTheMiddleOfAnUpload()
    {
        DeviceEmulator emu;
        QVERIFY(emu.start());
        EmulatorFaults faults;
        // The emulator unplugs itself 600 bytes into the payload, halfway through the 1200-byte
        // block.
        faults.unplugAfterPayloadBytes = 600;
        emu.setFaults(faults);
        HostPort host;
        QVERIFY(host.open(emu.portPath()));
        ConfigurationImage block = ConfigurationImage::defaults(404, 1);
        block.setIntSlot(0, 3);
        host.sendBytes(QByteArray::fromHex("310000000001") + block.bytes());
        // The unplug happens inside the emulator, so the test polls for it instead of causing it.
        QTRY_VERIFY_WITH_TIMEOUT(!emu.isPlugged(), kWaitMs);
        QVERIFY(!QFileInfo::exists(emu.portPath()));
        host.close();

        QVERIFY(emu.replug(true));
        // Slot 0 keeps its default 0, not the 3 being uploaded, so the partial block was never
        // applied.
        QCOMPARE(emu.configuration().intSlot(0), 0);
        HostPort again;
        QVERIFY(again.open(emu.portPath()));
        const QByteArray readBack = again.downloadConfiguration();
        QCOMPARE(ConfigurationImage::fromBytes(readBack).intSlot(0), 0);
        QCOMPARE(readBack.size(), kConfigurationBlockSize);
    }

    // Fast mode ignores the rate's pacing: at 4 Hz, 2000 records would take over eight minutes
    // in real time. They still count up in sequence and device time.
    void fastModeStreamsAsFastAsThePtyTakes()
    {
        EmulatorOptions options;
        options.fastMode = true;
        DeviceEmulator emu(options);
        QVERIFY(emu.start());
        HostPort host;
        QVERIFY(host.open(emu.portPath()));
        // Rate code 6 is 4 Hz in the rate table, which the period of 250 ms below relies on.
        host.send("040000000006");
        host.send("000000000001");
        host.send("010000000001");
        const int records = 2000;
        const QByteArray stream = host.readExactly(qsizetype(records) * kRecordSize);
        QCOMPARE(stream.size(), qsizetype(records) * kRecordSize);
        RecordFields first;
        RecordFields last;
        QVERIFY(readRecord(stream.left(kRecordSize), &first));
        QVERIFY(readRecord(stream.right(kRecordSize), &last));
        // The quint16 cast keeps the sequence difference correct even if the counter wrapped
        // inside the 2000 records.
        QCOMPARE(quint16(last.sequence - first.sequence), quint16(records - 1));
        // 1999 periods of 250 ms give 499750 ms of device time, even though the read took far
        // less.
        QCOMPARE(last.deviceTimeMs - first.deviceTimeMs, quint32((records - 1) * 250));
    }
};

QTEST_GUILESS_MAIN(TestEmulatorLink)
#include "tst_emulator_link.moc"
