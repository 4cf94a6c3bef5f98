// One link log file: repeated lines limited with a count of what was left out, the file capped
// in size with one previous copy, and every line in the file as soon as it is written. Time is
// a clock the test moves.
#include "link/link_log.h"
#include "platform/log_rotation.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using kolix::link::LinkLogFile;
using kolix::link::LinkLogLimits;

namespace {

// The texts of the file's lines, without their time stamps.
QStringList textsIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} - "));
    QStringList texts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QString text = QString::fromUtf8(line);
        const QRegularExpressionMatch match = stamp.match(text);
        texts << (match.hasMatch() ? text.mid(match.capturedLength()) : "unstamped: " + text);
    }
    return texts;
}

int countStarting(const QStringList& texts, const QString& start)
{
    int n = 0;
    for (const QString& text : texts)
        n += text.startsWith(start) ? 1 : 0;
    return n;
}

} // namespace

class TestLinkLog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;
    qint64 m_nowMs = 0;

    QString freshPath() { return m_dir.filePath(QStringLiteral("link%1.log").arg(++m_files)); }
    kolix::link::LogClock clock()
    {
        return [this] { return m_nowMs; };
    }

private slots:
    // A noisy line: two kinds of resync line a thousand times each within two seconds, with a
    // line of another kind among them. Each kind keeps its first lines; the count of the rest
    // is written once the window has passed, and then lines of the kind are written again.
    void repeatedLinesAreLimitedWithACount()
    {
        const QString path = freshPath();
        LinkLogLimits limits;
        limits.linesPerKind = 20;
        limits.windowMs = 60'000;
        LinkLogFile log(path, limits, clock());
        for (int i = 0; i < 1000; ++i) {
            log.append(QStringLiteral("SR RESYNC invalid=10 rxBuf=%1 head=[11 11]").arg(i));
            log.append(QStringLiteral("SR RESYNC_AGGRESSIVE skip 40 bytes, rxBuf=%1").arg(i));
            if (i % 400 == 0)
                log.append(QStringLiteral("SR TELEMETRY totalRx=%1").arg(i));
            m_nowMs += 2;
        }
        QStringList texts = textsIn(path);
        QCOMPARE(texts.size(), 20 + 20 + 3);
        QCOMPARE(countStarting(texts, "SR RESYNC invalid="), 20);
        QCOMPARE(countStarting(texts, "SR RESYNC_AGGRESSIVE skip"), 20);
        QCOMPARE(texts.first(), QStringLiteral("SR RESYNC invalid=10 rxBuf=0 head=[11 11]"));

        // Told when a line of any kind comes after the window.
        m_nowMs = 60'000;
        log.append(QStringLiteral("SR TELEMETRY totalRx=1"));
        texts = textsIn(path);
        QCOMPARE(texts.size(), 43 + 3);
        QStringList told = texts.mid(43, 2);
        told.sort();
        QCOMPARE(told,
                 (QStringList{"SR RESYNC (980 more such lines left out within 60 s)",
                              "SR RESYNC_AGGRESSIVE (980 more such lines left out within 60 s)"}));
        QCOMPARE(texts.last(), QStringLiteral("SR TELEMETRY totalRx=1"));

        // A new window: the next burst starts with whole lines again.
        for (int i = 0; i < 30; ++i)
            log.append(QStringLiteral("SR RESYNC invalid=10 rxBuf=%1 head=[]").arg(i));
        QCOMPARE(countStarting(textsIn(path), "SR RESYNC invalid="), 40);
    }

    // Only kinds that repeat with the data are limited. A line that diagnoses the link is kept
    // however often its first words came within the minute: the last line of an escalation
    // shares them with the steps before it.
    void onlyLinesThatRepeatWithTheDataAreLimited_data()
    {
        QTest::addColumn<QStringList>("burst"); // appended in turn, %1 = the line's number
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("written");
        const auto one = [](const char* line) { return QStringList{QString::fromUtf8(line)}; };
        QTest::newRow("recovery escalation ends in its failure")
            << QStringList{"SP RECOVER start mode=NORMAL attemptTotal=%1 stalls=0 timeouts=0",
                           "SP RECOVER step=DRAIN maxMs=500", "SP RECOVER step=CLOSE",
                           "SP RECOVER fail maxAttempts=4 timeoutCount=%1"}
            << 10 << 40;
        QTest::newRow("init of every recovery in a minute")
            << QStringList{"SP INIT step=1/9 cmd=STOP", "SP INIT step=9/9 cmd=START"} << 30 << 60;
        QTest::newRow("re-open waits") << one("SP REOPEN_WAIT port=x enumerated=false "
                                              "attempt=%1/10 backoff=1000ms")
                                       << 30 << 30;
        QTest::newRow("opens") << one("SerialReader::openPort - Port: x Baud: %1") << 30 << 30;
        QTest::newRow("port closed") << one("SP PORT: Port closed (readerPortOpen=0)") << 30 << 30;
        QTest::newRow("write failures")
            << one("ERROR: SerialReader::writeData - Port not open! isOpen: false") << 30 << 30;
        QTest::newRow("pump sends")
            << one("serial_port::timeout - Sending command, buffer size: %1") << 30 << 30;
        QTest::newRow("resyncs") << one("SR RESYNC invalid=%1 rxBuf=80 head=[11]") << 30 << 20;
        QTest::newRow("aggressive skips")
            << one("SR RESYNC_AGGRESSIVE skip 40 bytes, rxBuf=%1") << 30 << 20;
        QTest::newRow("junk records")
            << one("SR VALIDATE_FAIL (footer OK but data invalid) skip 40 bytes") << 30 << 20;
        QTest::newRow("CRC faults") << one("SR CRC_FAIL cnt=%1 streak=1") << 30 << 20;
        QTest::newRow("sequence gaps") << one("SR SEQ_GAP lost=1 total=%1 olay=%1") << 30 << 20;
        QTest::newRow("sequence rebases")
            << one("SR SEQ_REBASE (cihaz reset?) seq=%1 last=0") << 30 << 20;
        QTest::newRow("empty reads")
            << one("SerialReader::onReadyRead - No data received") << 30 << 20;
    }

    void onlyLinesThatRepeatWithTheDataAreLimited()
    {
        QFETCH(QStringList, burst);
        QFETCH(int, times);
        QFETCH(int, written);
        const QString path = freshPath();
        {
            LinkLogLimits limits;
            limits.linesPerKind = 20;
            LinkLogFile log(path, limits, clock());
            for (int i = 0; i < times; ++i) {
                for (const QString& line : burst)
                    log.append(line.contains(QLatin1String("%1")) ? line.arg(i) : line);
                m_nowMs += 100;
            }
            QCOMPARE(textsIn(path).size(), written);
            if (written == times * burst.size())
                QCOMPARE(textsIn(path).last(), burst.last().contains(QLatin1String("%1"))
                                                   ? burst.last().arg(times - 1)
                                                   : burst.last());
        }
        // Only what was left out is counted at the end.
        QCOMPARE(textsIn(path).size(), written == times * burst.size() ? written : written + 1);
    }

    // What is still left out when the program ends is told then.
    void countsLeftOutAreWrittenAtTheEnd()
    {
        const QString path = freshPath();
        {
            LinkLogLimits limits;
            limits.linesPerKind = 3;
            LinkLogFile log(path, limits, clock());
            for (int i = 0; i < 10; ++i)
                log.append(QStringLiteral("SR CRC_FAIL cnt=%1 streak=%1").arg(i));
        }
        const QStringList texts = textsIn(path);
        QCOMPARE(texts.size(), 4);
        QCOMPARE(texts.last(), QStringLiteral("SR CRC_FAIL (7 more such lines left out within "
                                              "60 s)"));
    }

    // Above its cap the file becomes its previous copy, replacing the one before; lines stay
    // whole and in order from the previous copy to the current file.
    void fileIsCappedWithOnePreviousCopy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("KOLIX-9RX_SerialReader.log"));
        LinkLogLimits limits;
        limits.maxFileBytes = 4096;
        limits.linesPerKind = 1'000'000;
        LinkLogFile log(path, limits, clock());
        for (int i = 0; i < 1000; ++i)
            log.append(QStringLiteral("SR LINE %1 of a log that keeps growing").arg(i));

        const QString previous = kolix::platform::previousLogPath(path);
        QCOMPARE(previous, dir.filePath(QStringLiteral("KOLIX-9RX_SerialReader.1.log")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        QVERIFY(QFileInfo(path).size() <= limits.maxFileBytes);
        QVERIFY(QFileInfo(previous).size() <= limits.maxFileBytes);
        QVERIFY(QFileInfo(previous).size() > limits.maxFileBytes / 2);
        const QStringList texts = textsIn(previous) + textsIn(path);
        QCOMPARE(texts.last(), QStringLiteral("SR LINE 999 of a log that keeps growing"));
        const int first = texts.first().section(' ', 2, 2).toInt();
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(texts.at(i),
                     QStringLiteral("SR LINE %1 of a log that keeps growing").arg(first + i));
    }

    // A file left far above the cap by an earlier session is moved aside at the first line.
    void oversizedFileFromBeforeIsMovedAside()
    {
        const QString path = freshPath();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(10'000));
        }
        LinkLogLimits limits;
        limits.maxFileBytes = 4096;
        LinkLogFile log(path, limits, clock());
        log.append(QStringLiteral("serial_port created - Reader thread started"));
        QCOMPARE(textsIn(path), QStringList{"serial_port created - Reader thread started"});
        QCOMPARE(QFileInfo(kolix::platform::previousLogPath(path)).size(), 10'000);
    }

    // Each line is in the file as soon as it is written, so a crash loses none of them; a file
    // removed meanwhile is begun again.
    void linesAreInTheFileAtOnce()
    {
        const QString path = freshPath();
        LinkLogFile log(path, {}, clock());
        log.append(QStringLiteral("SR PORT_CLOSED port=x"));
        QCOMPARE(textsIn(path), QStringList{"SR PORT_CLOSED port=x"});
        QVERIFY(QFile::remove(path));
        log.append(QStringLiteral("SR PORT_REOPENED closedDuration=5ms port=x"));
        QCOMPARE(textsIn(path), QStringList{"SR PORT_REOPENED closedDuration=5ms port=x"});
    }
};

QTEST_GUILESS_MAIN(TestLinkLog)
#include "tst_link_log.moc"
