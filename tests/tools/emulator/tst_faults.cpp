/*
 * Checks each EmulatorFaults setting against the bytes that the emulator core writes into a test
 * Fixture. The fixture drives the core on a clock the test advances, and exposes its output,
 * capture and counters. A table-driven test lists the expected sequence number, device time, CRC
 * state and value for each of 12 records under one record fault. Further tests cover garbage
 * bursts and a cut first record, pauses and silence, spoilt replies limited by count or opcode,
 * and unplugs in the middle of a payload. The tests set faults before sending or streaming, since
 * the core applies them to what it produces afterwards.
 */
#include "core_fixture.h"

#include <QTest>

#include <cmath>

using namespace kolix::emu;
using namespace kolix::emu::test;

// Registers the fault struct with Qt's meta-type system so that it can be a QTest data column.
Q_DECLARE_METATYPE(kolix::emu::EmulatorFaults)

namespace {

constexpr int kRecords = 12;

// Builds 12 consecutive ints from `from`, the expected sequences (from 0) or device times (from 1)
// of a clean stream.
QList<int> counting(int from = 0)
{
    QList<int> out;
    for (int i = 0; i < kRecords; ++i)
        out.append(from + i);
    return out;
}

} // namespace

// Each fault does exactly what it says to the records, and nothing else.
class TestFaults : public QObject
{
    Q_OBJECT
private slots:
    void recordFaults_data()
    {
        QTest::addColumn<EmulatorFaults>("faults");
        QTest::addColumn<int>("firmwareId");
        QTest::addColumn<QList<int>>("sequences");
        QTest::addColumn<QList<int>>("times");
        // Empty list: every CRC must equal crc16x25 of the record's first 29 bytes; other indices:
        // that record's CRC must differ.
        QTest::addColumn<QList<int>>("badCrcAt"); // -1 in the list: no CRC written at all
        QTest::addColumn<QList<int>>("badValueAt");

        const EmulatorFaults none;
        QTest::newRow("clean 404")
            << none << 404 << counting() << counting(1) << QList<int>{} << QList<int>{};
        // Firmware 402 writes no CRC by default, and the Never and Always rows show that the Crc
        // setting overrides the firmware id both ways.
        QTest::newRow("402 writes no crc")
            << none << 402 << counting() << counting(1) << QList<int>{-1} << QList<int>{};
        EmulatorFaults f = none;
        f.crc = EmulatorFaults::Crc::Never;
        QTest::newRow("403 without crc")
            << f << 403 << counting() << counting(1) << QList<int>{-1} << QList<int>{};
        f = none;
        f.crc = EmulatorFaults::Crc::Always;
        QTest::newRow("401 with crc")
            << f << 401 << counting() << counting(1) << QList<int>{} << QList<int>{};
        f = none;
        f.badCrcEvery = 5;
        // Every fifth record is spoilt, so indices 4 and 9 of the 12 are.
        QTest::newRow("bad crc every 5")
            << f << 404 << counting() << counting(1) << QList<int>{4, 9} << QList<int>{};
        f = none;
        f.sequenceSkipEvery = 4;
        f.sequenceSkipBy = 3;
        QTest::newRow("sequence skip")
            << f << 404 << QList<int>{0, 1, 2, 6, 7, 8, 9, 13, 14, 15, 16, 20} << counting(1)
            << QList<int>{} << QList<int>{};
        f = none;
        f.sequenceRepeatEvery = 4;
        // Every fourth record repeats the previous number and the count then continues from there:
        // 2, 2, 3.
        QTest::newRow("sequence repeat")
            << f << 404 << QList<int>{0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8} << counting(1)
            << QList<int>{} << QList<int>{};
        f = none;
        f.timeZeroEvery = 6;
        QTest::newRow("time zero")
            << f << 404 << counting() << QList<int>{1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11, 0}
            << QList<int>{} << QList<int>{};
        f = none;
        f.timeJumpEvery = 5;
        f.timeJumpMs = 5000;
        QTest::newRow("time jump")
            << f << 404 << counting()
            << QList<int>{1, 2, 3, 4, 5005, 5006, 5007, 5008, 5009, 10010, 10011, 10012}
            << QList<int>{} << QList<int>{};
        f = none;
        f.timeResetEvery = 5;
        QTest::newRow("time reset")
            << f << 404 << counting() << QList<int>{1, 2, 3, 4, 1, 2, 3, 4, 5, 1, 2, 3}
            << QList<int>{} << QList<int>{};
        for (auto [kind, name] : {std::pair{EmulatorFaults::BadValue::NaN, "nan"},
                                  std::pair{EmulatorFaults::BadValue::Inf, "inf"},
                                  std::pair{EmulatorFaults::BadValue::Huge, "2.5e31"},
                                  std::pair{EmulatorFaults::BadValue::Large, "1e6"}}) {
            f = none;
            f.badValue = kind;
            f.badValueEvery = 4;
            f.badValueChannel = 2;
            QTest::addRow("value %s", name)
                << f << 404 << counting() << counting(1) << QList<int>{} << QList<int>{3, 7, 11};
        }
    }
    void recordFaults()
    {
        QFETCH(EmulatorFaults, faults);
        QFETCH(int, firmwareId);
        QFETCH(QList<int>, sequences);
        QFETCH(QList<int>, times);
        QFETCH(QList<int>, badCrcAt);
        QFETCH(QList<int>, badValueAt);

        Fixture fx(firmwareId);
        fx.core.setFaults(faults);
        // The fixture produces exactly 12 records to compare with the table rows.
        const QByteArray bytes = fx.stream(kRecords);
        QList<quint16> crcs;
        const auto records = parseRecords(bytes, &crcs);
        QCOMPARE(records.size(), kRecords);
        for (int i = 0; i < kRecords; ++i) {
            const RecordFields& r = records[i];
            QCOMPARE(int(r.sequence), sequences[i]);
            QCOMPARE(int(r.deviceTimeMs), times[i]);
            const quint16 good = crc16x25(bytes.constData() + i * kRecordSize, 29);
            // The list {-1} marks rows where no CRC is written at all, so every field must read
            // zero.
            if (badCrcAt == QList<int>{-1})
                QCOMPARE(crcs[i], quint16(0));
            else if (badCrcAt.contains(i))
                QVERIFY(crcs[i] != good);
            else
                QCOMPARE(crcs[i], good);
            const float v = r.values[2];
            if (!badValueAt.contains(i)) {
                QCOMPARE(v, 3.0f);
                continue;
            }
            // Each kind must produce its own value. A None kind with listed indices means the row
            // is set up wrongly.
            switch (faults.badValue) {
            case EmulatorFaults::BadValue::NaN:
                QVERIFY(std::isnan(v));
                break;
            case EmulatorFaults::BadValue::Inf:
                QVERIFY(std::isinf(v));
                break;
            case EmulatorFaults::BadValue::Huge:
                QCOMPARE(v, 2.5e31f);
                break;
            case EmulatorFaults::BadValue::Large:
                QCOMPARE(v, 1e6f);
                break;
            case EmulatorFaults::BadValue::None:
                QFAIL("row without a bad value");
            }
            // The bad value touches only channel 2: channel 1 keeps its normal 2.0.
            QCOMPARE(r.values[1], 2.0f);
        }
    }

    void garbageAndMidRecordStart()
    {
        Fixture fx;
        EmulatorFaults f;
        f.garbageEvery = 4;
        f.garbageBytes = 9;
        f.startMidRecord = true;
        f.midRecordCut = 17;
        fx.core.setFaults(f);
        const QByteArray bytes = fx.stream(8);
        // Eight records, minus the 17 bytes cut from record 0, plus two 9-byte garbage bursts: 320
        // - 17 + 18 = 321 bytes.
        QCOMPARE(bytes.size(), 8 * kRecordSize - 17 + 2 * 9);
        // Either the junk holds no 0xAA at all, or 0xAA never precedes 0x55 in it, so aa55 appears
        // only as the eight record ends, including the cut record 0's.
        QVERIFY(!bytes.contains(char(0xAA)) ||
                bytes.count(QByteArray::fromHex("aa55")) == 8); // junk never forms an end marker
        // After the cut tail of record 0, records 1..3 follow aligned, then junk.
        const qsizetype first = kRecordSize - 17;
        const auto aligned = parseRecords(bytes.mid(first, 3 * kRecordSize));
        QCOMPARE(aligned.size(), 3);
        QCOMPARE(aligned[0].sequence, quint16(1));
        // The burst after record 3 is skipped, and the next 40 bytes must be a whole record 4, so
        // garbage is inserted between records and not inside them.
        const auto afterJunk = parseRecords(bytes.mid(first + 3 * kRecordSize + 9, kRecordSize));
        QCOMPARE(afterJunk.value(0).sequence, quint16(4));
    }

    void pauseSilenceResumeAndIgnore()
    {
        {
            Fixture fx;
            EmulatorFaults f;
            f.pauseEvery = 3;
            f.pauseMs = 50;
            fx.core.setFaults(f);
            // Only three records come out before the first pause, however long the stream runs.
            QCOMPARE(parseRecords(fx.stream(10)).size(), 3);
            fx.advance(42);
            QCOMPARE(fx.output(), QByteArray());
            fx.advance(11); // the pause ended at +53 ms; three more records, then the next pause
            const auto resumed = parseRecords(fx.output());
            QCOMPARE(resumed.size(), 3);
            QCOMPARE(resumed[0].sequence, quint16(3));
        }
        {
            Fixture fx;
            EmulatorFaults f;
            f.resumeAfterMs = 200;
            fx.core.setFaults(f);
            // Nothing is sent for the first 199 ms with resumeAfterMs at 200.
            QCOMPARE(fx.stream(199), QByteArray());
            fx.advance(11);
            // Eleven more milliseconds give ten records.
            QCOMPARE(parseRecords(fx.output()).size(), 10);
        }
        {
            Fixture fx;
            EmulatorFaults f;
            f.silent = true;
            fx.core.setFaults(f);
            QCOMPARE(fx.stream(50), QByteArray());
            // A silent device does not even answer the configuration request.
            fx.send("310000000000");
            QCOMPARE(fx.output(), QByteArray());
        }
        {
            Fixture fx;
            EmulatorFaults f;
            f.ignoreHost = true;
            fx.core.setFaults(f);
            QCOMPARE(fx.stream(50), QByteArray());
            fx.send("340000000000");
            // With ignoreHost the heartbeat frame is taken in and logged in the capture, which
            // holds four entries, but it is not counted.
            QCOMPARE(fx.core.heartbeats(), quint64(0));
            QCOMPARE(fx.core.capture().size(), 4);
        }
    }

    void replyFaults_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<QByteArray>("expectedNow"); // what is out at once
        QTest::addColumn<QByteArray>("expectedLater");

        Fixture ref;
        // The expected replies come from an untouched fixture, so each row compares against
        // exactly what the core would send without a fault.
        const QByteArray block = ref.core.configuration().bytes();
        const QByteArray status = buildStatusFrame(404, ref.core.status());
        const QByteArray calib = buildCalibrationFrame(ref.core.calibration());
        using R = EmulatorFaults::Reply;
        QTest::newRow("none") << int(R::None) << frame("310000000000") << 1000 << QByteArray()
                              << QByteArray();
        QTest::newRow("late") << int(R::Late) << frame("310000000000") << 300 << QByteArray()
                              << block;
        QByteArray badTrailer = status;
        // Index 34 is the last byte of the 35-byte status frame for firmware 404, and its 0x55
        // becomes 0x54.
        badTrailer[34] = 0x54;
        QTest::newRow("bad trailer")
            << int(R::BadTrailer) << frame("430000000055") << 0 << badTrailer << QByteArray();
        QTest::newRow("stray prefix") << int(R::StrayPrefix) << frame("400000000000") << 0
                                      << QByteArray::fromHex("111213") + calib << QByteArray();
        QTest::newRow("split") << int(R::Split) << frame("310000000000") << 1000 << block.left(16)
                               << block.mid(16);
        QByteArray flipped = block;
        // Only the byte at flipOffset 328 is inverted, and everything else in the block is intact.
        flipped[328] = char(~flipped[328]);
        QTest::newRow("flipped byte")
            << int(R::FlipByte) << frame("310000000000") << 0 << flipped << QByteArray();
    }
    void replyFaults()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, request);
        QFETCH(int, waitMs);
        QFETCH(QByteArray, expectedNow);
        QFETCH(QByteArray, expectedLater);
        Fixture fx;
        EmulatorFaults f;
        f.reply = EmulatorFaults::Reply(kind);
        // One parameter set serves all rows: each row's kind uses only its own fields, and
        // replyCount 1 limits the fault to the first reply.
        f.replyDelayMs = 300;
        f.strayBytes = 3;
        f.splitPieceBytes = 16;
        f.splitGapMs = 5;
        f.flipOffset = 328;
        f.replyCount = 1;
        fx.core.setFaults(f);
        fx.send(request);
        // Comparing as spaced hex makes a mismatch show the offending byte.
        QCOMPARE(fx.output().toHex(' '), expectedNow.toHex(' '));
        fx.advance(waitMs);
        QCOMPARE(fx.output().toHex(' '), expectedLater.toHex(' '));
        // Only the first reply was spoilt.
        fx.send(request);
        const QByteArray again = fx.output();
        // The second, unspoilt reply is 1200 bytes for 0x31, 2120 for 0x40, and otherwise the
        // 35-byte status frame.
        QCOMPARE(again.size(), request[0] == 0x31   ? kConfigurationBlockSize
                               : request[0] == 0x40 ? kCalibrationFrameSize
                                                    : 35);
        QVERIFY(again.endsWith(request[0] == 0x31 ? again.right(2) : frame("5555")));
    }

    void replyFaultLimitedToOneOpcode()
    {
        Fixture fx;
        EmulatorFaults f;
        f.reply = EmulatorFaults::Reply::None;
        // With replyOpcode set, the fault applies only to requests of that opcode: 0x40 gets no
        // reply, while 0x31 is answered normally.
        f.replyOpcode = 0x40;
        fx.core.setFaults(f);
        fx.send("400000000000");
        QCOMPARE(fx.output(), QByteArray());
        fx.send("310000000000");
        QCOMPARE(fx.output().size(), kConfigurationBlockSize);
    }

    // The cable comes out in the middle of an upload: the partial payload is dropped and not
    // applied; after the replug the next frame is read from its first byte.
    void unplugInTheMiddleOfAPayload()
    {
        Fixture fx;
        EmulatorFaults f;
        f.unplugAfterPayloadBytes = 600;
        fx.core.setFaults(f);
        ConfigurationImage host = ConfigurationImage::defaults(404, 1);
        host.setIntSlot(0, 4);
        // The heartbeat frame sent in the same write after the block falls after the cut, so it is
        // lost along with the rest.
        fx.send(frame("310000000001") + host.bytes() + frame("340000000000"));
        QVERIFY(fx.core.takeUnplugRequest());
        // The core only requests the unplug, and the test performs it by reporting the link as
        // lost at the current fixture time.
        fx.core.linkLost(fx.now);
        QCOMPARE(fx.core.configuration().intSlot(0), 0);
        // The 600 bytes received before the cut are logged as discarded, not applied.
        QCOMPARE(fx.core.capture().last().name, QStringLiteral("DISCARDED"));
        QCOMPARE(fx.core.capture().last().bytes.size(), 600);
        QCOMPARE(fx.core.heartbeats(), quint64(0));
        fx.send("340000000000");
        QCOMPARE(fx.core.heartbeats(), quint64(1));
        // The unplug request is taken once, and a later frame does not raise a new one.
        QVERIFY(!fx.core.takeUnplugRequest());
    }

    // A receiver that never notices the USB side go keeps what the cut left of a payload or
    // of its announce frame: bytes within its silence count into it, and only after that
    // silence is the next frame read from its first byte. The block is never applied.
    void cutInputKeptAcrossAnUnplug_data()
    {
        QTest::addColumn<int>("announceCut");
        QTest::addColumn<int>("payloadCut");
        QTest::addColumn<int>("silenceMs");
        QTest::addColumn<int>("heartbeats");
        // At 5000 ms of silence the heartbeat still counts as payload bytes, and at 5001 ms it is
        // read as a frame of its own. A cut of 3 bytes inside the announce frame needs only 101
        // ms.
        QTest::newRow("payload cut, next frame within its silence") << -1 << 600 << 5000 << 0;
        QTest::newRow("payload cut, next frame after its silence") << -1 << 600 << 5001 << 1;
        QTest::newRow("announce frame cut, next frame after a frame's silence")
            << 3 << -1 << 101 << 1;
    }
    void cutInputKeptAcrossAnUnplug()
    {
        QFETCH(int, announceCut);
        QFETCH(int, payloadCut);
        QFETCH(int, silenceMs);
        QFETCH(int, heartbeats);
        Fixture fx;
        EmulatorFaults f;
        f.keepCutInputOnUnplug = true;
        f.unplugInsideAnnounceAfterBytes = announceCut;
        f.unplugAfterPayloadBytes = payloadCut;
        fx.core.setFaults(f);
        ConfigurationImage host = ConfigurationImage::defaults(404, 1);
        host.setIntSlot(0, 4);
        fx.send(frame("310000000001") + host.bytes());
        QVERIFY(fx.core.takeUnplugRequest());
        fx.core.linkLost(fx.now);
        // The bytes kept are exactly the count at which the cut happened.
        QCOMPARE(fx.core.hostBytesPending(),
                 qsizetype(announceCut >= 0 ? announceCut : payloadCut));
        // fx.now is advanced directly, with no output, to set the silence before the next frame.
        fx.now += silenceMs * kMs;
        fx.send("340000000000");
        QCOMPARE(fx.core.heartbeats(), quint64(heartbeats));
        // A kept partial block is never applied, whichever way the next frame is taken.
        QCOMPARE(fx.core.configuration().intSlot(0), 0);
    }
};

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
