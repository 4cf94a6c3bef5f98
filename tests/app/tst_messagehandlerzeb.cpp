/*
 * Checks the log handler by running scenarios in a child copy of this executable, chosen by main
 * through "--log-child", and comparing the child's standard output and standard error with the log
 * file under the Documents folder. init removes that folder before each test, so each starts with
 * no log and no previous copy. The tests cover the line format of each message type, a fatal line
 * written before the abort, keeping exactly one previous log across starts, whole lines from eight
 * threads, echoing when the folder or file cannot be used, and an unknown type that throws.
 */
#include "app/messagehandlerzeb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <vector>

namespace {

// Upper bound for each child process to finish.
constexpr int kWaitMs = 60000;
constexpr int kThreads = 8;
// The threads scenario expects 8 × 300 = 2400 lines.
constexpr int kLinesPerThread = 300;

// A time stamp, the type padded to eight characters, the text as capture 2, and one trailing
// space, with " | " between the parts.
const QRegularExpression kLineShape(
    QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| (Debug   |Info    |Warning "
                   "|Critical|Fatal   ) \\| (.*) $"));

QString baseFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           "/Dunvarik_Measurement_Technologies";
}

QString logFile()
{
    return baseFolder() + "/Logs/DunvarikZEB1704_log.txt";
}

// Scenarios run in a child process, so that the handler owns the whole process's output.
int logChild(const QString& scenario, const QString& tag)
{
    // The handler lives for the whole scenario and is destroyed at return; in the fatal scenario
    // the abort ends the child before that.
    MessageHandlerZEB handler;
    if (scenario == "types") {
        qDebug() << "A" << 5;
        qInfo() << QStringLiteral("text") << tag;
        qWarning("plain warning %d", 7);
        qCritical() << "critical";
    } else if (scenario == "fatal") {
        qInfo("before");
        qFatal("fatal %s", "end");
    } else if (scenario == "threads") {
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Each thread logs with its own letter, from 'a' for thread 0 to 'h' for thread 7, so
            // a line holding two letters shows a torn write.
            threads.emplace_back(QThread::create([t] {
                // Long lines make a torn write likely if writers were not serialised.
                const QString filler(200, QChar(u'a' + t));
                for (int i = 0; i < kLinesPerThread; ++i)
                    qInfo().noquote() << QStringLiteral("t%1 n%2").arg(t).arg(i) << filler;
            }));
            threads.back()->start();
        }
        for (auto& thread : threads)
            thread->wait();
    }
    return 0;
}

struct ChildOutput
{
    QStringList stdoutLines;
    QString stderrText;
};

ChildOutput runChild(const QString& scenario, const QString& tag = QString(),
                     QProcess::ExitStatus expectedExit = QProcess::NormalExit)
{
    QProcess child;
    // A fatal message aborts the child: no core file for it.
    child.setChildProcessModifier([] {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    });
    child.start(QCoreApplication::applicationFilePath(), {"--log-child", scenario, tag});
    // Any failure becomes a single "child failed" line, so the comparisons after it fail while
    // standard error is kept for the message.
    if (!child.waitForFinished(kWaitMs) || child.exitStatus() != expectedExit ||
        (expectedExit == QProcess::NormalExit && child.exitCode() != 0))
        return {{"child failed"}, QString::fromLocal8Bit(child.readAllStandardError())};
    // Output that ends in a newline splits into a trailing empty entry, which is dropped: "a\nb\n"
    // gives "a" and "b".
    QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return {lines, QString::fromLocal8Bit(child.readAllStandardError())};
}

QString previousLogFile()
{
    return baseFolder() + "/Logs/DunvarikZEB1704_log.1.txt";
}

QStringList fileLines(const QString& path = logFile())
{
    QFile file(path);
    // A missing file gives an empty list, which then fails any comparison with expected lines.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// What follows the time stamp of a line.
QStringList withoutTime(const QStringList& lines)
{
    QStringList rest;
    for (const QString& line : lines)
        rest << line.mid(QStringLiteral("yyyy-MM-dd hh:mm:ss").size());
    return rest;
}

} // namespace

class TestMessageHandlerZEB : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Earlier rows may have left a file where the folder belongs.
        QDir(baseFolder()).removeRecursively();
        QFile::remove(baseFolder());
    }

    void lineFormatOfEachType()
    {
        const ChildOutput out = runChild("types", "run");
        const QStringList lines = fileLines();
        const QStringList expected{
            " | Debug    | A 5 ",
            " | Info     | \"text\" \"run\" ",
            " | Warning  | plain warning 7 ",
            " | Critical | critical ",
        };
        QCOMPARE(withoutTime(lines), expected);
        for (const QString& line : lines)
            QVERIFY2(kLineShape.match(line).hasMatch(), qPrintable(line));
        // The child echoes each file line to standard output unchanged.
        QCOMPARE(out.stdoutLines, lines);
        // The handler is gone when its own farewell is written: it reaches Qt's default
        // output, not the file.
        QVERIFY(out.stderrText.contains("DTOR --> MessageHandlerZEB, COMPLETED"));
    }

    // A fatal message reaches the file before the process ends.
    void fatalLineIsWritten()
    {
        // qFatal aborts the child, so a crash exit is what counts as success here.
        const ChildOutput out = runChild("fatal", QString(), QProcess::CrashExit);
        const QStringList expected{" | Info     | before ", " | Fatal    | fatal end "};
        QCOMPARE(withoutTime(fileLines()), expected);
        QCOMPARE(out.stdoutLines, fileLines());
        for (const QString& line : out.stdoutLines)
            QVERIFY2(kLineShape.match(line).hasMatch(), qPrintable(line));
    }

    // Each start begins an empty file and keeps the previous session's log as one copy, so the
    // log of a session that crashed is still there after the next start.
    void eachStartKeepsThePreviousLogAsOneCopy()
    {
        runChild("fatal", QString(), QProcess::CrashExit);
        const QStringList crashed = fileLines();
        // value(1) gives an empty string instead of failing when the line is missing.
        QCOMPARE(withoutTime(crashed).value(1), QStringLiteral(" | Fatal    | fatal end "));

        runChild("types", "second");
        // The second start keeps the crashed session as the ".1" copy; the third replaces it, and
        // only two files remain, so there is never more than one copy.
        QCOMPARE(fileLines(previousLogFile()), crashed);
        const QStringList lines = fileLines();
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.join('\n').contains("\"second\""));

        runChild("types", "third");
        QCOMPARE(fileLines(previousLogFile()), lines);
        QCOMPARE(fileLines().size(), 4);
        QVERIFY(fileLines().join('\n').contains("\"third\""));
        QCOMPARE(QDir(baseFolder() + "/Logs").entryList(QDir::Files).size(), 2);
    }

    void linesFromThreadsNeverInterleave()
    {
        const ChildOutput out = runChild("threads");
        const QStringList lines = fileLines();
        QCOMPARE(lines.size(), kThreads * kLinesPerThread);
        QCOMPARE(out.stdoutLines, lines);
        // A thread digit, a counter, then 200 copies of one letter: one captured and 199
        // back-references, as in "t3 n17 ddd…".
        const QRegularExpression payload(QStringLiteral("^t(\\d) n(\\d+) ([a-z])\\3{199}$"));
        std::vector<int> next(kThreads, 0);
        for (const QString& line : lines) {
            const QRegularExpressionMatch shape = kLineShape.match(line);
            QVERIFY2(shape.hasMatch(), qPrintable(line));
            const QRegularExpressionMatch match = payload.match(shape.captured(2));
            QVERIFY2(match.hasMatch(), qPrintable(line));
            // One digit is enough while kThreads is at most ten.
            const int thread = match.captured(1).toInt();
            QCOMPARE(match.captured(3).at(0), QChar(u'a' + thread));
            // Each thread's lines arrive complete and in its own order.
            QCOMPARE(match.captured(2).toInt(), next[thread]++);
        }
    }

    void unusableFolderStillEchoes_data()
    {
        QTest::addColumn<QString>("blockedPath");
        QTest::addColumn<bool>("blockAsFolder");
        QTest::addColumn<QString>("warning");
        // Each row blocks one step: a file in place of the base folder, a file in place of Logs,
        // or a folder in place of the log file.
        QTest::newRow("base folder")
            << baseFolder() << false << "Failed to create base directory: \"" + baseFolder() + "\"";
        QTest::newRow("Logs folder")
            << baseFolder() + "/Logs" << false
            << "Failed to create Logs directory: \"" + baseFolder() + "/Logs\"";
        QTest::newRow("log file") << logFile() << true << "Failed to open log file.";
    }

    void unusableFolderStillEchoes()
    {
        QFETCH(QString, blockedPath);
        QFETCH(bool, blockAsFolder);
        QFETCH(QString, warning);
        if (blockAsFolder) {
            QVERIFY(QDir().mkpath(blockedPath));
        } else {
            // Only the parent is created; the empty file written at blockedPath blocks the folder.
            QVERIFY(QDir().mkpath(QFileInfo(blockedPath).absolutePath()));
            QFile blocker(blockedPath);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const ChildOutput out = runChild("types", "run");
        QVERIFY2(out.stderrText.contains(warning), qPrintable(out.stderrText));
        // All four lines must still reach standard output even though nothing reaches the file.
        QCOMPARE(withoutTime(out.stdoutLines).value(1), QString(" | Info     | \"text\" \"run\" "));
        QCOMPARE(out.stdoutLines.size(), 4);
    }

    void unknownMessageTypeThrowsAndWritesNothing()
    {
        // Installing nullptr returns the current handler, the test framework's, which goes
        // straight back so it can be restored after the handler below.
        const QtMessageHandler testHandler = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(testHandler);
        {
            MessageHandlerZEB handler;
            const QMessageLogContext context;
            // QtInfoMsg is the highest QtMsgType value, so adding one gives a type the handler
            // does not know.
            QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                     handler.log(QtMsgType(QtInfoMsg + 1), context, "never"));
            // The lock was let go on the way out: the next line is written.
            handler.log(QtInfoMsg, context, "after");
        }
        // Put back whatever the handler left installed once it is destroyed.
        qInstallMessageHandler(testHandler);
        // Only "after" is in the file: the call that threw wrote nothing.
        QCOMPARE(withoutTime(fileLines()), QStringList{" | Info     | after "});
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // runChild always passes a scenario and a tag, even an empty one, so a child gets exactly four
    // arguments.
    if (argc == 4 && qstrcmp(argv[1], "--log-child") == 0)
        return logChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestMessageHandlerZEB test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messagehandlerzeb.moc"
