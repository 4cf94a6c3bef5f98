/*
 * Tests the emulator's text command interface and its executable. Table-driven cases run
 * EmulatorControl::execute on a fresh DeviceEmulator. Accepted commands must answer "OK" and
 * change the value that probe reads; refused ones must answer "ERR " and leave the Snapshot equal
 * to the one taken before. The remaining tests start the emulator program with QProcess and wait
 * for its "PORT <link>" line. They then act as the host on that link through HostPort, and check
 * stdin commands, the capture file, the streamed values and a clean exit that removes the symlink.
 */
#include "host_port.h"
#include "tools/emulator/control.h"
#include "tools/emulator/device_emulator.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>

using namespace kolix::emu;
using namespace kolix::emu::test;

namespace {

// Everything a command may change, to prove that a refused one changed nothing.
struct Snapshot
{
    // The raw configuration bytes, so a change to any slot shows up in the comparison.
    QByteArray config;
    CalibrationTable calibration;
    EmulatorFaults faults;
    StatusCounters status;
    // The defaulted == compares the four members in turn.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const DeviceEmulator& emu)
{
    return {emu.configuration().bytes(), emu.calibration(), emu.faults(), emu.statusCounters()};
}

// Maps a probe name to the one value it reads, as text, so it can be compared with the table's
// expected string. An unknown name gives "?", which no row expects.
QString probe(const DeviceEmulator& emu, const QString& what)
{
    const EmulatorFaults f = emu.faults();
    const ConfigurationImage c = emu.configuration();
    if (what == QLatin1String("badCrcEvery"))
        return QString::number(f.badCrcEvery);
    if (what == QLatin1String("reply"))
        return QString::number(int(f.reply));
    if (what == QLatin1String("silent"))
        return QString::number(int(f.silent));
    if (what == QLatin1String("replyOpcode"))
        return QString::number(f.replyOpcode);
    if (what == QLatin1String("int0"))
        return QString::number(c.intSlot(0));
    if (what == QLatin1String("float24"))
        return QString::number(double(c.floatSlot(24)));
    if (what == QLatin1String("text0"))
        return c.text(0);
    // The firmware command is checked through int slot 82 of the configuration.
    if (what == QLatin1String("firmware"))
        return QString::number(c.intSlot(82));
    if (what == QLatin1String("cal5"))
        return QString::number(double(emu.calibration()[5]));
    if (what == QLatin1String("spiResync"))
        return QString::number(emu.statusCounters().spiResync);
    return QStringLiteral("?");
}

} // namespace

class TestControl : public QObject
{
    Q_OBJECT
private slots:
    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("expected");
        // Adds one accepted-command row, named after the command itself.
        auto ok = [](const char* cmd, const char* what, const char* value) {
            QTest::newRow(cmd) << QString::fromLatin1(cmd) << QString::fromLatin1(what)
                               << QString::fromLatin1(value);
        };
        ok("fault badCrcEvery 10", "badCrcEvery", "10");
        // The expected value is the enum's number, because probe prints int(f.reply).
        ok("fault reply late", "reply", QByteArray::number(int(EmulatorFaults::Reply::Late)));
        ok("fault silent 1", "silent", "1");
        // The hex argument is read as a number: 0x43 is 67.
        ok("fault replyOpcode 0x43", "replyOpcode", "67");
        ok("config int 0 3", "int0", "3");
        ok("config float 24 2.5", "float24", "2.5");
        ok("config text 0 Yuk", "text0", "Yuk");
        ok("firmware 403", "firmware", "403");
        ok("calibration 5 0.25", "cal5", "0.25");
        ok("counter spiResync 7", "spiResync", "7");
    }
    void commands()
    {
        QFETCH(QString, command);
        QFETCH(QString, probe);
        QFETCH(QString, expected);
        // A fresh emulator for each row, so rows never see each other's changes.
        DeviceEmulator emu;
        EmulatorControl control(emu);
        const QString answer = control.execute(command);
        QVERIFY2(answer.startsWith(QLatin1String("OK")), qPrintable(answer));
        // The :: prefix reaches the file's probe function, since the local QString fetched by
        // QFETCH hides it.
        QCOMPARE(::probe(emu, probe), expected);
    }

    void refusedCommandsChangeNothing_data()
    {
        QTest::addColumn<QString>("command");
        // Covers empty and blank lines, unknown words, missing, extra or malformed arguments, and
        // out-of-range values. For example, calibration index 529 lies past 528, the highest index
        // tst_device_core writes. The empty command gets the row name "(empty)", since a row needs
        // a visible name.
        for (const char* cmd : {"",
                                "   ",
                                "bogus",
                                "STATUS now",
                                "fault badCrcEvery",
                                "fault badCrcEvery -1",
                                "fault badCrcEvery 1x",
                                "fault nope 1",
                                "fault reply sideways",
                                "fault silent 2",
                                "fault replyOpcode 0x44",
                                "config int 150 1",
                                "config int 0 1 2",
                                "config float 3 nan",
                                "config bool 1 1",
                                "calibration 529 1",
                                "calibration 1 inf",
                                "counter build 256",
                                "counter nothing 1",
                                "firmware 70000",
                                "firmware -1",
                                "waveform 5 constant 1",
                                "waveform 1 sine 1 2",
                                "waveform 1 square 1",
                                "send 0g",
                                "send abc",
                                "replug now",
                                "fast maybe",
                                "temperature 300"})
            QTest::newRow(*cmd ? cmd : "(empty)") << QString::fromLatin1(cmd);
    }
    void refusedCommandsChangeNothing()
    {
        QFETCH(QString, command);
        DeviceEmulator emu;
        EmulatorControl control(emu);
        // Taken before execute, so any partial change made by a refused command would show.
        const Snapshot before = snapshot(emu);
        const QString answer = control.execute(command);
        QVERIFY2(answer.startsWith(QLatin1String("ERR ")), qPrintable(answer));
        QVERIFY(snapshot(emu) == before);
        // A refused line must not count as a quit request either.
        QVERIFY(!control.quitRequested());
    }

    // The program: first line PORT, commands on stdin, the capture file, a clean exit that
    // takes the symlink away.
    void executable()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("ttyDEMO"));
        const QString capture = dir.filePath(QStringLiteral("capture.txt"));
        QProcess proc;
        // KOLIX_EMULATOR_EXE comes from the build. The --command runs before any host connects,
        // and the handshake below checks it through slot 82.
        proc.start(QStringLiteral(KOLIX_EMULATOR_EXE),
                   {QStringLiteral("--link"), link, QStringLiteral("--capture"), capture,
                    QStringLiteral("--clock"), QStringLiteral("free"), QStringLiteral("--command"),
                    QStringLiteral("firmware 403")});
        QVERIFY(proc.waitForStarted(kWaitMs));
        // The emulator's first stdout line announces the port. Polling in 50 ms waits keeps the
        // QTRY loop responsive until kWaitMs runs out.
        QTRY_VERIFY_WITH_TIMEOUT(proc.canReadLine() || proc.waitForReadyRead(50), kWaitMs);
        QCOMPARE(proc.readLine().trimmed(), (QStringLiteral("PORT ") + link).toUtf8());

        HostPort host;
        QVERIFY(host.open(link));
        const QByteArray block = host.downloadConfiguration();
        QCOMPARE(ConfigurationImage::fromBytes(block).intSlot(82), 403);

        // Writes one command line to stdin and waits for one reply line. If none comes within
        // kWaitMs the loop ends, and the comparison fails instead of hanging.
        const auto ask = [&proc](const char* line) {
            proc.write(line);
            proc.write("\n");
            while (!proc.canReadLine() && proc.waitForReadyRead(kWaitMs)) {
            }
            return QString::fromUtf8(proc.readLine().trimmed());
        };
        const QString status = ask("status");
        // The handshake's 00 frame leaves the device in settings mode, and --clock free shows in
        // the status line.
        QVERIFY2(status.startsWith(QLatin1String("OK mode=settings")), qPrintable(status));
        QVERIFY2(status.contains(QLatin1String(" clock=free ")), qPrintable(status));
        QVERIFY(ask("nonsense 1 2").startsWith(QLatin1String("ERR ")));
        QCOMPARE(ask("quit"), QStringLiteral("OK bye"));
        QVERIFY(proc.waitForFinished(kWaitMs));
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 0);
        // A clean quit has to take the symlink away.
        QVERIFY(!QFileInfo::exists(link));

        QFile file(capture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The capture file records each host frame by name and bytes, including the CONFIG_READ
        // and STOP frames the handshake sent.
        QVERIFY2(text.contains(" CONFIG_READ 31 00 00 00 00 00\n"), text.constData());
        QVERIFY(text.contains(" STOP 01 00 00 00 00 00\n"));
    }

    // The channels scripts/run gives the emulator move: every channel's values spread over
    // a good part of a volt within a second or two of streaming.
    void demoWaveformsMove()
    {
        QFile demo(QStringLiteral(KOLIX_DEMO_WAVEFORMS));
        QVERIFY2(demo.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(demo.fileName()));
        QStringList arguments;
        // Each non-blank line that does not start with # becomes one --command argument, in file
        // order.
        for (const QString& line : QString::fromUtf8(demo.readAll()).split('\n')) {
            if (!line.trimmed().isEmpty() && !line.startsWith('#'))
                arguments << QStringLiteral("--command") << line;
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("ttyDEMO"));
        QProcess proc;
        proc.start(QStringLiteral(KOLIX_EMULATOR_EXE), QStringList{"--link", link} + arguments);
        QVERIFY(proc.waitForStarted(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(proc.canReadLine() || proc.waitForReadyRead(50), kWaitMs);
        QCOMPARE(proc.readLine().trimmed(), (QStringLiteral("PORT ") + link).toUtf8());

        HostPort host;
        QVERIFY(host.open(link));
        // Starts the stream at the power-up rate, without changing any setting first.
        host.send("010000000001");
        constexpr int kRecords = 30; // 1.5 s at the power-up rate of 20 per second
        // Each record is 40 bytes, so 30 records take 1200 bytes.
        const QByteArray stream = host.readExactly(kRecords * 40);
        QCOMPARE(stream.size(), kRecords * 40);
        // The minimum starts huge and the maximum very negative, so the first record sets both.
        std::array<float, 4> low{}, high{};
        low.fill(1e9f);
        high.fill(-1e9f);
        for (int i = 0; i < kRecords; ++i) {
            RecordFields fields;
            QVERIFY(readRecord(stream.mid(i * 40, 40), &fields));
            for (int ch = 0; ch < 4; ++ch) {
                low[ch] = std::min(low[ch], fields.values[ch]);
                high[ch] = std::max(high[ch], fields.values[ch]);
            }
        }
        for (int ch = 0; ch < 4; ++ch) {
            QVERIFY2(
                high[ch] - low[ch] > 0.5f,
                qPrintable(
                    QStringLiteral("channel %1: %2 to %3").arg(ch + 1).arg(low[ch]).arg(high[ch])));
            // Values must also stay within ±10, so a moving channel cannot pass by producing
            // garbage.
            QVERIFY(low[ch] > -10.0f && high[ch] < 10.0f);
        }
        host.close();
        // On Unix, terminate sends SIGTERM.
        proc.terminate();
        QVERIFY(proc.waitForFinished(kWaitMs));
    }

    // Started in the background without commands, the program keeps emulating; SIGTERM ends
    // it cleanly and takes the symlink with it.
    void executableWithoutStdinStopsOnSigterm()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("ttyBG"));
        QProcess proc;
        proc.start(QStringLiteral(KOLIX_EMULATOR_EXE), {QStringLiteral("--link"), link});
        QVERIFY(proc.waitForStarted(kWaitMs));
        // With stdin closed at once, the program must go on serving the link at end of input.
        proc.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(proc.canReadLine() || proc.waitForReadyRead(50), kWaitMs);
        QCOMPARE(proc.readLine().trimmed(), (QStringLiteral("PORT ") + link).toUtf8());

        HostPort host;
        QVERIFY(host.open(link));
        QCOMPARE(host.downloadConfiguration().size(), kConfigurationBlockSize);
        host.close();
        proc.terminate();
        QVERIFY(proc.waitForFinished(kWaitMs));
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(link));
    }
};

QTEST_GUILESS_MAIN(TestControl)
#include "tst_control.moc"
