#include "link/link_log.h"
#include "link/link_timing.h"
#include "link/serial_reader.h"
#include "platform/timescale.h"
#include "support/pty_pair.h"
#include "support/records.h"
#include "support/spurious_wakeup.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

using namespace linktest;
using kolix::platform::setTimeScale;

namespace {

constexpr int kWaitMs = 10000;

QString readerLog()
{
    return kolix::link::linkLogPath(kolix::link::kSerialReaderLogName);
}
QString commandLog()
{
    return kolix::link::linkLogPath(kolix::link::kCommandLogName);
}

QByteArray calibrationFrame(const QByteArray& trailer = QByteArray("\x55\x55", 2))
{
    QByteArray payload(2116, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 13);
    return QByteArray("\xAA\xAA", 2) + payload + trailer;
}

} // namespace

class TestSerialReader : public QObject
{
    Q_OBJECT
private slots:
    void init() { setTimeScale(1.0); }
    void cleanup() { setTimeScale(1.0); }

    void openingAnOpenPortKeepsItOpen();
    void measurementRecordsArriveInRateSizedChunks_data();
    void measurementRecordsArriveInRateSizedChunks();
    void configurationModeDeliversWholeBlocks();
    void calibrationFrameAndItsTimeout();
    void statusFrameAndItsTimeout();
    void writesAreLoggedAndCounted();
    void commandsThatNeverLeftAreMarkedFailed();
    void aVanishedPortIsReportedOnceAsLost();
    void readErrorsLoseThePortOnlyWhenItIsGone_data();
    void readErrorsLoseThePortOnlyWhenItIsGone();
    void healthCheckReportsClosedPortsAndStalls();
    void healthCheckReportsNoPortTheLinkDidNotWant_data();
    void healthCheckReportsNoPortTheLinkDidNotWant();
    void flushAndSnapshot();
    void hardResetOnAPtyKeepsThePort();
    void wallClockStepsAreNoSilence_data();
    void wallClockStepsAreNoSilence();
    void aStreamIsReadInFewWakeUpsWithoutDelay_data();
    void aStreamIsReadInFewWakeUpsWithoutDelay();
};

void TestSerialReader::openingAnOpenPortKeepsItOpen()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    SerialReader reader;
    QSignalSpy state(&reader, &SerialReader::portStateChanged);
    reader.openPort(pty.portPath(), 921600);
    reader.openPort(pty.portPath(), 921600);
    QCOMPARE(state.size(), 2);
    QCOMPARE(state.at(0).at(0).toBool(), true);
    // The second report must tell the truth: the port is open.
    QCOMPARE(state.at(1).at(0).toBool(), true);
    QVERIFY(reader.isPortOpen());
    reader.writeData(QByteArray::fromHex("340000000000"));
    QByteArray onWire;
    QTRY_VERIFY_WITH_TIMEOUT((onWire += pty.readAvailable()).size() >= 6, kWaitMs);
    QCOMPARE(onWire, QByteArray::fromHex("340000000000"));
}

void TestSerialReader::measurementRecordsArriveInRateSizedChunks_data()
{
    QTest::addColumn<int>("hz");
    QTest::addColumn<int>("chunkBytes");
    QTest::newRow("1000 Hz") << 1000 << 800;
    QTest::newRow("100 Hz") << 100 << 80;
    QTest::newRow("20 Hz") << 20 << 40;
}

void TestSerialReader::measurementRecordsArriveInRateSizedChunks()
{
    QFETCH(int, hz);
    QFETCH(int, chunkBytes);
    PtyPair pty;
    SerialReader reader;
    reader.openPort(pty.portPath(), 921600);
    reader.setFrequency(ushort(hz));
    QCOMPARE(int(reader.dataRate()), chunkBytes);
    QSignalSpy packets(&reader, &SerialReader::packetsReady);
    const QByteArray records = makeRecords(2 * chunkBytes / 40);
    // Junk in front and odd write sizes: the reader must not depend on read boundaries.
    QVERIFY(pty.write(QByteArray(13, '\x11')));
    for (qsizetype at = 0; at < records.size(); at += 33)
        QVERIFY(pty.write(records.mid(at, 33)));
    QTRY_COMPARE_WITH_TIMEOUT(packets.size(), 2, kWaitMs);
    QByteArray got;
    for (const auto& args : packets) {
        QCOMPARE(args.at(0).toULongLong(), qulonglong(chunkBytes));
        QCOMPARE(args.at(1).toInt(), chunkBytes);
        got += args.at(2).toByteArray();
    }
    QCOMPARE(got, records);
    QCOMPARE(reader.totalRx(), qint64(13 + records.size()));
}

void TestSerialReader::configurationModeDeliversWholeBlocks()
{
    PtyPair pty;
    SerialReader reader;
    reader.openPort(pty.portPath(), 921600);
    reader.setFrequency(1200);
    QSignalSpy packets(&reader, &SerialReader::packetsReady);
    QByteArray blocks(2400, '\0');
    for (int i = 0; i < blocks.size(); ++i)
        blocks[i] = char(i % 251);
    // A block and a piece of the next: the pty may hand them over in one go or in parts,
    // either way only the whole block leaves the port.
    QVERIFY(pty.write(blocks.left(1300)));
    QTRY_COMPARE_WITH_TIMEOUT(packets.size(), 1, kWaitMs);
    QCOMPARE(packets.at(0).at(1).toInt(), 1200);
    QCOMPARE(packets.at(0).at(2).toByteArray(), blocks.left(1200));
    // The piece waits in the port until the rest of its block arrives.
    QTest::qWait(100);
    QCOMPARE(packets.size(), 1);
    QVERIFY(pty.write(blocks.mid(1300)));
    QTRY_COMPARE_WITH_TIMEOUT(packets.size(), 2, kWaitMs);
    QCOMPARE(packets.at(1).at(2).toByteArray(), blocks.mid(1200, 1200));
    QTest::qWait(100);
    QCOMPARE(packets.size(), 2);
}

void TestSerialReader::calibrationFrameAndItsTimeout()
{
    setTimeScale(0.05); // 5000 ms timeout becomes 250 ms
    PtyPair pty;
    SerialReader reader;
    reader.openPort(pty.portPath(), 921600);
    QSignalSpy ready(&reader, &SerialReader::calibrationDataReady);
    QSignalSpy timeout(&reader, &SerialReader::calibrationDownloadTimeout);
    LogTail log(readerLog());

    reader.setCalibrationDownloadMode(true);
    const QByteArray frame = QByteArray("\x01\x02\x03", 3) + calibrationFrame();
    for (qsizetype at = 0; at < frame.size(); at += 64)
        QVERIFY(pty.write(frame.mid(at, 64)));
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, kWaitMs);
    QCOMPARE(ready.at(0).at(0).toByteArray(), calibrationFrame().mid(2, 2116));
    QVERIFY(
        log.contains(QStringLiteral("CALIB_DOWNLOAD - Header slide: dropped 3 residual byte(s)")));
    QVERIFY(!reader.isCalibrationMode());

    // A bad trailer ends the mode at once, reported as a timeout.
    reader.setCalibrationDownloadMode(true);
    QVERIFY(pty.write(calibrationFrame(QByteArray("\x55\x54", 2))));
    QTRY_COMPARE_WITH_TIMEOUT(timeout.size(), 1, kWaitMs);
    QVERIFY(log.contains(
        QStringLiteral("ERROR: CALIB_DOWNLOAD - Footer mismatch, signalling timeout")));

    // No answer: the timer ends it, not before its time.
    QElapsedTimer waited;
    waited.start();
    reader.setCalibrationDownloadMode(true);
    QTRY_COMPARE_WITH_TIMEOUT(timeout.size(), 2, kWaitMs);
    QVERIFY2(waited.elapsed() >= 240, qPrintable(QString::number(waited.elapsed())));
    QVERIFY(log.contains(
        QStringLiteral("SerialReader::setCalibrationDownloadMode - ENABLED (timeout: 5000 ms)")));
    QVERIFY(log.contains(QStringLiteral(
        "ERROR: CALIB_DOWNLOAD - Timeout! No response from device within 5 seconds.")));
    QCOMPARE(ready.size(), 1);
}

void TestSerialReader::statusFrameAndItsTimeout()
{
    setTimeScale(0.05);
    PtyPair pty;
    SerialReader reader;
    reader.openPort(pty.portPath(), 921600);
    QSignalSpy ready(&reader, &SerialReader::statusDumpReady);
    QSignalSpy timeout(&reader, &SerialReader::statusDumpTimeout);

    reader.setStatusDumpMode(true);
    QByteArray frame(35, '\x02');
    frame[0] = char(0xAA);
    frame[1] = char(0xAA);
    frame[2] = 0x43;
    frame[3] = 0x01;
    frame[4] = char(0x94);
    QVERIFY(pty.write(QByteArray(10, '\x07') + frame.left(20)));
    QTest::qWait(20);
    QVERIFY(pty.write(frame.mid(20)));
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, kWaitMs);
    QCOMPARE(ready.at(0).at(0).toByteArray(), frame);
    QVERIFY(!reader.isStatusMode());

    LogTail log(readerLog());
    QElapsedTimer waited;
    waited.start();
    reader.setStatusDumpMode(true);
    QTRY_COMPARE_WITH_TIMEOUT(timeout.size(), 1, kWaitMs);
    QVERIFY(!reader.isStatusMode());
    QCOMPARE(ready.size(), 1);
    QVERIFY2(waited.elapsed() >= 95, qPrintable(QString::number(waited.elapsed()))); // 2000 ms
    QVERIFY(log.contains(
        QStringLiteral("SerialReader::setStatusDumpMode - ENABLED (timeout: 2000 ms)")));
}

void TestSerialReader::writesAreLoggedAndCounted()
{
    PtyPair pty;
    SerialReader reader;
    LogTail commands(commandLog());
    LogTail log(readerLog());

    // Closed port: dropped with an error line, nothing in the command log, nothing counted.
    reader.writeData(QByteArray::fromHex("010000000001"));
    QVERIFY(log.contains(
        QStringLiteral("ERROR: SerialReader::writeData - Port not open! isOpen: false")));
    QCOMPARE(commands.lines().size(), 0);
    QCOMPARE(reader.totalTx(), qint64(0));

    reader.openPort(pty.portPath(), 921600);
    reader.writeData(QByteArray::fromHex("340000000000"));
    reader.writeData(QByteArray(1200, '\x05'));
    reader.writeData(QByteArray::fromHex("01020304050607"));
    QCOMPARE(reader.totalTx(), qint64(6 + 1200 + 7));
    const QStringList lines = commands.lines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("WAKE len=6 data=34 00 00 00 00 00"));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("UPLOAD_CONFIG_BLOCK len=1200 data=05 05 ")));
    QCOMPARE(lines.at(1).size(),
             QStringLiteral("UPLOAD_CONFIG_BLOCK len=1200 data=").size() + 1200 * 3 - 1);
    QCOMPARE(lines.at(2), QStringLiteral("RAW_TX len=7 data=01 02 03 04 05 06 07"));
    QByteArray onWire;
    QTRY_VERIFY_WITH_TIMEOUT((onWire += pty.readAvailable()).size() == 6 + 1200 + 7, kWaitMs);
}

// On a pseudo-terminal whose other end has gone the port still takes the bytes; the failure
// arrives later as an error, and the command log then marks what never left.
void TestSerialReader::commandsThatNeverLeftAreMarkedFailed()
{
    PtyPair pty;
    SerialReader reader;
    reader.openPort(pty.portPath(), 921600);
    LogTail commands(commandLog());
    reader.writeData(QByteArray::fromHex("340000000000"));
    QByteArray onWire;
    // On the wire means written out, and the port reported it in the same pass.
    QTRY_VERIFY_WITH_TIMEOUT((onWire += pty.readAvailable()).size() == 6, kWaitMs);

    pty.unplug();
    reader.writeData(QByteArray::fromHex("010000000001"));
    reader.writeData(QByteArray::fromHex("040000000000"));
    QTRY_COMPARE_WITH_TIMEOUT(commands.lines().filter(QStringLiteral(" FAILED")).size(), 2,
                              kWaitMs);
    QCOMPARE(commands.lines(),
             (QStringList{QStringLiteral("WAKE len=6 data=34 00 00 00 00 00"),
                          QStringLiteral("START len=6 data=01 00 00 00 00 01"),
                          QStringLiteral("RATE_SELECT len=6 data=04 00 00 00 00 00"),
                          QStringLiteral("START len=6 data=01 00 00 00 00 01 FAILED"),
                          QStringLiteral("RATE_SELECT len=6 data=04 00 00 00 00 00 FAILED")}));
}

void TestSerialReader::aVanishedPortIsReportedOnceAsLost()
{
    setTimeScale(0.02); // health check every 200 ms
    PtyPair pty;
    SerialReader reader;
    reader.openPort(pty.portPath(), 921600);
    QSignalSpy lost(&reader, &SerialReader::portLost);
    QSignalSpy state(&reader, &SerialReader::portStateChanged);
    LogTail log(readerLog());

    pty.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, kWaitMs);
    QVERIFY(!reader.isPortOpen());
    QCOMPARE(lost.at(0).at(0).toString(), pty.portPath());
    // Later checks stay quiet, and the loss path reports no state change of its own.
    QTest::qWait(800);
    QCOMPARE(lost.size(), 1);
    QCOMPARE(state.size(), 0);
    QVERIFY(log.count(QStringLiteral("ERROR: QSerialPort errorOccurred")) < 5);
    QCOMPARE(log.count(QStringLiteral("SR PORT_CLOSED")), 1);
}

void TestSerialReader::readErrorsLoseThePortOnlyWhenItIsGone_data()
{
    QTest::addColumn<int>("rounds");       // bursts of read errors, records sent after each
    QTest::addColumn<int>("errorsInARow"); // read errors per burst, no byte in between
    QTest::addColumn<int>("gapMs");        // pause after each error
    QTest::addColumn<bool>("pathRemoved"); // the port's path vanishes before the burst
    QTest::addColumn<QString>("lossLine"); // empty: the port must stay open
    const QString storm = "SR READ_ERROR_STORM - closing port (3 read errors without data)";
    QTest::newRow("lone spurious wake-ups between records") << 3 << 1 << 0 << false << "";
    QTest::newRow("one short of a storm") << 2 << 2 << 0 << false << "";
    QTest::newRow("storm") << 1 << 3 << 0 << false << storm;
    // The window is one second from the first error of a streak.
    QTest::newRow("three errors 350 ms apart, within the window")
        << 1 << 3 << 350 << false << storm;
    QTest::newRow("three errors 600 ms apart, the third after the window")
        << 1 << 3 << 600 << false << "";
    QTest::newRow("one error after the path vanished")
        << 1 << 1 << 0 << true << "SR PORT_PATH_GONE - closing port (device node removed)";
}

// Qt 6.4 reports a wake-up with nothing to read as a ReadError: on a port that is still there
// that must cost no record, while a flood of them or a vanished path is a lost port.
void TestSerialReader::readErrorsLoseThePortOnlyWhenItIsGone()
{
    QFETCH(int, rounds);
    QFETCH(int, errorsInARow);
    QFETCH(int, gapMs);
    QFETCH(bool, pathRemoved);
    QFETCH(QString, lossLine);
    const bool loses = !lossLine.isEmpty();
    PtyPair pty;
    SerialReader reader;
    reader.openPort(pty.portPath(), 921600);
    QVERIFY(reader.isPortOpen());
    auto* port = reader.findChild<QSerialPort*>();
    QSignalSpy errors(port, &QSerialPort::errorOccurred);
    QSignalSpy packets(&reader, &SerialReader::packetsReady);
    QSignalSpy lost(&reader, &SerialReader::portLost);
    LogTail log(readerLog());

    QByteArray sent;
    quint16 seq = 0;
    const auto receivedBytes = [&packets] {
        QByteArray got;
        for (const auto& args : packets)
            got += args.at(2).toByteArray();
        return got;
    };
    const auto sendRecords = [&] {
        const QByteArray records = makeRecords(3, seq);
        seq += 3;
        sent += records;
        QVERIFY(pty.write(records));
        QTRY_COMPARE_WITH_TIMEOUT(receivedBytes().size(), sent.size(), kWaitMs);
    };

    sendRecords();
    if (QTest::currentTestFailed())
        return;
    int wakeUps = 0;
    for (int round = 0; round < rounds; ++round) {
        if (pathRemoved)
            QVERIFY(QFile::remove(pty.portPath()));
        for (int e = 0; e < errorsInARow; ++e) {
            QVERIFY(spuriousWakeUp(reader));
            ++wakeUps;
            if (gapMs > 0)
                QTest::qWait(gapMs);
        }
        if (!loses)
            sendRecords();
        if (QTest::currentTestFailed())
            return;
    }

    int readErrors = 0;
    for (const auto& args : errors)
        readErrors += args.at(0).value<QSerialPort::SerialPortError>() == QSerialPort::ReadError;
    QCOMPARE(readErrors, wakeUps);     // each wake-up really was the fault
    QCoreApplication::processEvents(); // runs a close that may have been queued
    QCOMPARE(receivedBytes(), sent);
    QCOMPARE(reader.seqLostTotal(), quint32(0));
    if (loses) {
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, kWaitMs);
        QVERIFY(!reader.isPortOpen());
        QVERIFY2(log.contains(lossLine), qPrintable(log.lines().join(QLatin1Char('\n'))));
        QCOMPARE(log.count(QStringLiteral("SR PORT_CLOSED")), 1);
        return;
    }
    QVERIFY(reader.isPortOpen());
    QCOMPARE(lost.size(), 0);
    QCOMPARE(log.count(QStringLiteral("SR PORT_CLOSED")), 0);
    QCOMPARE(log.count(QStringLiteral("SR READ_ERROR_STORM")), 0);
    // The ignored error leaves no failure behind for the telemetry to report.
    QVERIFY(reader.getPortDiagnostics().contains(QStringLiteral(" error=0 ")));
}

void TestSerialReader::healthCheckReportsClosedPortsAndStalls()
{
    setTimeScale(0.01); // checks every 100 ms, stall after 50 ms
    {
        // The link wants a port that does not open.
        SerialReader reader;
        QSignalSpy lost(&reader, &SerialReader::portLost);
        LogTail log(readerLog());
        reader.openPort(QStringLiteral("/nonexistent/ttyKOLIX"), 921600);
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, kWaitMs);
        const auto timers = reader.findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
        QVERIFY(std::any_of(timers.begin(), timers.end(), [](const QTimer* t) {
            return t->isActive() && !t->isSingleShot() && t->interval() == 100; // 10 s
        }));
        QCOMPARE(lost.at(0).at(2).toLongLong(), 0);
        QVERIFY(log.lines()
                    .filter(QStringLiteral("SR PORT_CLOSED"))
                    .first()
                    .contains(QStringLiteral("lastValidPacketAge=0ms")));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("SR PORT_STILL_CLOSED")), kWaitMs);
        QCOMPARE(lost.size(), 1);
    }
    {
        PtyPair pty;
        SerialReader reader;
        QSignalSpy stall(&reader, &SerialReader::stallDetected);
        reader.openPort(pty.portPath(), 921600);
        QTRY_VERIFY_WITH_TIMEOUT(stall.size() >= 1, kWaitMs);
        QVERIFY(stall.at(0).at(0).toLongLong() > 50);
    }
}

void TestSerialReader::healthCheckReportsNoPortTheLinkDidNotWant_data()
{
    QTest::addColumn<bool>("openedAndClosed");
    QTest::newRow("never opened") << false;
    QTest::newRow("closed on purpose") << true;
}

// Such a report would reach the link only after its next open, and set a recovery on the
// port it has just opened.
void TestSerialReader::healthCheckReportsNoPortTheLinkDidNotWant()
{
    QFETCH(bool, openedAndClosed);
    setTimeScale(0.01); // checks every 100 ms
    PtyPair pty;
    SerialReader reader;
    QSignalSpy lost(&reader, &SerialReader::portLost);
    LogTail log(readerLog());
    if (openedAndClosed) {
        reader.openPort(pty.portPath(), 921600);
        QVERIFY(reader.isPortOpen());
        reader.closePort();
    }
    QTest::qWait(500); // several checks
    QCOMPARE(lost.size(), 0);
    QCOMPARE(log.count(QStringLiteral("SR PORT_CLOSED")), 0);
}

void TestSerialReader::flushAndSnapshot()
{
    PtyPair pty;
    SerialReader reader;
    QCOMPARE(reader.msSinceLastRx(), -1);
    QCOMPARE(reader.getPreFailureSnapshot(), QStringLiteral("NO_RX_HISTORY"));
    reader.openPort(pty.portPath(), 921600);
    QCOMPARE(reader.msSinceLastRx(), -1);

    QSignalSpy packets(&reader, &SerialReader::packetsReady);
    for (int i = 0; i < 30; ++i) {
        QVERIFY(pty.write(makeRecords(1, quint16(i))));
        QTRY_COMPARE_WITH_TIMEOUT(packets.size(), i + 1, kWaitMs);
    }
    QVERIFY(reader.msSinceLastRx() >= 0);
    const QString snapshot = reader.getPreFailureSnapshot();
    QVERIFY2(snapshot.endsWith(QStringLiteral("] historySize=20")), qPrintable(snapshot));
    QCOMPARE(snapshot.count(QStringLiteral(":40b")), 5);
    const QString diag = reader.getPortDiagnostics();
    QVERIFY2(diag.startsWith(QStringLiteral("port=%1 isOpen=1 enumerated=").arg(pty.portPath())),
             qPrintable(diag));
    QVERIFY(diag.contains(QStringLiteral("totalRx=1200 ")));

    // A quiet line: the flush returns after one quiet period, discarding what was pending.
    QVERIFY(pty.write(QByteArray(100, '\x11')));
    QTest::qWait(50);
    QElapsedTimer t;
    t.start();
    reader.flushUntilQuiet(200, 2500);
    QVERIFY(t.elapsed() < 2000);
    QVERIFY(pty.write(makeRecords(1, 99)));
    QTRY_COMPARE_WITH_TIMEOUT(packets.size(), 31, kWaitMs);
    QCOMPARE(packets.last().at(2).toByteArray(), makeRecords(1, 99));
}

void TestSerialReader::hardResetOnAPtyKeepsThePort()
{
    setTimeScale(0.1);
    PtyPair pty;
    SerialReader reader;
    QSignalSpy lost(&reader, &SerialReader::portLost);
    LogTail log(readerLog());
    reader.hardResetPort();
    QVERIFY(log.contains(QStringLiteral("SR HARD_RESET skipped - port not open")));
    reader.openPort(pty.portPath(), 921600);
    reader.drainBuffer(50);
    QVERIFY(log.contains(QStringLiteral("SR DRAIN drained=0 ms=")));
    // Its waits running out on the quiet line are no port errors.
    QCOMPARE(log.count(QStringLiteral("ERROR: QSerialPort errorOccurred: Operation timed out")), 0);
    // A pty refuses DTR/RTS; that is no lost port. They are held low for 100 ms (scaled:
    // 10 ms) all the same.
    QElapsedTimer held;
    held.start();
    reader.hardResetPort();
    QVERIFY2(held.elapsed() >= 10, qPrintable(QString::number(held.elapsed())));
    QVERIFY(log.contains(QStringLiteral("SR HARD_RESET done - isOpen=1 ")));
    QTest::qWait(50);
    QVERIFY(reader.isPortOpen());
    QCOMPARE(lost.size(), 0);
}

void TestSerialReader::aStreamIsReadInFewWakeUpsWithoutDelay_data()
{
    QTest::addColumn<int>("hz");
    QTest::addColumn<double>("readsPerRecord"); // at most
    // Read one by one, as each arrives, 1000 Hz costs 1000 wake-ups a second.
    QTest::newRow("1000 Hz") << 1000 << 0.5;
    QTest::newRow("500 Hz") << 500 << 0.8;
    QTest::newRow("100 Hz") << 100 << 1.0;
}

// Records written one at a time at the device's pace, with a pause of the line in the middle:
// a fast stream wakes the reader for a few records at a time, yet every chunk leaves within a
// few milliseconds of its last record, the chunks are the same, and the pause is one silence.
void TestSerialReader::aStreamIsReadInFewWakeUpsWithoutDelay()
{
    QFETCH(int, hz);
    QFETCH(double, readsPerRecord);
    using Clock = std::chrono::steady_clock;
    PtyPair pty;
    SerialReader reader;
    reader.openPort(pty.portPath(), 921600);
    reader.setFrequency(ushort(hz));
    const int chunkRecords = reader.dataRate() / 40;
    // Half a chunk waits when the line falls silent; it leaves alone when records come again.
    const int before = 15 * chunkRecords + chunkRecords / 2;
    const int after = 15 * chunkRecords;
    const QByteArray records = makeRecords(before + after);
    std::vector<Clock::time_point> written(size_t(before + after));
    struct Delivery
    {
        Clock::time_point at;
        QByteArray chunk;
    };
    QList<Delivery> delivered;
    connect(&reader, &SerialReader::packetsReady, this,
            [&delivered](qulonglong, ushort, const QByteArray& chunk) {
                delivered.append({Clock::now(), chunk});
            });
    Clock::time_point resumedAt;
    QSignalSpy resumed(&reader, &SerialReader::streamResumed);
    connect(&reader, &SerialReader::streamResumed, this,
            [&resumedAt] { resumedAt = Clock::now(); });

    std::thread device([&] {
        const auto period = std::chrono::microseconds(1'000'000 / hz);
        auto next = Clock::now();
        for (int i = 0; i < before + after; ++i) {
            if (i == before)
                next += std::chrono::milliseconds(kolix::link::timing::kLineSilenceMs + 100);
            std::this_thread::sleep_until(next);
            written[size_t(i)] = Clock::now();
            pty.write(records.mid(i * 40, 40));
            next += period;
        }
    });
    // A real event loop: the test's own waits sleep 10 ms between looks, a port reader
    // does not.
    QEventLoop loop;
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    connect(&reader, &SerialReader::packetsReady, &loop, [&] {
        if (reader.totalRx() == records.size())
            loop.quit();
    });
    loop.exec();
    device.join();

    QByteArray got;
    QList<int> sizes;
    std::vector<double> delaysMs;
    for (const Delivery& d : std::as_const(delivered)) {
        got += d.chunk;
        sizes.append(int(d.chunk.size()));
        const int last = int(got.size() / 40) - 1;
        delaysMs.push_back(
            std::chrono::duration<double, std::milli>(d.at - written[size_t(last)]).count());
    }
    QCOMPARE(got, records);
    QList<int> expectedSizes(15, chunkRecords * 40);
    expectedSizes.append(chunkRecords / 2 * 40);
    expectedSizes.append(QList<int>(15, chunkRecords * 40));
    QCOMPARE(sizes, expectedSizes);
    QCOMPARE(resumed.size(), 1);
    // The first record after the silence is read when it comes, not after a pause.
    const double resumeDelayMs =
        std::chrono::duration<double, std::milli>(resumedAt - written[size_t(before)]).count();
    QVERIFY2(resumeDelayMs < kolix::link::timing::kLineSilenceMs / 6.0,
             qPrintable(QString::number(resumeDelayMs)));
    // Timing on a shared machine, the sanitizers and a busy CI included: the typical chunk,
    // not the slowest, with room for the scheduler.
    std::sort(delaysMs.begin(), delaysMs.end());
    const double medianMs = delaysMs[delaysMs.size() / 2];
    QVERIFY2(medianMs <= kolix::link::timing::kReadCoalesceMs + 7,
             qPrintable(QString::number(medianMs)));
    const QString diagnostics = reader.getPortDiagnostics();
    const int reads = diagnostics.section(QStringLiteral("readyReadCnt="), 1).toInt();
    QVERIFY2(reads <= readsPerRecord * (before + after), qPrintable(diagnostics));
}

// The system clock stepped while records flow (a time sync, the user setting the clock): the
// stream goes on in whole chunks, with no silence announced that would move the stamps, no
// stall and no silence for the configuration wait. Only a real pause of the line is one.
void TestSerialReader::wallClockStepsAreNoSilence_data()
{
    QTest::addColumn<qint64>("wallStepMs");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("resumes");
    QTest::newRow("300 ms ahead") << qint64(300) << 0 << 0;
    QTest::newRow("300 ms back") << qint64(-300) << 0 << 0;
    QTest::newRow("10 s ahead") << qint64(10'000) << 0 << 0;
    QTest::newRow("an hour back") << qint64(-3'600'000) << 0 << 0;
    QTest::newRow("a real pause of the line") << qint64(0) << 400 << 1;
}

void TestSerialReader::wallClockStepsAreNoSilence()
{
    QFETCH(qint64, wallStepMs);
    QFETCH(int, pauseMs);
    QFETCH(int, resumes);
    PtyPair pty;
    SerialReader reader;
    qint64 wallOffsetMs = 0;
    kolix::link::ReaderClocks clocks = kolix::link::ReaderClocks::system();
    clocks.wallMs = [&wallOffsetMs, wall = clocks.wallMs] { return wall() + wallOffsetMs; };
    reader.setClocks(clocks);
    QSignalSpy chunks(&reader, &SerialReader::packetsReady);
    QSignalSpy resumed(&reader, &SerialReader::streamResumed);
    QSignalSpy stall(&reader, &SerialReader::stallDetected);
    reader.openPort(pty.portPath(), 921600);
    reader.setFrequency(100); // two records a chunk
    const QByteArray records = makeRecords(8);
    // One record every 10 ms, as at 100 Hz; the clock steps after the third.
    for (int i = 0; i < 8; ++i) {
        if (i == 3) {
            wallOffsetMs += wallStepMs;
            QTest::qWait(pauseMs);
        }
        QVERIFY(pty.write(records.mid(i * 40, 40)));
        QTRY_VERIFY_WITH_TIMEOUT(reader.totalRx() == (i + 1) * 40, kWaitMs);
        QTest::qWait(10);
    }
    QCOMPARE(resumed.size(), resumes);
    QByteArray delivered;
    for (const QList<QVariant>& chunk : std::as_const(chunks))
        delivered += chunk.at(2).toByteArray();
    // The last record after a pause waits for its chunk's second.
    QCOMPARE(delivered, records.left((resumes == 0 ? 8 : 7) * 40));
    if (resumes == 0) {
        QCOMPARE(chunks.size(), 4);
    } else {
        // The record before the pause left alone; the one after it began the next chunk, dated
        // by the wall clock of its arrival.
        QCOMPARE(chunks.at(1).at(2).toByteArray(), records.mid(2 * 40, 40));
        QVERIFY(qAbs(resumed.at(0).at(0).toLongLong() - QDateTime::currentMSecsSinceEpoch()) <
                kWaitMs);
    }
    QVERIFY(QMetaObject::invokeMethod(&reader, "checkPortStatus"));
    QCOMPARE(stall.size(), 0);
    QVERIFY2(reader.msSinceLastRx() < 1000, qPrintable(QString::number(reader.msSinceLastRx())));
}

QTEST_GUILESS_MAIN(TestSerialReader)
#include "tst_serial_reader.moc"
