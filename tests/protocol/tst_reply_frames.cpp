/*
 * Checks the two reply assemblers, which collect bytes read from the device in any pieces and hand
 * back one complete frame. A calibration frame is AA AA, kCalibrationBlockSize payload bytes and a
 * 55 55 trailer. Its feed reports Waiting, Complete or BadTrailer, how many leading bytes it slid
 * past, and the payload. A status frame starts AA AA 43 with a two-byte firmware id and ends 55
 * 55; it is 34 bytes long below firmware 404 and 35 from 404 on. Both assemblers cut their buffers
 * back when no header turns up.
 */
#include "protocol/reply_frames.h"

#include <QTest>

using namespace kolix::protocol;
using Outcome = CalibrationFrameAssembler::Outcome;

namespace {

// Payload bytes vary with their position, so a shifted or truncated copy fails the comparison.
QByteArray calibrationPayload()
{
    QByteArray p(kCalibrationBlockSize, '\0');
    for (int i = 0; i < p.size(); ++i)
        p[i] = char((i * 7 + 3) & 0xFF);
    return p;
}

QByteArray makeCalibrationFrame(const QByteArray& trailer = QByteArray("\x55\x55", 2))
{
    return QByteArray("\xAA\xAA", 2) + calibrationPayload() + trailer;
}

QByteArray makeStatusFrame(int firmwareId)
{
    // Length follows the firmware id: 403 gives 34 bytes and 404 gives 35; the filler bytes are
    // 01.
    const int length = firmwareId < 404 ? 34 : 35;
    QByteArray f(length, '\x01');
    f[0] = char(0xAA);
    f[1] = char(0xAA);
    f[2] = 0x43;
    // The firmware id is big-endian in bytes 3 and 4, e.g. 404 is 01 94.
    f[3] = char(firmwareId >> 8);
    f[4] = char(firmwareId & 0xFF);
    f[length - 2] = 0x55;
    f[length - 1] = 0x55;
    return f;
}

} // namespace

class TestReplyFrames : public QObject
{
    Q_OBJECT
private slots:
    void assemblesCalibrationFrame_data();
    void assemblesCalibrationFrame();
    void calibrationBufferWithoutHeaderKeepsOneByte();
    void assemblesStatusFrame_data();
    void assemblesStatusFrame();
    void statusBufferIsCutBack();
};

void TestReplyFrames::assemblesCalibrationFrame_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("piece");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("slide");
    QTest::addColumn<int>("reportedAtByte");

    // reportedAtByte is the stream offset where the outcome arrives. A whole frame is 2120 bytes,
    // so the payload is 2116.
    QTest::newRow("one read") << makeCalibrationFrame() << 0 << int(Outcome::Complete) << 0 << 2120;
    QTest::newRow("64-byte pieces")
        << makeCalibrationFrame() << 64 << int(Outcome::Complete) << 0 << 2120;
    QTest::newRow("1-byte pieces")
        << makeCalibrationFrame() << 1 << int(Outcome::Complete) << 0 << 2120;
    // Three stray bytes are slid past before the header, so the outcome arrives three bytes later,
    // at 2123.
    QTest::newRow("three stray bytes") << QByteArray("\x01\x02\x03", 3) + makeCalibrationFrame()
                                       << 0 << int(Outcome::Complete) << 3 << 2123;
    QTest::newRow("bad trailer 55 54") << makeCalibrationFrame(QByteArray("\x55\x54", 2)) << 64
                                       << int(Outcome::BadTrailer) << 0 << 2120;
    // The stream goes in as one read, so all 2170 bytes count as fed; the 50 extra bytes don't
    // change the outcome.
    QTest::newRow("extra bytes after the frame") << makeCalibrationFrame() + QByteArray(50, '\x09')
                                                 << 0 << int(Outcome::Complete) << 0 << 2170;
}

void TestReplyFrames::assemblesCalibrationFrame()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, piece);
    QFETCH(int, outcome);
    QFETCH(int, slide);
    QFETCH(int, reportedAtByte);

    CalibrationFrameAssembler a;
    // Piece 0 feeds the whole stream in one read.
    const int step = piece > 0 ? piece : int(stream.size());
    int fed = 0;
    int totalSlide = 0;
    QByteArray payload;
    Outcome result = Outcome::Waiting;
    // Feeding stops at the first outcome other than Waiting, so later pieces are never fed.
    while (fed < stream.size() && result == Outcome::Waiting) {
        const QByteArray bytes = stream.mid(fed, step);
        fed += int(bytes.size());
        qsizetype s = 0;
        result = a.feed(bytes, &s, &payload);
        totalSlide += int(s);
    }
    QCOMPARE(int(result), outcome);
    QCOMPARE(totalSlide, slide);
    // With pieces, feeding stops at the end of the piece holding the reported byte. For 64-byte
    // pieces that is ceil(2120/64) × 64 = 2176, capped at the stream's 2120 bytes.
    QCOMPARE(fed, piece > 0 ? qMin(int(stream.size()), ((reportedAtByte + step - 1) / step) * step)
                            : reportedAtByte);
    if (result == Outcome::Complete)
        QCOMPARE(payload, calibrationPayload());
    // After an outcome the assembler's buffer is empty, even after a bad trailer.
    QCOMPARE(a.size(), qsizetype(0));
}

void TestReplyFrames::calibrationBufferWithoutHeaderKeepsOneByte()
{
    CalibrationFrameAssembler a;
    QByteArray noise(2200, '\x00');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char(i % 40 == 38 ? 0xAA : (i % 40 == 39 ? 0x55 : 0x10));
    QCOMPARE(a.feed(noise, nullptr, nullptr), Outcome::Waiting);
    // Without a header the buffer shrinks to its last byte, which could still begin one.
    QCOMPARE(a.size(), qsizetype(1));
    // A header that was split across the cut still completes.
    CalibrationFrameAssembler b;
    QByteArray tail = noise;
    tail[tail.size() - 2] = 0x10;
    // Here the kept byte is AA. The frame fed next lacks its first AA, so the header forms only
    // across the cut.
    tail[tail.size() - 1] = char(0xAA);
    QCOMPARE(b.feed(tail, nullptr, nullptr), Outcome::Waiting);
    QByteArray payload;
    QCOMPARE(b.feed(makeCalibrationFrame().mid(1), nullptr, &payload), Outcome::Complete);
    QCOMPARE(payload, calibrationPayload());
}

void TestReplyFrames::assemblesStatusFrame_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("firmware 403, 34 bytes") << makeStatusFrame(403) << 0 << makeStatusFrame(403);
    QTest::newRow("firmware 404, 35 bytes") << makeStatusFrame(404) << 0 << makeStatusFrame(404);
    QTest::newRow("404 in 5-byte pieces") << makeStatusFrame(404) << 5 << makeStatusFrame(404);
    QTest::newRow("10 stray bytes in front")
        << QByteArray(10, '\x07') + makeStatusFrame(404) << 0 << makeStatusFrame(404);
    // 120 bytes of 55 come before the frame and 9 filler bytes after it, fed 7 at a time. The
    // frame must be found among them, and the trailing bytes are not part of it.
    QTest::newRow("records in front")
        << QByteArray(120, '\x55') + makeStatusFrame(403) + QByteArray(9, '\x01') << 7
        << makeStatusFrame(403);
}

void TestReplyFrames::assemblesStatusFrame()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, piece);
    QFETCH(QByteArray, frame);

    StatusFrameAssembler a;
    const int step = piece > 0 ? piece : int(stream.size());
    QByteArray got;
    bool done = false;
    for (int at = 0; at < stream.size() && !done; at += step)
        done = a.feed(stream.mid(at, step), &got);
    QVERIFY(done);
    QCOMPARE(got, frame);

    // 404 needs its 35th byte: 34 bytes are not enough.
    if (frame.size() == 35) {
        StatusFrameAssembler b;
        QVERIFY(!b.feed(frame.left(34), &got));
        QVERIFY(b.feed(frame.right(1), &got));
    }
}

void TestReplyFrames::statusBufferIsCutBack()
{
    StatusFrameAssembler a;
    QByteArray got;
    // 513 bytes without a header leave only the last 40 in the buffer.
    QVERIFY(!a.feed(QByteArray(513, '\x11'), &got));
    QCOMPARE(a.size(), qsizetype(40));
    // Header-less bytes ahead of a partial frame are dropped while the partial frame is kept, so
    // the remaining bytes complete it.
    QVERIFY(!a.feed(QByteArray(100, '\x11') + makeStatusFrame(404).left(20), &got));
    QVERIFY(a.feed(makeStatusFrame(404).mid(20), &got));
    QCOMPARE(got, makeStatusFrame(404));
}

QTEST_GUILESS_MAIN(TestReplyFrames)
#include "tst_reply_frames.moc"
