// The link's per-record and per-tick log caps count from program start, process-wide. Each
// scenario therefore runs in a fresh process: the test starts itself again with the scenario's
// name and then reads the log files the child wrote.
#include "link/link_log.h"
#include "link/serial_port.h"
#include "link/serial_reader.h"
#include "support/pty_pair.h"
#include "support/records.h"
#include "support/spurious_wakeup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using linktest::LogTail;

namespace {

QString portLog()
{
    return kolix::link::linkLogPath(kolix::link::kSerialPortLogName);
}
QString readerLog()
{
    return kolix::link::linkLogPath(kolix::link::kSerialReaderLogName);
}

// Two link controllers, never connected, each ticking its pump 60 times.
int scenarioPump()
{
    serial_port a;
    serial_port b;
    for (int i = 0; i < 60; ++i) {
        a.timeout();
        b.timeout();
    }
    return 0;
}

// Two readers in turn, each reading records in many small reads and writing commands.
int scenarioReader()
{
    for (int round = 0; round < 2; ++round) {
        linktest::PtyPair pty;
        SerialReader reader;
        QSignalSpy packets(&reader, &SerialReader::packetsReady);
        reader.openPort(pty.portPath(), 921600);
        for (int i = 0; i < 8; ++i) {
            pty.write(linktest::makeRecords(1, quint16(i)));
            if (!packets.wait(5000))
                return 2;
            reader.writeData(serial_port::CMD_WAKE);
        }
    }
    return 0;
}

// One reader on a live pty, woken with nothing to read many times, records in between.
int scenarioReadErrors()
{
    linktest::PtyPair pty;
    SerialReader reader;
    QSignalSpy packets(&reader, &SerialReader::packetsReady);
    reader.openPort(pty.portPath(), 921600);
    for (int i = 0; i < 15; ++i) {
        if (!linktest::spuriousWakeUp(reader))
            return 4;
        pty.write(linktest::makeRecords(1, quint16(i)));
        if (!packets.wait(5000))
            return 2;
    }
    return reader.isPortOpen() ? 0 : 5;
}

// One reader on a noisy line: 200 kB of junk without a record boundary, which the framer
// drops in steps of 50 bytes, each step reporting a resync twice.
constexpr int kNoiseBytes = 200'000;

int scenarioNoise()
{
    linktest::PtyPair pty;
    SerialReader reader;
    reader.openPort(pty.portPath(), 921600);
    constexpr int kPiece = 4000;
    for (int sent = kPiece; sent <= kNoiseBytes; sent += kPiece) {
        if (!pty.write(QByteArray(kPiece, '\x11')))
            return 2;
        if (!QTest::qWaitFor([&] { return reader.totalRx() >= sent; }, 5000))
            return 4;
    }
    return 0;
}

int runScenario(const QString& name)
{
    if (name == QLatin1String("pump"))
        return scenarioPump();
    if (name == QLatin1String("reader"))
        return scenarioReader();
    if (name == QLatin1String("readErrors"))
        return scenarioReadErrors();
    if (name == QLatin1String("noise"))
        return scenarioNoise();
    return 3;
}

bool runChild(const QString& scenario)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scenario"), scenario});
    return child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

} // namespace

class TestLogCaps : public QObject
{
    Q_OBJECT
private slots:
    void pumpWarningAtMostFivePerRun();
    void readerNoticesCappedPerRun();
    void ignoredReadErrorsCappedPerRun();
    void noisyLineIsLimitedWithACount();
};

void TestLogCaps::pumpWarningAtMostFivePerRun()
{
    LogTail log(portLog());
    QVERIFY(runChild(QStringLiteral("pump")));
    QCOMPARE(log.count(QStringLiteral(
                 "WARNING: serial_port::timeout - m_connectEnable is false, commands not sent")),
             5);
}

void TestLogCaps::readerNoticesCappedPerRun()
{
    LogTail log(readerLog());
    QVERIFY(runChild(QStringLiteral("reader")));
    QCOMPARE(log.count(QStringLiteral("SerialReader::onReadyRead - Available: ")), 3);
    QCOMPARE(log.count(QStringLiteral("SerialReader::onReadyRead - MEASUREMENT MODE: Received ")),
             3);
    QCOMPARE(log.count(QStringLiteral("SerialReader::writeData - Written ")), 5);
    QCOMPARE(log.count(QStringLiteral("SR PACKET_OK validPackets=")), 5);
    QCOMPARE(log.count(QStringLiteral("SR EMIT ")), 5);
    QCOMPARE(log.lines().filter(QStringLiteral("SerialReader::writeData - Written ")).first(),
             QStringLiteral("SerialReader::writeData - Written 6 bytes (data: 34 00 00 00 00 00)"));
}

void TestLogCaps::ignoredReadErrorsCappedPerRun()
{
    LogTail log(readerLog());
    QVERIFY(runChild(QStringLiteral("readErrors")));
    QCOMPARE(log.count(QStringLiteral("ERROR: QSerialPort errorOccurred: ")), 10);
    QCOMPARE(log.count(QStringLiteral("SR READ_ERROR ignored - port still present (streak=1/3)")),
             10);
}

// Each resync kind keeps its first lines, and what was left out is counted in one line at the
// end instead of thousands of lines.
void TestLogCaps::noisyLineIsLimitedWithACount()
{
    LogTail log(readerLog());
    const qint64 before = QFileInfo(readerLog()).size();
    QVERIFY(runChild(QStringLiteral("noise")));
    QCOMPARE(log.count(QStringLiteral("SR RESYNC invalid=")),
             kolix::link::LinkLogLimits{}.linesPerKind);
    QCOMPARE(log.count(QStringLiteral("SR RESYNC_AGGRESSIVE skip")),
             kolix::link::LinkLogLimits{}.linesPerKind);
    const QRegularExpression told(QStringLiteral(
        "^SR RESYNC(_AGGRESSIVE)? \\((\\d+) more such lines left out within 60 s\\)$"));
    qint64 leftOut = 0;
    int summaries = 0;
    for (const QString& line : log.lines()) {
        const QRegularExpressionMatch match = told.match(line);
        if (match.hasMatch()) {
            leftOut += match.captured(2).toLongLong();
            ++summaries;
        }
    }
    QCOMPARE(summaries, 2);
    QVERIFY2(leftOut > kNoiseBytes / 100, qPrintable(QString::number(leftOut)));
    QVERIFY2(QFileInfo(readerLog()).size() - before < 20'000,
             qPrintable(QString::number(QFileInfo(readerLog()).size() - before)));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--scenario")
        return runScenario(QString::fromLocal8Bit(argv[2]));
    TestLogCaps test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_log_caps.moc"
