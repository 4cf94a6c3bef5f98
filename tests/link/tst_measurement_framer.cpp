/*
 * Tests MeasurementFramer, which takes raw bytes with an arrival time, finds and validates
 * fixed-size records, and hands them out in chunks. A FramerRecorder captures what the framer
 * reports (chunks, log lines, warnings, sequence gaps, resume notes), and a FramerLogBudget
 * supplies its log caps. Records come from makeRecord and makeRecords in the test support code,
 * each 40 bytes long. The cases cover resync through junk, per-record validation, the CRC gate
 * switching itself off, sequence gaps and rebases, chunk size by rate, silence ending a chunk,
 * overflow discard and the per-record log caps.
 */
#include "link/measurement_framer.h"
#include "protocol/device_command.h"
#include "support/records.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace kolix::link;
using namespace kolix::protocol;
using namespace linktest;

namespace {

// Junk that never holds the end marker pair and never ends in AA.
QByteArray garbage(int n, quint32 seed = 7)
{
    // A linear congruential generator: the same seed always gives the same junk, so expected
    // resync lines can rebuild their head bytes from another call with the same seed.
    QByteArray g;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        char b = char((seed >> 16) & 0xFF);
        if (uchar(b) == 0xAA)
            b = 0x11;
        g += b;
    }
    return g;
}

// A piece of 0 or less feeds the whole stream in one call. Otherwise the stream goes in slices of
// that many bytes, the last possibly shorter, all at the same time, so no silence is ever seen.
void feedInPieces(MeasurementFramer& f, const QByteArray& stream, int piece, qint64 now = 1000)
{
    if (piece <= 0) {
        f.feed(stream, now);
        return;
    }
    for (qsizetype at = 0; at < stream.size(); at += piece)
        f.feed(stream.mid(at, piece), now);
}

} // namespace

class TestMeasurementFramer : public QObject
{
    Q_OBJECT
private slots:
    void recoversRecordsFromAnyStream_data();
    void recoversRecordsFromAnyStream();
    void resyncLogsMatchTheDocumentedExamples();
    void rejectsImpossibleRecords_data();
    void rejectsImpossibleRecords();
    void crcGateShutsItselfOffAfterALongStreak_data();
    void crcGateShutsItselfOffAfterALongStreak();
    void sequenceGapsAndRebases_data();
    void sequenceGapsAndRebases();
    void chunkSizeFollowsTheRate_data();
    void chunkSizeFollowsTheRate();
    void silenceEndsAChunk_data();
    void silenceEndsAChunk();
    void oversizedBufferIsDiscardedWhole();
    void perRecordLogLinesAreCapped();
};

// Junk of 9, 10 and 11 bytes sits either side of the point where single silent drops turn into
// logged resyncs. Reads of 39 and 41 bytes fall either side of one record.
void TestMeasurementFramer::recoversRecordsFromAnyStream_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("junkBetween");
    QTest::addColumn<int>("piece");

    const QByteArray rec = makeRecord();
    QTest::newRow("clean, one read") << QByteArray() << 12 << 0 << 0;
    QTest::newRow("clean, byte by byte") << QByteArray() << 5 << 0 << 1;
    QTest::newRow("clean, 7-byte reads") << QByteArray() << 12 << 0 << 7;
    QTest::newRow("clean, 39-byte reads") << QByteArray() << 12 << 0 << 39;
    QTest::newRow("clean, 41-byte reads") << QByteArray() << 12 << 0 << 41;
    QTest::newRow("9 junk bytes") << garbage(9) << 6 << 0 << 0;
    QTest::newRow("10 junk bytes") << garbage(10) << 6 << 0 << 0;
    QTest::newRow("11 junk bytes") << garbage(11) << 6 << 0 << 0;
    QTest::newRow("100 junk bytes") << garbage(100) << 6 << 0 << 0;
    QTest::newRow("100 junk bytes, 13-byte reads") << garbage(100) << 6 << 0 << 13;
    QTest::newRow("4000 junk bytes") << garbage(4000) << 6 << 0 << 0;
    QTest::newRow("mid-record start, 10-byte tail") << rec.right(10) << 6 << 0 << 0;
    QTest::newRow("mid-record start, 30-byte tail") << rec.right(30) << 6 << 0 << 0;
    QTest::newRow("mid-record start, 39-byte tail") << rec.right(39) << 6 << 0 << 0;
    QTest::newRow("mid-record start, 2-byte tail") << rec.right(2) << 6 << 0 << 0;
    QTest::newRow("7 junk bytes between records") << QByteArray() << 8 << 7 << 0;
    QTest::newRow("23 junk bytes between records, 16-byte reads") << QByteArray() << 8 << 23 << 16;
}

// Each record gets its own sequence number, and junk goes only between records, never after the
// last one. Byte-for-byte delivery plus an empty buffer shows that nothing was lost or held back.
void TestMeasurementFramer::recoversRecordsFromAnyStream()
{
    QFETCH(QByteArray, prefix);
    QFETCH(int, records);
    QFETCH(int, junkBetween);
    QFETCH(int, piece);

    QByteArray stream = prefix;
    QByteArray expected;
    for (int i = 0; i < records; ++i) {
        const QByteArray r = makeRecords(1, quint16(i));
        stream += r;
        expected += r;
        if (junkBetween > 0 && i + 1 < records)
            stream += garbage(junkBetween, quint32(i + 3));
    }
    FramerRecorder rec;
    FramerLogBudget budget;
    MeasurementFramer framer(rec, budget);
    feedInPieces(framer, stream, piece);

    QCOMPARE(rec.delivered().size(), expected.size());
    QCOMPARE(rec.delivered(), expected);
    QCOMPARE(framer.bufferedBytes(), qsizetype(0));
    QCOMPARE(rec.countLogs(QStringLiteral("SR VALIDATE_FAIL")), 0);
}

void TestMeasurementFramer::resyncLogsMatchTheDocumentedExamples()
{
    {
        // Nine junk bytes: dropped one by one, silently, and the count returns to 0.
        FramerRecorder rec;
        FramerLogBudget budget;
        MeasurementFramer framer(rec, budget);
        // With the default chunk size one record makes one chunk, so the count of 1 shows the
        // record survived the nine junk bytes.
        framer.feed(garbage(9) + makeRecords(1), 1000);
        QCOMPARE(rec.chunks.size(), 1);
        QCOMPARE(rec.countLogs(QStringLiteral("SR RESYNC")), 0);
        QCOMPARE(framer.invalidCount(), 0);
    }
    {
        // 100 junk bytes in one read: ten single drops, a 40-byte skip, ten more, another skip.
        FramerRecorder rec;
        FramerLogBudget budget;
        MeasurementFramer framer(rec, budget);
        const QByteArray junk = garbage(100);
        // Worked trace: the buffer starts at 100+120 = 220 bytes. Ten single drops leave 210, with
        // head at junk offset 10. A 40-byte skip leaves 170, ten more drops leave 160 with head at
        // offset 60, and a second skip leaves 120, exactly the three records.
        framer.feed(junk + makeRecords(3), 1000);
        const QStringList resync = rec.logs.filter(QStringLiteral("SR RESYNC"));
        const QStringList expected = {
            QStringLiteral("SR RESYNC invalid=10 rxBuf=210 head=[%1]")
                .arg(hexBytes(junk.mid(10, 6))),
            QStringLiteral("SR RESYNC_AGGRESSIVE skip 40 bytes, rxBuf=170"),
            QStringLiteral("SR RESYNC invalid=10 rxBuf=160 head=[%1]")
                .arg(hexBytes(junk.mid(60, 6))),
            QStringLiteral("SR RESYNC_AGGRESSIVE skip 40 bytes, rxBuf=120"),
        };
        QCOMPARE(resync, expected);
        QCOMPARE(rec.delivered(), makeRecords(3));
    }
}

void TestMeasurementFramer::rejectsImpossibleRecords_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("gate");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("logLine");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The lambda sets a single channel index; the row names count channels from 1 while the log
    // counts from 0, so "channel 3" logs ch2.
    auto with = [](int ch, float v) {
        RecordFields s;
        s.values[size_t(ch)] = v;
        return makeRecord(s);
    };
    RecordFields zeroTime;
    zeroTime.timeMs = 0;
    RecordFields badCrc;
    badCrc.goodCrc = false;

    QTest::newRow("NaN in channel 3 names ch2")
        << with(2, nan) << false << false << "SR VALIDATE_FAIL ch2=NaN/Inf packet rejected";
    QTest::newRow("-Inf in channel 1")
        << with(0, -inf) << false << false << "SR VALIDATE_FAIL ch0=NaN/Inf packet rejected";
    QTest::newRow("2.5e31 in channel 2")
        << with(1, 2.5e31f) << false << false
        << "SR VALIDATE_FAIL ch1=2.50e+31 exceeds limit, packet rejected";
    QTest::newRow("-2.5e31 in channel 4")
        << with(3, -2.5e31f) << false << false
        << "SR VALIDATE_FAIL ch3=-2.50e+31 exceeds limit, packet rejected";
    // 1e30 passes while ±2.5e31 fails, so the limit lies between them.
    QTest::newRow("1e30 is still a value") << with(1, 1e30f) << true << true << "";
    QTest::newRow("device time 0")
        << makeRecord(zeroTime) << false << false
        << "SR VALIDATE_FAIL timestamp=0, packet rejected (alignment issue)";
    // With the gate off a bad CRC is not checked and the record is delivered.
    QTest::newRow("bad CRC, gate off") << makeRecord(badCrc) << false << true << "";
    QTest::newRow("bad CRC, gate on")
        << makeRecord(badCrc) << true << false << "SR CRC_FAIL cnt=1 streak=1";
}

void TestMeasurementFramer::rejectsImpossibleRecords()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, gate);
    QFETCH(bool, accepted);
    QFETCH(QString, logLine);

    FramerRecorder rec;
    FramerLogBudget budget;
    MeasurementFramer framer(rec, budget);
    framer.setCrcCheckEnabled(gate);
    const QByteArray next = makeRecords(1, 1);
    framer.feed(record + next, 1000);

    // A rejected record costs exactly its 40 bytes: the one behind it still arrives.
    QCOMPARE(rec.delivered(), accepted ? record + next : next);
    if (!logLine.isEmpty())
        QVERIFY2(rec.logs.contains(logLine), qPrintable(rec.logs.join(QLatin1Char('\n'))));
    // Every rejection, whatever its cause, also writes the generic footer-OK line once.
    QCOMPARE(rec.countLogs(QStringLiteral("SR VALIDATE_FAIL (footer OK but data invalid)")),
             accepted ? 0 : 1);
}

void TestMeasurementFramer::crcGateShutsItselfOffAfterALongStreak_data()
{
    QTest::addColumn<QString>("pattern"); // one letter per 100 ms: b = bad CRC, g = good
    QTest::addColumn<int>("offAtIndex");  // record whose failure turns the gate off, -1 = never

    // Eight records at 100 ms steps span 0 to 700 ms.
    QTest::newRow("eight failures in 700 ms keep it on") << QString(8, QLatin1Char('b')) << -1;
    // Record 20 fails at 2000 ms, 2000 ms after the first failure, and that switches the gate off.
    // Only the four records after it (25-20-1) are delivered.
    QTest::newRow("first failure at 2000 ms turns it off") << QString(25, QLatin1Char('b')) << 20;
    // The good record at index 15 restarts the streak; the 15 failures after it span only 1600 to
    // 3000 ms.
    QTest::newRow("a good record restarts the streak")
        << QString(15, QLatin1Char('b')) + QLatin1Char('g') + QString(15, QLatin1Char('b')) << -1;
}

void TestMeasurementFramer::crcGateShutsItselfOffAfterALongStreak()
{
    QFETCH(QString, pattern);
    QFETCH(int, offAtIndex);

    FramerRecorder rec;
    FramerLogBudget budget;
    MeasurementFramer framer(rec, budget);
    framer.setCrcCheckEnabled(true);
    int offAt = -1;
    for (int i = 0; i < pattern.size(); ++i) {
        RecordFields s;
        s.seq = quint16(i);
        s.goodCrc = pattern.at(i) == QLatin1Char('g');
        // Each record arrives 100 ms after the previous one, so index i stands at 100 × i ms.
        framer.feed(makeRecord(s), 100 * i);
        if (offAt < 0 && !framer.crcGate())
            offAt = i;
    }
    QCOMPARE(offAt, offAtIndex);
    // Exactly one warning goes out when the gate turns off, and none if it never does.
    QCOMPARE(rec.warnings.size(), offAtIndex < 0 ? 0 : 1);
    if (offAtIndex >= 0) {
        QCOMPARE(rec.countLogs(QStringLiteral("SR CRC_GATE AUTO-DISABLED")), 1);
        // With the gate off, records with a bad CRC are delivered again.
        QCOMPARE(rec.chunks.size(), pattern.size() - offAtIndex - 1);
    }
}

void TestMeasurementFramer::sequenceGapsAndRebases_data()
{
    QTest::addColumn<QList<int>>("sequence");
    QTest::addColumn<QList<uint>>("gaps");
    QTest::addColumn<int>("rebases");

    QTest::newRow("in order") << QList<int>{1, 2, 3, 4} << QList<uint>{} << 0;
    // Going from 11 to 15 skips 12, 13 and 14.
    QTest::newRow("10 11 15 loses three") << QList<int>{10, 11, 15} << QList<uint>{3} << 0;
    QTest::newRow("wraps 65535 to 0") << QList<int>{65534, 65535, 0, 1} << QList<uint>{} << 0;
    QTest::newRow("repeat is a rebase") << QList<int>{100, 100, 101} << QList<uint>{} << 1;
    QTest::newRow("step backwards is a rebase") << QList<int>{100, 50, 51} << QList<uint>{} << 1;
    // From 5 to 4102 the step is 4097, which skips 4096 numbers and is still counted as a gap; a
    // step of 4098 counts as a rebase.
    QTest::newRow("largest gap 4097") << QList<int>{5, 4102} << QList<uint>{4096} << 0;
    QTest::newRow("jump of 4098 is a rebase") << QList<int>{5, 4103, 4104} << QList<uint>{} << 1;
    // Numbers wrap at 16 bits: 65534 to 2 skips 65535, 0 and 1.
    QTest::newRow("gap across the wrap") << QList<int>{65534, 2} << QList<uint>{3} << 0;
}

void TestMeasurementFramer::sequenceGapsAndRebases()
{
    QFETCH(QList<int>, sequence);
    QFETCH(QList<uint>, gaps);
    QFETCH(int, rebases);

    FramerRecorder rec;
    FramerLogBudget budget;
    MeasurementFramer framer(rec, budget);
    framer.setCrcCheckEnabled(true);
    for (int seq : sequence) {
        RecordFields s;
        s.seq = quint16(seq);
        framer.feed(makeRecord(s), 1000);
    }
    QCOMPARE(rec.gaps, gaps);
    QCOMPARE(rec.countLogs(QStringLiteral("SR SEQ_REBASE")), rebases);
    // Every record is delivered whatever the sequence check finds.
    QCOMPARE(rec.chunks.size(), sequence.size());

    // After forgetting the sequence the next record is never a gap.
    framer.forgetSequence();
    RecordFields far;
    far.seq = 30000;
    framer.feed(makeRecord(far), 1000);
    QCOMPARE(rec.gaps, gaps);
}

void TestMeasurementFramer::chunkSizeFollowsTheRate_data()
{
    QTest::addColumn<int>("hz");
    QTest::addColumn<int>("chunkBytes");
    // Chunks hold 40 × recordsPerChunk(hz) bytes: 20 records at 1000 Hz, down to a single record
    // at 50 Hz and below, including 0.
    QTest::newRow("1000 Hz") << 1000 << 800;
    QTest::newRow("500 Hz") << 500 << 400;
    QTest::newRow("200 Hz") << 200 << 160;
    QTest::newRow("100 Hz") << 100 << 80;
    QTest::newRow("50 Hz") << 50 << 40;
    QTest::newRow("20 Hz") << 20 << 40;
    QTest::newRow("4 Hz") << 4 << 40;
    QTest::newRow("0") << 0 << 40;
}

void TestMeasurementFramer::chunkSizeFollowsTheRate()
{
    QFETCH(int, hz);
    QFETCH(int, chunkBytes);

    FramerRecorder rec;
    FramerLogBudget budget;
    MeasurementFramer framer(rec, budget);
    framer.setChunkSize(kRecordSize * recordsPerChunk(hz));
    const int perChunk = chunkBytes / kRecordSize;
    const QByteArray records = makeRecords(2 * perChunk + 1);
    // One record short of a chunk: nothing yet.
    if (perChunk > 1) {
        // Feeding perChunk-1 records first must deliver nothing.
        framer.feed(records.left((perChunk - 1) * kRecordSize), 1000);
        QCOMPARE(rec.chunks.size(), 0);
    }
    // This read brings the total to 2 × perChunk records, so exactly two full chunks go out. With
    // one record per chunk the first feed is skipped and this read holds two records.
    framer.feed(records.mid((perChunk - 1) * kRecordSize, (perChunk + 1) * kRecordSize), 1000);
    QCOMPARE(rec.chunks.size(), 2);
    for (const QByteArray& c : rec.chunks)
        QCOMPARE(c.size(), chunkBytes);
    QCOMPARE(rec.delivered(), records.left(2 * chunkBytes));
    if (perChunk > 1) {
        // The odd record waits alone: it makes no chunk, and 40 bytes stay pending.
        framer.feed(records.right(kRecordSize), 1000);
        QCOMPARE(rec.chunks.size(), 2);
        QCOMPARE(framer.pendingValidBytes(), qsizetype(kRecordSize));
    }

    // Clearing (a new rate) discards the partly filled chunk.
    framer.clearBuffers();
    QCOMPARE(framer.pendingValidBytes(), qsizetype(0));
}

// Records that waited for their chunk go on when the line falls silent, and the first record
// after the silence starts the next chunk, announced with its arrival time; a shorter pause
// changes nothing, and a silence spans a clear of the buffers (a re-opened port).
// A silence is a pause of the line on the monotonic clock; a step of the wall clock between two
// reads is none, whichever way and however far, and only dates the arrival after a real one.
void TestMeasurementFramer::silenceEndsAChunk_data()
{
    QTest::addColumn<qint64>("pauseMs");
    QTest::addColumn<qint64>("wallStepMs");
    QTest::addColumn<bool>("clearedMeanwhile");
    QTest::addColumn<QList<int>>("chunkRecords");
    QTest::addColumn<QStringList>("resumes");
    const QList<int> unbroken{20, 20};
    // 299 ms is still no silence; 300 ms is.
    QTest::newRow("pause shorter than a silence")
        << qint64(299) << qint64(0) << false << unbroken << QStringList{};
    // The 15 records waiting for an 800-byte chunk go out when the silence is seen, and the 8 plus
    // 32 records after it fill two chunks of 20.
    QTest::newRow("silence") << qint64(300) << qint64(0) << false << QList<int>{15, 20, 20}
                             << QStringList{"resumed after 300 ms at 1300 with 8 records, before "
                                            "chunk 1"};
    // The clear discards the first 15 records, so the resume names chunk 0 and delivery starts at
    // record 15.
    QTest::newRow("silence over a re-open")
        << qint64(8000) << qint64(0) << true << unbroken
        << QStringList{"resumed after 8000 ms at 9000 with 8 records, before chunk 0"};
    QTest::newRow("wall clock 300 ms ahead")
        << qint64(10) << qint64(300) << false << unbroken << QStringList{};
    QTest::newRow("wall clock 300 ms back")
        << qint64(10) << qint64(-300) << false << unbroken << QStringList{};
    QTest::newRow("wall clock 5 s back")
        << qint64(10) << qint64(-5000) << false << unbroken << QStringList{};
    QTest::newRow("wall clock an hour ahead")
        << qint64(10) << qint64(3'600'000) << false << unbroken << QStringList{};
    // The monotonic pause of 400 ms ends the chunk, while the arrival is dated on the wall clock:
    // 1000+400-1000 = 400.
    QTest::newRow("silence while the wall clock stepped back")
        << qint64(400) << qint64(-1000) << false << QList<int>{15, 20, 20}
        << QStringList{"resumed after 400 ms at 400 with 8 records, before chunk 1"};
}

void TestMeasurementFramer::silenceEndsAChunk()
{
    QFETCH(qint64, pauseMs);
    QFETCH(qint64, wallStepMs);
    QFETCH(bool, clearedMeanwhile);
    QFETCH(QList<int>, chunkRecords);
    QFETCH(QStringList, resumes);

    FramerRecorder rec;
    FramerLogBudget budget;
    MeasurementFramer framer(rec, budget);
    framer.setChunkSize(800);
    const QByteArray records = makeRecords(55);
    // The wall clock stands where the monotonic one does until it steps between two reads.
    framer.feed(records.left(15 * kRecordSize), 1000, 1000);
    if (clearedMeanwhile)
        framer.clearBuffers();
    const qint64 at = 1000 + pauseMs;
    // The second and third reads keep the wall clock shifted by wallStepMs from the monotonic one.
    framer.feed(records.mid(15 * kRecordSize, 8 * kRecordSize), at, at + wallStepMs);
    framer.feed(records.mid(23 * kRecordSize), at + 10, at + 10 + wallStepMs);

    QList<int> sizes;
    for (const QByteArray& c : rec.chunks)
        sizes << int(c.size() / kRecordSize);
    QCOMPARE(sizes, chunkRecords);
    QCOMPARE(rec.resumes, resumes);
    // Three chunks mean all 55 records went out. Two chunks are 40 records, with 15 left pending,
    // counted from record 0, or from record 15 when the clear dropped the first ones.
    QCOMPARE(rec.delivered(), records.mid(clearedMeanwhile ? 15 * kRecordSize : 0,
                                          qsizetype(sizes.size() == 3 ? 55 : 40) * kRecordSize));
}

void TestMeasurementFramer::oversizedBufferIsDiscardedWhole()
{
    FramerRecorder rec;
    FramerLogBudget budget;
    MeasurementFramer framer(rec, budget);
    // One byte past the limit, which the expected log gives as 1048577 bytes.
    const QByteArray big(kMaxRxBufferBytes + 1, '\x11');
    framer.feed(big, 1000);
    QCOMPARE(rec.logs.first(),
             QStringLiteral("WARNING: Buffer overflow (1048577 bytes), clearing!"));
    QCOMPARE(framer.bufferedBytes(), qsizetype(0));
    // After the discard, the framer still delivers the next two records normally.
    framer.feed(makeRecords(2), 1000);
    QCOMPARE(rec.chunks.size(), 2);
}

void TestMeasurementFramer::perRecordLogLinesAreCapped()
{
    FramerRecorder rec;
    FramerLogBudget budget;
    MeasurementFramer framer(rec, budget);
    RecordFields nanFields;
    nanFields.values[1] = std::numeric_limits<float>::quiet_NaN();
    RecordFields zero;
    zero.timeMs = 0;
    QByteArray stream;
    // 15 pairs give 30 rejections, but only 20 generic lines and 10 of each specific kind are
    // written. The 30 good records then produce only 5 PACKET_OK and 5 EMIT lines.
    for (int i = 0; i < 15; ++i)
        stream += makeRecord(nanFields) + makeRecord(zero);
    stream += makeRecords(30);
    framer.feed(stream, 1000);
    QCOMPARE(rec.countLogs(QStringLiteral("SR VALIDATE_FAIL (footer OK")), 20);
    QCOMPARE(rec.countLogs(QStringLiteral("SR VALIDATE_FAIL ch1=NaN/Inf")), 10);
    QCOMPARE(rec.countLogs(QStringLiteral("SR VALIDATE_FAIL timestamp=0")), 10);
    QCOMPARE(rec.countLogs(QStringLiteral("SR PACKET_OK")), 5);
    QCOMPARE(rec.countLogs(QStringLiteral("SR EMIT")), 5);
    QCOMPARE(rec.logs.filter(QStringLiteral("SR PACKET_OK")).first(),
             QStringLiteral("SR PACKET_OK validPackets=40 bytes"));
    QCOMPARE(rec.logs.filter(QStringLiteral("SR EMIT")).first(),
             QStringLiteral("SR EMIT 40 bytes (1 packets)"));
}

QTEST_GUILESS_MAIN(TestMeasurementFramer)
#include "tst_measurement_framer.moc"
