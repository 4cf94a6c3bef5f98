// The program's start-up and teardown, run as a child process the way a user starts it: the
// real start-up code with a stand-in main window that closes itself, a main window that does
// not load, a start while another instance runs, and a recording program asked to end by a
// signal.
#include "app/messagehandlerzeb.h"
#include "app/runguard.h"
#include "tests/support/nested_binary_value.h"
#include "tools/emulator/device_emulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTextStream>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRunTimeoutMs = 120000;
// How long the running program is watched for late warnings once its main window exists.
constexpr int kSettleMs = 2000;
// A recording's header block.
constexpr qsizetype kCsvHeaderLines = 5;
// The user and group that stand for another user of the machine.
constexpr uid_t kNobody = 65534;

struct Run
{
    int exitCode = -1;
    QStringList out; // standard output, one entry per line
    QString err;
};

// The stand-in shells and the program share their name and the path of their window,
// qrc:/mainWindow.qml: in one QML disk cache, a window cached by one whose source has the same
// time stamp would be taken by another. Each executable keeps a cache of its own.
QProcessEnvironment withOwnQmlCache(QProcessEnvironment environment, const QString& program)
{
    environment.insert("XDG_CACHE_HOME",
                       QDir::temp().filePath("cache-of-" + QFileInfo(program).fileName()));
    return environment;
}

Run runProgram(const QString& path, const QStringList& arguments = {},
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(withOwnQmlCache(environment, path));
    process.start(path, arguments);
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

QString programFolder(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           "/Dunvarik_Measurement_Technologies/" + name;
}

// The lines of the one recording in `data` (its first part), and whether it ends on a whole line.
struct Recording
{
    QStringList lines;
    bool endsOnWholeLine = false;
};

Recording readRecording(const QDir& data)
{
    const QStringList parts = data.entryList({"*_Save_part_0.csv"}, QDir::Files);
    if (parts.size() != 1) {
        return {};
    }
    QFile file(data.filePath(parts.first()));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    return {QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts), bytes.endsWith('\n')};
}

QStringList readLogFile(const QString& path = MessageHandlerZEB::logFilePath())
{
    QFile file(path);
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

    // A refused start ends with 0 and no window, and says why on standard error and at the end
    // of the log, which it leaves otherwise as it was.
    void aRefusedStartSaysWhy_data()
    {
        QTest::addColumn<bool>("guardWorks");
        QTest::addColumn<QString>("why");
        QTest::newRow("another instance runs")
            << true
            << "KOLIX-9RX does not start: another instance is already running on this "
               "computer.";
        // The guard's lock file is made in the temporary folder, which here is a file.
        QTest::newRow("the guard cannot be checked")
            << false
            << "KOLIX-9RX does not start: it could not check whether another instance "
               "is running (";
    }

    void aRefusedStartSaysWhy()
    {
        QFETCH(bool, guardWorks);
        QFETCH(QString, why);
        QFile log(MessageHandlerZEB::logFilePath());
        QVERIFY(QDir().mkpath(QFileInfo(log).absolutePath()));
        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Text));
        log.write("earlier run\n");
        log.close();

        RunGuard running(QStringLiteral("YPDXHISV 6958"));
        QVERIFY(running.tryToRun());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!guardWorks) {
            const QString notAFolder = QDir::temp().filePath("not-a-folder");
            QFile file(notAFolder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            environment.insert("TMPDIR", notAFolder);
        }
        const Run run = runProgram(KOLIX_TEST_SHELL, {}, environment);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.isEmpty(), qPrintable(run.out.join('\n')));
        QVERIFY2(run.err.startsWith(why), qPrintable(run.err));
        const QString said = run.err.section('\n', 0, 0);
        const QStringList lines = readLogFile();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], "earlier run");
        QCOMPARE(typeOf(lines[1]), "Warning");
        QCOMPARE(textOf(lines[1]), said);
    }

    // One instance per machine: a start refused because another user's instance runs says so.
    void aStartWhileAnotherUsersInstanceRunsSaysWhy()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty()) {
            QSKIP("starting the program as another user needs root and setpriv");
        }
        // A temporary folder both users reach, as /tmp is.
        const QString world = qEnvironmentVariable("KOLIX_TEST_WORLD");
        QVERIFY(!world.isEmpty());
        QVERIFY(QFile::setPermissions(world, QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ExeGroup |
                                                 QFile::ExeOther));
        const QString shared = world + "/shared";
        const QString home = shared + "/home";
        QVERIFY(QDir().mkpath(home));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        QVERIFY(::chown(QFile::encodeName(home).constData(), kNobody, kNobody) == 0);
        const QByteArray ownTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(shared));
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", ownTemp); });

        RunGuard running(QStringLiteral("YPDXHISV 6958"));
        QVERIFY(running.tryToRun());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home);
        const QString id = QString::number(kNobody);
        const Run run = runProgram(
            "setpriv", {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", KOLIX_TEST_SHELL},
            environment);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.isEmpty(), qPrintable(run.out.join('\n')));
        const QString why = "KOLIX-9RX does not start: another instance is already running on "
                            "this computer, started by another user. Only one instance may run "
                            "per computer.";
        QVERIFY2(run.err.startsWith(why + '\n'), qPrintable(run.err));
        const QStringList lines = readLogFile(
            home + "/Documents/Dunvarik_Measurement_Technologies/Logs/DunvarikZEB1704_log.txt");
        QCOMPARE(lines.size(), 1);
        QCOMPARE(textOf(lines[0]), why);
    }

    // Refused while the running instance writes its log: the refusal's line stays whole
    // among the lines the running instance writes before and after it.
    void aRefusedStartLeavesItsLineInTheRunningInstancesLog()
    {
        QProcess running;
        running.setProgram(QCoreApplication::applicationFilePath());
        running.setArguments({"--log-child"});
        running.start();
        QStringList out;
        const auto echoed = [&](const QString& text) {
            while (running.canReadLine()) {
                out << QString::fromUtf8(running.readLine()).chopped(1);
            }
            return find(out, text) >= 0 || running.state() == QProcess::NotRunning;
        };
        QTRY_VERIFY_WITH_TIMEOUT(echoed("running"), kRunTimeoutMs);

        const Run second = runProgram(KOLIX_TEST_SHELL);
        QCOMPARE(second.exitCode, 0);
        const QString why = second.err.section('\n', 0, 0);
        QVERIFY2(why.contains("another instance is already running"), qPrintable(second.err));

        running.write("still running\n");
        QTRY_VERIFY_WITH_TIMEOUT(echoed("still running"), kRunTimeoutMs);
        running.closeWriteChannel();
        QVERIFY(running.waitForFinished(kRunTimeoutMs));
        const QStringList lines = readLogFile();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(textOf(lines[0]), "running");
        QCOMPARE(lines[1], lines[1].section(" | ", 0, 1) + " | " + why + ' ');
        QCOMPARE(textOf(lines[2]), "still running");
    }

    // The program with its real pages: the main window comes up without a single warning.
    void theProgramShowsItsMainWindow()
    {
#ifndef KOLIX_PROGRAM_HAS_PAGES
        QSKIP("the program is built without its pages");
#else
        QProcess process;
        QStringList out;
        process.setProcessEnvironment(
            withOwnQmlCache(QProcessEnvironment::systemEnvironment(), KOLIX_PROGRAM));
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
        // Ended by SIGTERM, it closed without a warning and lets the next start in.
        RunGuard next(QStringLiteral("YPDXHISV 6958"));
        QVERIFY(next.tryToRun());
#endif
    }

    // Asked to end by the system, a terminal or its user while it records, the program closes
    // as its window's close does: the device stopped, the recording closed on a whole row, the
    // settings saved and the guard let go of.
    void aSignalEndsTheProgramThroughItsClosing_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
        QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
        QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP";
    }

    void aSignalEndsTheProgramThroughItsClosing()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, name);
        kolix::emu::DeviceEmulator emulator;
        QVERIFY2(emulator.start(), qPrintable(emulator.errorString()));
        QDir data(programFolder("Data"));
        QVERIFY(data.removeRecursively());
        const QString ini = programFolder("Configuration/KOLIX-9RX.ini");

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KOLIX_PORT", emulator.portPath());
        environment.insert("KOLIX_TIME_SCALE", "0.2");
        process.setProcessEnvironment(withOwnQmlCache(environment, KOLIX_RECORDING_SHELL));
        // Started in the background by a shell without job control, this test ignores SIGINT,
        // and the program would inherit that.
        process.setChildProcessModifier([] {
            for (const int caught : {SIGTERM, SIGINT, SIGHUP})
                std::signal(caught, SIG_DFL);
        });
        process.start(KOLIX_RECORDING_SHELL, {});
        const auto stopOnFailure = qScopeGuard([&] {
            process.kill();
            process.waitForFinished(kRunTimeoutMs);
        });
        QStringList out;
        const auto readLines = [&] {
            while (process.canReadLine())
                out << QString::fromUtf8(process.readLine()).chopped(1);
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            (readLines(), find(out, "recording") >= 0 || process.state() == QProcess::NotRunning),
            kRunTimeoutMs);
        QVERIFY2(process.state() == QProcess::Running, qPrintable(out.join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(readRecording(data).lines.size() > kCsvHeaderLines + 2,
                                 kRunTimeoutMs);
        // The settings are written when the program closes, and only then.
        QFile::remove(ini);
        QVERIFY(emulator.isStreaming());

        QVERIFY(::kill(static_cast<pid_t>(process.processId()), signalNumber) == 0);
        QVERIFY(process.waitForFinished(kRunTimeoutMs));
        readLines();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        qsizetype at = 0;
        for (const QString& text :
             {"Signal " + name + " received: closing the program",
              QString("Starting onExitGUIHandler..."), QString("Completed onExitGUIHandler."),
              QString("Finalizing the closing process..."),
              QString("DTOR --> MainWindow, COMPLETED")}) {
            const qsizetype next = find(out, text, at);
            QVERIFY2(next >= 0,
                     qPrintable("missing or out of order: " + text + "\n" + out.join('\n')));
            at = next + 1;
        }
        QVERIFY(process.readAllStandardError().contains("DTOR --> RunGuard, COMPLETED"));

        QTRY_VERIFY_WITH_TIMEOUT(!emulator.isStreaming(), kRunTimeoutMs);
        QVERIFY(QFileInfo::exists(ini));
        const Recording recorded = readRecording(data);
        QVERIFY(recorded.endsOnWholeLine);
        QVERIFY(recorded.lines.size() > kCsvHeaderLines + 2);
        const qsizetype fields = recorded.lines[kCsvHeaderLines].count(';');
        QVERIFY(fields > 0);
        QCOMPARE(recorded.lines.last().count(';'), fields);

        RunGuard next(QStringLiteral("YPDXHISV 6958"));
        QVERIFY(next.tryToRun());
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

// A running instance's guard and log without the rest of the program: it logs "running", then
// every line it reads, until its input ends.
int logChild()
{
    RunGuard guard(QStringLiteral("YPDXHISV 6958"));
    if (!guard.tryToRun()) {
        return 1;
    }
    MessageHandlerZEB log;
    qInfo().noquote() << "running";
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) {
        qInfo().noquote() << line;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--log-child") == 0) {
        return logChild();
    }
    QCoreApplication app(argc, argv);
    ProgramStartTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_program_start.moc"
