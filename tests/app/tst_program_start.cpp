// The program's start-up and teardown, run as a child process the way a user starts it: the
// real start-up code with a stand-in main window that closes itself, a main window that does
// not load, and a start while another instance runs.
#include "app/messagehandlerzeb.h"
#include "app/runguard.h"
#include "tests/support/nested_binary_value.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

constexpr int kRunTimeoutMs = 120000;
// How long the running program is watched for late warnings once its main window exists.
constexpr int kSettleMs = 2000;

struct Run
{
    int exitCode = -1;
    QStringList out; // standard output, one entry per line
    QString err;
};

Run runProgram(const QString& path)
{
    QProcess process;
    process.start(path, {});
    Run run;
    if (!process.waitForFinished(kRunTimeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = "did not end normally: " + process.readAllStandardError();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The message text of a log line "time | Type     | text ".
QString textOf(const QString& line)
{
    const QStringList parts = line.split(" | ");
    return parts.size() >= 3 ? parts.mid(2).join(" | ").chopped(1) : QString();
}

QString typeOf(const QString& line)
{
    const QStringList parts = line.split(" | ");
    return parts.size() >= 3 ? parts[1].trimmed() : QString();
}

// Index of the first line whose text starts with `start`, searching from `from`.
qsizetype find(const QStringList& lines, const QString& start, qsizetype from = 0)
{
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (textOf(lines[i]).startsWith(start)) {
            return i;
        }
    }
    return -1;
}

// Warnings the test machine causes by itself: it has no message bus to keep the computer
// awake with. Anything else (a QML error above all) is a fault.
QStringList unexpectedWarnings(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        const QString type = typeOf(line);
        if ((type == "Warning" || type == "Critical" || type == "Fatal") &&
            !textOf(line).startsWith("Keep-awake:")) {
            out << line;
        }
    }
    return out;
}

QStringList readLogFile()
{
    QFile file(MessageHandlerZEB::logFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class ProgramStartTest : public QObject
{
    Q_OBJECT

private slots:
    void startsLoadsAndTearsDownInOrder()
    {
        const Run run = runProgram(KOLIX_TEST_SHELL);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out.join('\n')));
        const QStringList unexpected = unexpectedWarnings(run.out);
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));

        // Start-up, the window's view model, closing through it, then teardown in reverse
        // order of construction.
        qsizetype at = 0;
        for (const char* text :
             {"GUI: KOLIX-9RX started", "CTOR --> MainWindowVM, COMPLETED",
              "Passing close request to mainWindow...", "Starting onExitGUIHandler...",
              "Finalizing the closing process...", "DTOR --> MainWindowVM, COMPLETED",
              "DTOR --> AppVMProvider, COMPLETED", "DTOR --> MainWindow, COMPLETED"}) {
            const qsizetype next = find(run.out, text, at);
            QVERIFY2(next >= 0, qPrintable(QString("missing or out of order: ") + text + "\n" +
                                           run.out.join('\n')));
            at = next + 1;
        }
        QVERIFY(find(run.out, "DTOR --> AnalogInputsVM, COMPLETED") <
                find(run.out, "DTOR --> AppVMProvider, COMPLETED"));
        // The log handler and the guard go last, after the handler is uninstalled.
        QVERIFY(run.err.indexOf("DTOR --> MessageHandlerZEB, COMPLETED") <
                run.err.indexOf("DTOR --> RunGuard, COMPLETED"));
        QVERIFY(run.err.contains("DTOR --> MessageHandlerZEB, COMPLETED"));

        // The log file holds what standard output showed, line for line.
        QCOMPARE(readLogFile(), run.out);
    }

    // A working settings file the settings class must not read (a value nested fifty thousand
    // levels deep) is moved aside at the start instead of crashing it, and every start after.
    void aSettingsFileTheReaderMustNotReadIsSetAside()
    {
        const QString ini = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                            "/Dunvarik_Measurement_Technologies/Configuration/KOLIX-9RX.ini";
        QVERIFY(QDir().mkpath(QFileInfo(ini).absolutePath()));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[integer]\nfreq_sel=" +
                   kolix::test::nestedBinaryValue(kolix::test::kStackExhaustingDepth) + "\n");
        file.close();

        for (const bool first : {true, false}) {
            const Run run = runProgram(KOLIX_TEST_SHELL);
            QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out.join('\n')));
            QCOMPARE(find(run.out, "Settings: " + ini + " holds a binary value of ") >= 0, first);
            QVERIFY(find(run.out, "DTOR --> MainWindow, COMPLETED") >= 0);
        }
        QVERIFY(QFileInfo(ini + ".unreadable").size() > 400'000);
        QVERIFY(QFileInfo(ini).size() < 10'000);
    }

    void aMainWindowThatFailsEndsTheProgramWithMinusOne()
    {
        const Run run = runProgram(KOLIX_BROKEN_SHELL);
        QCOMPARE(run.exitCode, 255);
        QVERIFY(find(run.out, "DTOR --> AppVMProvider, COMPLETED") >= 0);
        QVERIFY(find(run.out, "DTOR --> MainWindow, COMPLETED") >= 0);
        QVERIFY(run.err.contains("DTOR --> RunGuard, COMPLETED"));
    }

    void aSecondInstanceEndsAtOnceAndLeavesTheLog()
    {
        // The previous run's log must survive the refused start untouched.
        QFile log(MessageHandlerZEB::logFilePath());
        QVERIFY(QDir().mkpath(QFileInfo(log).absolutePath()));
        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Text));
        log.write("earlier run\n");
        log.close();

        RunGuard running(QStringLiteral("YPDXHISV 6958"));
        QVERIFY(running.tryToRun());
        const Run run = runProgram(KOLIX_TEST_SHELL);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.isEmpty(), qPrintable(run.out.join('\n')));
        QCOMPARE(readLogFile(), QStringList{"earlier run"});
    }

    // The program with its real pages: the main window comes up without a single warning.
    void theProgramShowsItsMainWindow()
    {
#ifndef KOLIX_PROGRAM_HAS_PAGES
        QSKIP("the program is built without its pages");
#else
        QProcess process;
        QStringList out;
        process.start(KOLIX_PROGRAM, {});
        const auto readLines = [&] {
            while (process.canReadLine()) {
                out << QString::fromUtf8(process.readLine()).chopped(1);
            }
        };
        QTRY_VERIFY_WITH_TIMEOUT((readLines(), find(out, "CTOR --> MainWindowVM") >= 0 ||
                                                   process.state() == QProcess::NotRunning),
                                 kRunTimeoutMs);
        QVERIFY2(process.state() == QProcess::Running, qPrintable(out.join('\n')));
        // Pages and bindings that fail report it while the first frames are built.
        QTest::qWait(kSettleMs);
        readLines();
        process.terminate();
        process.waitForFinished(kRunTimeoutMs);
        readLines();
        const QStringList unexpected = unexpectedWarnings(out);
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
        // A program that was killed does not keep the next one out; taking the guard here also
        // clears the marker the killed process left behind.
        RunGuard next(QStringLiteral("YPDXHISV 6958"));
        QVERIFY(next.tryToRun());
#endif
    }

    void exportsTheModuleRegistrations()
    {
        const QString nm = QStandardPaths::findExecutable("nm");
        if (nm.isEmpty()) {
            QSKIP("nm is not installed");
        }
        QProcess process;
        process.start(nm, {"-D", "--defined-only", "-C", KOLIX_PROGRAM});
        QVERIFY(process.waitForFinished(kRunTimeoutMs));
        const QString symbols = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY(symbols.contains("qml_register_types_Module_viewModelsUtility()"));
        QVERIFY(symbols.contains("qml_register_types_Module_customPlot()"));
    }
};

QTEST_GUILESS_MAIN(ProgramStartTest)
#include "tst_program_start.moc"
