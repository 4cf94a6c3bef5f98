#include "link/link_log.h"
#include "link/link_timing.h"
#include "link/serial_port.h"
#include "link/serial_reader.h"
#include "platform/timescale.h"
#include "protocol/calibration_block.h"
#include "protocol/device_command.h"
#include "support/pty_pair.h"
#include "tools/emulator/device_emulator.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>

using kolix::emu::CapturedFrame;
using kolix::emu::DeviceEmulator;
using kolix::emu::EmulatorOptions;
using kolix::platform::setTimeScale;
using linktest::LogTail;

namespace {

constexpr int kWaitMs = 20000;

QString linkLog()
{
    return kolix::link::linkLogPath(kolix::link::kSerialPortLogName);
}
QString commandLog()
{
    return kolix::link::linkLogPath(kolix::link::kCommandLogName);
}

// Index of the first captured frame equal to `bytes` from `from` on, or -1.
qsizetype indexOf(const QList<CapturedFrame>& frames, const QByteArray& bytes, qsizetype from = 0)
{
    for (qsizetype i = from; i < frames.size(); ++i) {
        if (frames.at(i).bytes == bytes)
            return i;
    }
    return -1;
}

qsizetype lastIndexOf(const QList<CapturedFrame>& frames, const QByteArray& bytes)
{
    for (qsizetype i = frames.size() - 1; i >= 0; --i) {
        if (frames.at(i).bytes == bytes)
            return i;
    }
    return -1;
}

int countOf(const QList<CapturedFrame>& frames, const QByteArray& bytes)
{
    int n = 0;
    for (const CapturedFrame& f : frames)
        n += f.bytes == bytes ? 1 : 0;
    return n;
}

// Whether `owner` runs a repeating timer with the given period.
bool runsRepeatingTimer(const QObject& owner, int periodMs)
{
    const auto timers = owner.findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    return std::any_of(timers.begin(), timers.end(), [periodMs](const QTimer* t) {
        return t->isActive() && !t->isSingleShot() && t->interval() == periodMs;
    });
}

// Milliseconds from `since` to the emulator's capture of a frame, on the same steady clock.
qint64 msUntilCaptured(const CapturedFrame& frame, std::chrono::steady_clock::time_point since)
{
    const qint64 sinceNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(since.time_since_epoch()).count();
    return (frame.monotonicNs - sinceNs) / 1'000'000;
}

// An emulator on a pty and a link opened on it, as the controller would do it.
struct Rig
{
    explicit Rig(int firmwareId = 404)
    {
        EmulatorOptions options;
        options.firmwareId = firmwareId;
        emu = std::make_unique<DeviceEmulator>(options);
        ok = emu->start();
        // The pty never shows up in the system's port list; the override makes it count.
        qputenv("KOLIX_PORT", emu->portPath().toLocal8Bit());
        link = std::make_unique<serial_port>();
        link->set_serial_port(QStringLiteral("921600"), emu->portPath());
    }
    ~Rig()
    {
        link.reset();
        emu->stop();
        qunsetenv("KOLIX_PORT");
    }

    bool open()
    {
        QSignalSpy state(link.get(), &serial_port::serial_port_state);
        link->open_serial();
        return state.wait(kWaitMs) && state.last().at(0).toBool();
    }

    // Starts the stream at a rate the way the controller's start sequence does.
    void startStream(int hz)
    {
        link->set_add_queue(false);
        link->set_frequency(ushort(hz));
        link->write_serial(
            kolix::protocol::DeviceCommand::rate(kolix::protocol::rateCodeForFrequency(hz)));
        link->write_serial(serial_port::CMD_NORMAL);
        link->write_serial(serial_port::CMD_START);
        link->set_add_queue(true);
    }

    std::unique_ptr<DeviceEmulator> emu;
    std::unique_ptr<serial_port> link;
    bool ok = false;
};

quint16 seqOf(const QByteArray& chunk, qsizetype record)
{
    return quint16(uchar(chunk[record * 40 + 27]) | uchar(chunk[record * 40 + 28]) << 8);
}

} // namespace

class TestSerialPort : public QObject
{
    Q_OBJECT
private slots:
    void init() { setTimeScale(1.0); }
    void cleanup() { setTimeScale(1.0); }

    void openWithoutConfigurationFails();
    void timersRunAtTheirPeriods_data();
    void timersRunAtTheirPeriods();
    void queuePacesSixBytesPerTick();
    void pumpRestsWhileTheQueueIsEmpty();
    void payloadsStayWholeAndDirectSendsOvertake();
    void startedPayloadLeavesWhole_data();
    void startedPayloadLeavesWhole();
    void markedWritesAreDeliveredOrLost();
    void heartbeatAndItsPause();
    void closeStopsTheDeviceFirst();
    void recordsFlowAtEveryRate_data();
    void recordsFlowAtEveryRate();
    void replyTriggersAndTheStatusDumpGuard();
    void flushWaitsForAQuietLine();
    void firmwareIdSwitchesTheCrcGate();
    void silentDeviceClimbsTheLadderToGiveUp();
    void unpluggedPortIsReopenedAfterReplug();
    void unpluggedPortInCalibrationModeIsReported();
    void neverReplugedPortGivesUp();
};

void TestSerialPort::openWithoutConfigurationFails()
{
    serial_port link;
    QSignalSpy state(&link, &serial_port::serial_port_state);
    LogTail log(linkLog());
    link.set_serial_port(QStringLiteral("abc"), QStringLiteral("/dev/null"));
    link.open_serial();
    QCOMPARE(state.size(), 1);
    QCOMPARE(state.at(0).at(0).toBool(), false);
    QVERIFY(!link.isConnectEnabled());
    QVERIFY(log.contains(QStringLiteral("ERROR: serial_port::open_serial - Port not configured!")));
}

void TestSerialPort::timersRunAtTheirPeriods_data()
{
    QTest::addColumn<int>("periodMs");
    QTest::newRow("wake-up heartbeat") << 5000;
    QTest::newRow("data-flow watchdog") << 1000;
    QTest::newRow("CPU and memory line") << 10000;
}

// The link's periodic work runs from construction on, before any port is opened. The command
// pump beats only while frames wait: its pace is checked at its beats in the tests below.
void TestSerialPort::timersRunAtTheirPeriods()
{
    QFETCH(int, periodMs);
    serial_port link;
    QVERIFY(runsRepeatingTimer(link, periodMs));
}

void TestSerialPort::queuePacesSixBytesPerTick()
{
    Rig rig;
    QVERIFY(rig.ok);
    serial_port& link = *rig.link;

    // Bytes queued before an open are discarded by it.
    link.write_serial(QByteArray(18, '\x34'));
    LogTail log(linkLog());
    QVERIFY(rig.open());
    QVERIFY(log.contains(
        QStringLiteral("SP BUFFER_CLEAR: Clearing 18 bytes from command buffer before open")));
    QCOMPARE(link.pendingTxBytes(), 0);

    // Ticks driven by hand: no event loop runs between them, so the real timer cannot interfere.
    rig.emu->clearCapture();
    link.write_serial(QByteArray::fromHex("340000000000") +
                      QByteArray::fromHex("3400000000000102"));
    QCOMPARE(link.pendingTxBytes(), 14);
    link.timeout();
    QCOMPARE(link.pendingTxBytes(), 8);
    link.timeout();
    QCOMPARE(link.pendingTxBytes(), 2);
    link.timeout();
    QCOMPARE(link.pendingTxBytes(), 2); // a partial frame never leaves
    QVERIFY(rig.emu->waitForFrame(QByteArray(1, '\x34'), kWaitMs) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(rig.emu->heartbeatCount() >= 2, kWaitMs);
    link.reset_buffer();
    QCOMPARE(link.pendingTxBytes(), 0);
}

// The pump beats only while frames wait: frames queued while it rests still leave one per
// beat, and it rests again once they are out. Seen at the pump itself: a beat may come late on a
// busy machine (and the timer, keeping its beat, the next one sooner), and the threads that write
// and read the pty may be later still, so no gap between frames on the wire says how the pump
// beat. What load cannot change is what each beat sent and the period the timer ran at.
void TestSerialPort::pumpRestsWhileTheQueueIsEmpty()
{
    Rig rig;
    QVERIFY(rig.ok);
    serial_port& link = *rig.link;
    QVERIFY(rig.open());
    link.setHeartbeatPaused(true); // only these frames wait
    QTRY_VERIFY_WITH_TIMEOUT(!link.isPumpRunning(), kWaitMs);
    rig.emu->clearCapture();
    const int period = kolix::platform::scaledMs(kolix::link::timing::kPumpIntervalMs);
    // Frames queued within a beat make the restarted pump's first beat the shorter one.
    QTest::qWait(period / 2);

    // The pump is the link's timer that the frames start.
    QList<QTimer*> resting;
    for (QTimer* timer : link.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (!timer->isActive())
            resting << timer;
    }
    constexpr int kFrames = 5;
    for (int i = 0; i < kFrames; ++i)
        link.write_serial(serial_port::CMD_WAKE);
    QVERIFY(link.isPumpRunning());
    QTimer* pump = nullptr;
    for (QTimer* timer : resting) {
        if (timer->isActive()) {
            QVERIFY(!pump);
            pump = timer;
        }
    }
    QVERIFY(pump);
    // Connected after the link's own slot: each entry is what a beat left behind.
    QList<int> leftAfterBeat;
    QList<int> periodAfterBeat; // -1: the pump rests
    QObject::connect(pump, &QTimer::timeout, &link, [&] {
        leftAfterBeat << link.pendingTxBytes();
        periodAfterBeat << (pump->isActive() ? pump->interval() : -1);
    });

    QTRY_COMPARE_WITH_TIMEOUT(link.pendingTxBytes(), 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(countOf(rig.emu->capturedFrames(), serial_port::CMD_WAKE) >= kFrames,
                             kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!link.isPumpRunning(), kWaitMs);

    // One frame a beat, at the whole period after the first (which may be shorter, to keep the
    // beat the pump had), and no beat once the queue is empty.
    const int frame = int(serial_port::CMD_WAKE.size());
    QList<int> expectedLeft;
    QList<int> expectedPeriod;
    for (int beat = 1; beat <= kFrames; ++beat) {
        expectedLeft << (kFrames - beat) * frame;
        expectedPeriod << (beat < kFrames ? period : -1);
    }
    QCOMPARE(leftAfterBeat, expectedLeft);
    QCOMPARE(periodAfterBeat, expectedPeriod);
}

void TestSerialPort::payloadsStayWholeAndDirectSendsOvertake()
{
    setTimeScale(0.2); // 2 ms ticks
    Rig rig;
    QVERIFY(rig.ok);
    serial_port& link = *rig.link;
    QVERIFY(rig.open());
    rig.emu->clearCapture();
    LogTail commands(commandLog());

    QByteArray block = kolix::emu::ConfigurationImage::defaults(404, 1).bytes();
    link.write_serial(QByteArray::fromHex("310000000001"));
    link.write_serial(block);
    link.write_serial(serial_port::CMD_START);
    // The pump runs on this thread: wait with the event loop running.
    QTRY_VERIFY_WITH_TIMEOUT(indexOf(rig.emu->capturedFrames(), serial_port::CMD_START) >= 0,
                             kWaitMs);
    const auto frames = rig.emu->capturedFrames();
    const qsizetype payload = indexOf(frames, block);
    QVERIFY2(payload >= 0, "the configuration block did not arrive whole");
    QCOMPARE(frames.at(payload - 1).bytes, QByteArray::fromHex("310000000001"));
    QCOMPARE(frames.at(payload + 1).bytes, serial_port::CMD_START);
    // Every piece left as its own 6-byte write (heartbeats may join them).
    const QStringList lines = commands.lines();
    QVERIFY(lines.size() >= 1 + 200 + 1);
    for (const QString& l : lines)
        QVERIFY2(l.contains(QStringLiteral(" len=6 data=")), qPrintable(l));

    // With the queue off a block leaves as one write, and the queue is left alone.
    QTRY_COMPARE_WITH_TIMEOUT(link.pendingTxBytes(), 0, kWaitMs);
    commands.mark();
    rig.emu->clearCapture();
    link.write_serial(QByteArray::fromHex("34"));
    link.set_add_queue(false);
    link.write_serial(QByteArray::fromHex("310000000001") + block);
    link.set_add_queue(true);
    QCOMPARE(link.pendingTxBytes(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(indexOf(rig.emu->capturedFrames(), block) >= 0, kWaitMs);
    const QStringList blockLines = commands.lines().filter(QStringLiteral("UPLOAD_CONFIG_BLOCK"));
    QCOMPARE(blockLines.size(), 1);
    QVERIFY(blockLines.first().startsWith(
        QStringLiteral("UPLOAD_CONFIG_BLOCK len=1206 data=31 00 00 00 00 01 ")));
    link.reset_buffer();

    // Direct writes overtake what is still queued.
    rig.emu->clearCapture();
    for (int i = 0; i < 30; ++i)
        link.write_serial(serial_port::CMD_WAKE);
    link.set_add_queue(false);
    link.write_serial(serial_port::CMD_STOP);
    link.set_add_queue(true);
    QTRY_COMPARE_WITH_TIMEOUT(link.pendingTxBytes(), 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(countOf(rig.emu->capturedFrames(), serial_port::CMD_WAKE) >= 30,
                             kWaitMs);
    const auto later = rig.emu->capturedFrames();
    QVERIFY(indexOf(later, serial_port::CMD_STOP) < lastIndexOf(later, serial_port::CMD_WAKE));
}

enum class Overtake
{
    Reset,       // the queue is reset, and a second block queued behind
    DirectWrite, // a frame written past the queue
    Close,       // the user closes the link
    Destroy,     // the link goes away without a close
};
Q_DECLARE_METATYPE(Overtake)

void TestSerialPort::startedPayloadLeavesWhole_data()
{
    QTest::addColumn<Overtake>("overtake");
    // Of the block before the overtaking, in whole pieces; -1 for a calibration upload.
    QTest::addColumn<int>("afterBytes");
    QTest::newRow("a reset early in the block") << Overtake::Reset << 300;
    QTest::newRow("a reset in its last piece") << Overtake::Reset << 1194;
    QTest::newRow("a direct write early in the block") << Overtake::DirectWrite << 300;
    QTest::newRow("a direct write late in the block") << Overtake::DirectWrite << 996;
    QTest::newRow("a close early in the block") << Overtake::Close << 300;
    QTest::newRow("the link destroyed early in the block") << Overtake::Destroy << 300;
    QTest::newRow("a direct write in a calibration upload") << Overtake::DirectWrite << -1;
}

// Once a payload's announce frame has left, nothing gets between it and the rest of the
// payload: a device taking in a block would apply it completed with the other frames' bytes
// and read its rest as commands.
void TestSerialPort::startedPayloadLeavesWhole()
{
    QFETCH(Overtake, overtake);
    QFETCH(int, afterBytes);
    setTimeScale(0.2); // 2 ms ticks
    Rig rig;
    QVERIFY(rig.ok);
    serial_port& link = *rig.link;
    QVERIFY(rig.open());
    rig.emu->clearCapture();
    QSignalSpy lost(&link, &serial_port::markedWritesLost);

    // A calibration upload (afterBytes -1) is stopped after 300 of its 2118 bytes.
    const bool calibration = afterBytes < 0;
    afterBytes = calibration ? 300 : afterBytes;
    const QByteArray announce = QByteArray::fromHex(calibration ? "4100000000A5" : "310000000001");
    kolix::emu::ConfigurationImage first = kolix::emu::ConfigurationImage::defaults(404, 1);
    first.setText(0, QStringLiteral("First"));
    kolix::emu::ConfigurationImage second = first;
    second.setText(0, QStringLiteral("Second"));
    const QByteArray payload =
        calibration ? QByteArray(kolix::protocol::kCalibrationPayloadSize, '\x01') : first.bytes();
    link.setWriteMarks(0x02);
    link.write_serial(announce);
    link.write_serial(payload);
    link.setWriteMarks(0);
    const int total = int(announce.size() + payload.size());
    // The pump leaves 6 bytes a beat on this thread: stop it, beat by beat, where the device
    // holds `afterBytes` of the block.
    QElapsedTimer waited;
    waited.start();
    while (link.pendingTxBytes() > total - 6 - afterBytes && waited.elapsed() < kWaitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QVERIFY(link.pendingTxBytes() > 0);

    switch (overtake) {
    case Overtake::Reset:
        // What waits behind the started block is dropped and reported; the block is not.
        link.setWriteMarks(0x01);
        link.write_serial(serial_port::CMD_WAKE);
        link.setWriteMarks(0);
        link.reset_buffer();
        QCOMPARE(lost.size(), 1);
        QCOMPARE(lost.at(0).at(0).value<quint8>(), quint8(0x01));
        link.write_serial(announce);
        link.write_serial(second.bytes());
        break;
    case Overtake::DirectWrite:
        link.set_add_queue(false);
        link.write_serial(serial_port::CMD_STOP);
        link.set_add_queue(true);
        break;
    case Overtake::Close:
        link.close_serial();
        break;
    case Overtake::Destroy:
        rig.link.reset();
        break;
    }

    const QByteArray last = overtake == Overtake::Reset     ? second.bytes()
                            : overtake == Overtake::Destroy ? payload
                                                            : QByteArray(serial_port::CMD_STOP);
    QTRY_VERIFY_WITH_TIMEOUT(indexOf(rig.emu->capturedFrames(), last) >= 0, kWaitMs);
    const auto frames = rig.emu->capturedFrames();
    const qsizetype block = indexOf(frames, payload);
    QVERIFY2(block >= 0, "the started payload did not arrive whole");
    QCOMPARE(frames.at(block - 1).bytes, announce);
    QVERIFY(overtake == Overtake::Destroy || block < indexOf(frames, last));
    QCOMPARE(rig.emu->unknownFrameCount(), quint64(0));
    if (!calibration)
        QCOMPARE(rig.emu->configuration().text(0),
                 overtake == Overtake::Reset ? QStringLiteral("Second") : QStringLiteral("First"));
    if (overtake != Overtake::Reset)
        QCOMPARE(lost.size(), 0);
}

// A marked write is reported delivered once it has left and the port stayed, or lost when the
// port goes before it can have left, its last piece included.
void TestSerialPort::markedWritesAreDeliveredOrLost()
{
    setTimeScale(0.2);
    Rig rig;
    QVERIFY(rig.ok);
    serial_port& link = *rig.link;
    QVERIFY(rig.open());
    QSignalSpy delivered(&link, &serial_port::markedWritesDelivered);
    QSignalSpy lost(&link, &serial_port::markedWritesLost);

    link.setWriteMarks(0x04);
    link.write_serial(serial_port::CMD_WAKE);
    link.write_serial(serial_port::CMD_WAKE);
    link.setWriteMarks(0);
    const qint64 first = link.lastMarkedWrite();
    QTRY_COMPARE_WITH_TIMEOUT(link.pendingTxBytes(), 0, kWaitMs);
    QCOMPARE(delivered.size(), 0); // left the queue, but not yet for sure the host
    QVERIFY(delivered.wait(kWaitMs));
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.at(0).at(0).value<quint8>(), quint8(0x04));
    QCOMPARE(delivered.at(0).at(1).value<qint64>(), first);

    // The last piece went to the port, which is lost right after: lost, not delivered.
    link.setWriteMarks(0x02);
    link.write_serial(serial_port::CMD_WAKE);
    link.setWriteMarks(0);
    QTRY_COMPARE_WITH_TIMEOUT(link.pendingTxBytes(), 0, kWaitMs);
    rig.emu->unplug();
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, kWaitMs);
    QCOMPARE(lost.at(0).at(0).value<quint8>(), quint8(0x02));
    QVERIFY(lost.at(0).at(1).value<qint64>() > first);
    QTest::qWait(kolix::link::timing::kDeliveryConfirmMs + 500);
    QCOMPARE(delivered.size(), 1);
}

void TestSerialPort::heartbeatAndItsPause()
{
    setTimeScale(0.02); // heartbeat every 100 ms
    Rig rig;
    QVERIFY(rig.ok);
    QVERIFY(rig.open());
    // Data keeps the recovery, which sends wake-ups of its own, out of the way.
    rig.startStream(50);
    QTRY_VERIFY_WITH_TIMEOUT(rig.emu->heartbeatCount() >= 6, kWaitMs);
    // Wake-ups are a heartbeat period apart. One delivered late by a busy machine arrives
    // closer to the next, so the period is taken over all of them, five gaps at least, so that
    // one late beat moves it by a fifth at most; a quarter of it is left for the pump and the
    // pty.
    QList<qint64> wakeUpsNs;
    for (const CapturedFrame& f : rig.emu->capturedFrames()) {
        if (f.bytes == serial_port::CMD_WAKE)
            wakeUpsNs << f.monotonicNs;
    }
    QVERIFY(wakeUpsNs.size() >= 6);
    const qint64 meanGapNs = (wakeUpsNs.last() - wakeUpsNs.first()) / (wakeUpsNs.size() - 1);
    QVERIFY2(meanGapNs >= 75'000'000, qPrintable(QString::number(meanGapNs / 1'000'000)));
    // The system monitor runs while connected; its first CPU figure has nothing to compare to.
    QTRY_VERIFY_WITH_TIMEOUT(
        LogTail(linkLog(), 0).contains(QStringLiteral("SP SYSTEM cpu=0.0 ram=")), kWaitMs);

    LogTail log(linkLog());
    rig.link->setHeartbeatPaused(true);
    QVERIFY(log.contains(QStringLiteral("SP HEARTBEAT PAUSED (calibration upload)")));
    QTest::qWait(100); // let a wake-up already queued leave
    const quint64 paused = rig.emu->heartbeatCount();
    QTest::qWait(500);
    QCOMPARE(rig.emu->heartbeatCount(), paused);

    rig.link->setHeartbeatPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(rig.emu->heartbeatCount() >= paused + 2, kWaitMs);
}

void TestSerialPort::closeStopsTheDeviceFirst()
{
    Rig rig;
    QVERIFY(rig.ok);
    QVERIFY(rig.open());
    rig.startStream(20);
    QTRY_VERIFY_WITH_TIMEOUT(rig.emu->isStreaming(), kWaitMs);
    rig.emu->clearCapture();

    QSignalSpy state(rig.link.get(), &serial_port::serial_port_state);
    rig.link->close_serial();
    QVERIFY(state.wait(kWaitMs));
    QCOMPARE(state.last().at(0).toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.emu->isHostConnected(), kWaitMs);
    QList<CapturedFrame> frames;
    for (const CapturedFrame& f : rig.emu->capturedFrames()) {
        if (f.bytes != serial_port::CMD_WAKE) // a heartbeat may have left just before
            frames << f;
    }
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).bytes, serial_port::CMD_STOP);
    QCOMPARE(frames.at(1).bytes, serial_port::CMD_NORMAL);
    QVERIFY(frames.at(1).monotonicNs - frames.at(0).monotonicNs >= 80'000'000);
    QVERIFY(!rig.emu->isStreaming());

    // Closing again while not connected sends nothing.
    rig.emu->clearCapture();
    rig.link->close_serial();
    QTest::qWait(300);
    QCOMPARE(rig.emu->capturedFrames().size(), 0);
}

void TestSerialPort::recordsFlowAtEveryRate_data()
{
    QTest::addColumn<int>("hz");
    for (int hz : {1000, 500, 200, 100, 50, 20, 4})
        QTest::newRow(qPrintable(QStringLiteral("%1 Hz").arg(hz))) << hz;
}

void TestSerialPort::recordsFlowAtEveryRate()
{
    QFETCH(int, hz);
    Rig rig(404);
    QVERIFY(rig.ok);
    QVERIFY(rig.open());
    rig.link->setFirmwareId(404); // CRC and sequence checked
    QSignalSpy data(rig.link.get(), &serial_port::serial_read_data);
    rig.startStream(hz);
    const int chunk = 40 * kolix::protocol::recordsPerChunk(hz);
    const int wantRecords = qMax(8, hz / 2);
    QTRY_VERIFY_WITH_TIMEOUT(data.size() * chunk / 40 >= wantRecords, kWaitMs);

    // Steady state: every chunk has the rate's size, and sequence numbers run without a gap.
    int lost = 0;
    bool first = true;
    quint16 last = 0;
    for (const auto& args : data) {
        QCOMPARE(args.at(0).toULongLong(), qulonglong(chunk));
        QCOMPARE(args.at(1).toInt(), chunk);
        const QByteArray bytes = args.at(2).toByteArray();
        for (qsizetype r = 0; r < bytes.size() / 40; ++r) {
            const quint16 seq = seqOf(bytes, r);
            if (!first)
                lost += quint16(seq - last) - 1;
            first = false;
            last = seq;
        }
    }
    QCOMPARE(lost, 0);
    QCOMPARE(rig.link->reader()->crcFailTotal(), quint32(0));
}

void TestSerialPort::replyTriggersAndTheStatusDumpGuard()
{
    setTimeScale(0.2);
    Rig rig;
    QVERIFY(rig.ok);
    QVERIFY(rig.open());
    serial_port& link = *rig.link;
    LogTail log(linkLog());

    // Each request leaves only after the line had 300 ms (scaled: 60 ms) to settle.
    const auto settledBefore = [&rig](const QByteArray& request,
                                      std::chrono::steady_clock::time_point asked) {
        const auto frames = rig.emu->capturedFrames();
        const qsizetype at = lastIndexOf(frames, request);
        return at >= 0 && msUntilCaptured(frames.at(at), asked) >= 60;
    };
    QSignalSpy calibration(&link, &serial_port::calibrationDataReceived);
    auto asked = std::chrono::steady_clock::now();
    link.startCalibrationDownload();
    QVERIFY(calibration.wait(kWaitMs));
    QVERIFY(settledBefore(kolix::protocol::DeviceCommand::calibrationRead(), asked));
    QCOMPARE(calibration.at(0).at(0).toByteArray().size(), 2116);
    QVERIFY(link.isCalibrationMode());
    link.setCalibrationMode(false);

    // A second request while one is pending is refused: it would save "on" as the mode to
    // return to and leave the watchdog and recovery switched off.
    QSignalSpy status(&link, &serial_port::statusDumpReceived);
    asked = std::chrono::steady_clock::now();
    link.startStatusDump();
    link.startStatusDump();
    QVERIFY(log.contains(QStringLiteral("SP STATUS_DUMP ignored")));
    QVERIFY(status.wait(kWaitMs));
    QVERIFY(settledBefore(kolix::protocol::DeviceCommand::statusDump(), asked));
    QCOMPARE(status.at(0).at(0).toByteArray().size(), 35);
    QVERIFY(!link.isCalibrationMode());
    QTest::qWait(200);
    QCOMPARE(status.size(), 1);

    // Started in calibration mode, it returns to calibration mode.
    link.setCalibrationMode(true);
    link.startStatusDump();
    QVERIFY(status.wait(kWaitMs));
    QVERIFY(link.isCalibrationMode());

    // Without an answer it times out and still restores the mode.
    link.setCalibrationMode(false);
    auto faults = rig.emu->faults();
    faults.reply = kolix::emu::EmulatorFaults::Reply::None;
    rig.emu->setFaults(faults);
    QSignalSpy timedOut(&link, &serial_port::statusDumpTimedOut);
    link.startStatusDump();
    QVERIFY(timedOut.wait(kWaitMs));
    QVERIFY(!link.isCalibrationMode());
}

void TestSerialPort::flushWaitsForAQuietLine()
{
    setTimeScale(0.5); // quiet after 200 ms, give up after 1250 ms
    Rig rig;
    QVERIFY(rig.ok);
    QCOMPARE(rig.link->rxSilenceMs(), -1);
    QVERIFY(rig.open());
    QSignalSpy data(rig.link.get(), &serial_port::serial_read_data);
    rig.startStream(1000);
    QVERIFY(data.wait(kWaitMs));
    QVERIFY(rig.link->rxSilenceMs() >= 0);

    // A line that never falls quiet: the flush ends at its limit.
    QElapsedTimer t;
    t.start();
    rig.link->flushRxUntilQuiet();
    QVERIFY2(t.elapsed() >= 1150, qPrintable(QString::number(t.elapsed())));

    // A stopped device: one quiet period is enough.
    rig.link->set_add_queue(false);
    rig.link->write_serial(serial_port::CMD_STOP);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.emu->isStreaming(), kWaitMs);
    QTest::qWait(50);
    t.restart();
    rig.link->flushRxUntilQuiet();
    QVERIFY2(t.elapsed() < 1150, qPrintable(QString::number(t.elapsed())));
    QVERIFY2(t.elapsed() >= 180, qPrintable(QString::number(t.elapsed())));
}

void TestSerialPort::firmwareIdSwitchesTheCrcGate()
{
    Rig rig;
    QVERIFY(rig.ok);
    QVERIFY(rig.open());
    SerialReader* reader = rig.link->reader();
    const auto gate = [reader] {
        bool on = false;
        QMetaObject::invokeMethod(
            reader, [reader, &on] { on = reader->crcGate(); }, Qt::BlockingQueuedConnection);
        return on;
    };
    QVERIFY(!gate());
    rig.link->setFirmwareId(403);
    QVERIFY(gate());
    rig.link->setFirmwareId(402);
    QVERIFY(!gate());
    rig.link->setFirmwareId(404);
    QVERIFY(gate());
    // Every open starts with the gate off until a configuration block names the firmware.
    QVERIFY(rig.open());
    QVERIFY(!gate());
}

void TestSerialPort::silentDeviceClimbsTheLadderToGiveUp()
{
    setTimeScale(0.02);
    Rig rig;
    QVERIFY(rig.ok);
    QVERIFY(rig.open());
    QSignalSpy data(rig.link.get(), &serial_port::serial_read_data);
    rig.startStream(20);
    QVERIFY(data.wait(kWaitMs));

    LogTail log(linkLog());
    QSignalSpy started(rig.link.get(), &serial_port::recoveryStarted);
    QSignalSpy needed(rig.link.get(), &serial_port::recoveryNeeded);
    QSignalSpy critical(rig.link.get(), &serial_port::criticalError);
    auto faults = rig.emu->faults();
    faults.silent = true;
    rig.emu->setFaults(faults);

    QTRY_VERIFY_WITH_TIMEOUT(needed.size() >= 1, kWaitMs);
    QCOMPARE(needed.first().at(0).toInt(), 5);
    QVERIFY(started.size() >= 1);
    QVERIFY(critical.size() >= 1);
    // The order of the ladder's steps is the recovery machine's own test; here only its lines
    // reaching the link log.
    QVERIFY(log.contains(QStringLiteral("SP RECOVER start mode=")));
    // Once the device talks again, data flows and the counters start over.
    faults.silent = false;
    rig.emu->setFaults(faults);
    QSignalSpy again(rig.link.get(), &serial_port::serial_read_data);
    QSignalSpy state(rig.link.get(), &serial_port::serial_port_state);
    rig.link->open_serial();
    QVERIFY(state.wait(kWaitMs));
    rig.startStream(20);
    QVERIFY(again.wait(kWaitMs));
}

void TestSerialPort::unpluggedPortIsReopenedAfterReplug()
{
    setTimeScale(0.05);
    Rig rig;
    QVERIFY(rig.ok);
    QVERIFY(rig.open());
    QSignalSpy data(rig.link.get(), &serial_port::serial_read_data);
    rig.startStream(50);
    QVERIFY(data.wait(kWaitMs));

    LogTail log(linkLog());
    QSignalSpy completed(rig.link.get(), &serial_port::recoveryCompleted);
    // Frames still queued when the port goes were meant for the device as it was: none of
    // them may reach the port opened again.
    rig.link->write_serial(QByteArray::fromHex("340000000000").repeated(5000));
    rig.emu->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("SP REOPEN_WAIT ")), kWaitMs);
    QCOMPARE(rig.link->pendingTxBytes(), 0);
    QVERIFY(log.contains(QStringLiteral("SP BUFFER_CLEAR: Clearing ")));
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("SP REOPEN_WAIT ")) >= 2, kWaitMs);
    QVERIFY(rig.emu->replug());
    QTRY_VERIFY_WITH_TIMEOUT(completed.size() >= 1, kWaitMs);
    QCOMPARE(completed.first().at(0).toBool(), true);
    QCOMPARE(log.count(QStringLiteral("SP PORT_LOST port=")), 1);
    QVERIFY(log.contains(QStringLiteral("SP REOPEN_PORT_FOUND")));
    QVERIFY(
        log.contains(QStringLiteral("SP REOPEN_INIT starting init sequence (readerPortOpen=1)")));

    // The init sequence restarts the stream at the link's rate.
    data.clear();
    QVERIFY(data.wait(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("SP RECOVERY_SLA firstPacketMs=")),
                             kWaitMs);
    const QStringList backoffs = log.lines().filter(QStringLiteral("SP REOPEN_WAIT "));
    QVERIFY(backoffs.first().endsWith(QStringLiteral("attempt=1/10 backoff=1000ms")));
    QVERIFY(backoffs.at(1).endsWith(QStringLiteral("attempt=2/10 backoff=2000ms")));
}

// Calibration mode keeps recovery out; a vanished port must still reach the controller.
void TestSerialPort::unpluggedPortInCalibrationModeIsReported()
{
    setTimeScale(0.05);
    Rig rig;
    QVERIFY(rig.ok);
    QVERIFY(rig.open());
    rig.link->setCalibrationMode(true);
    LogTail log(linkLog());
    QSignalSpy state(rig.link.get(), &serial_port::serial_port_state);
    rig.emu->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!state.isEmpty(), kWaitMs);
    QCOMPARE(state.last().at(0).toBool(), false);
    QVERIFY(log.contains(QStringLiteral("SP PORT_LOST in Calibration Mode - reported, no reopen")));
    QVERIFY(!log.contains(QStringLiteral("SP REOPEN_RECOVERY start")));
}

void TestSerialPort::neverReplugedPortGivesUp()
{
    setTimeScale(0.01); // the whole back-off ladder in about two seconds
    Rig rig;
    QVERIFY(rig.ok);
    QVERIFY(rig.open());
    QSignalSpy data(rig.link.get(), &serial_port::serial_read_data);
    rig.startStream(1000); // a chunk every 20 ms keeps the stall watch quiet
    QVERIFY(data.wait(kWaitMs));
    LogTail log(linkLog());
    QSignalSpy needed(rig.link.get(), &serial_port::recoveryNeeded);
    QSignalSpy completed(rig.link.get(), &serial_port::recoveryCompleted);
    rig.emu->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(
        log.contains(QStringLiteral("SP REOPEN_RECOVERY fail reason=NOT_ENUMERATED attempts=11")),
        kWaitMs);
    QCOMPARE(needed.first().at(0).toInt(), 11);
    QCOMPARE(completed.first().at(0).toBool(), false);
    QStringList waits;
    for (const QString& l : log.lines().filter(QStringLiteral("SP REOPEN_WAIT ")))
        waits << l.section(QStringLiteral("backoff="), 1);
    QCOMPARE(waits, QStringList({"1000ms", "2000ms", "4000ms", "8000ms", "16000ms", "30000ms",
                                 "30000ms", "30000ms", "30000ms", "30000ms"}));
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serial_port.moc"
