/*
 * Tests keeping the computer and display awake over D-Bus, using two helper programs whose paths
 * come from the build. One is a fake power-services process that prints each request it receives.
 * The other is a probe that, as the test drives it, prints "held ..." once it holds its KeepAwake,
 * ends the hold on a newline and exits when its input closes. initTestCase starts a private
 * dbus-daemon whose address is given to each child as both the system and the session bus. Checks
 * read the children's output as it arrives and compare what the services saw, in what order, and
 * what the probe warned about.
 */
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWaitMs = 30000; // generous: sanitizer builds on a loaded machine

// Paths supplied by the build as preprocessor definitions.
const QString kServices = QStringLiteral(KOLIX_FAKE_POWER_SERVICES);
const QString kProbe = QStringLiteral(KOLIX_KEEP_AWAKE_PROBE);

// A process whose standard output the test reads as it arrives.
struct Child
{
    QProcess process;
    // Everything the child has printed so far, kept whole so a line split across reads is still
    // found.
    QByteArray out;

    void start(const QString& program, const QString& systemBus, const QString& sessionBus)
    {
        // Starts from the test's own environment and replaces only the two bus addresses.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
        process.setProcessEnvironment(env);
        // Does not wait for the start; callers poll saw() inside QTRY_VERIFY_WITH_TIMEOUT.
        process.start(program, {});
    }
    bool saw(const QByteArray& line)
    {
        out += process.readAllStandardOutput();
        // The trailing newline must be present, so a line still being written is not counted; the
        // line may sit anywhere in the output.
        return out.contains(line + '\n');
    }
    void stop()
    {
        // Waits after killing so the process has ended before the QProcess goes away.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kWaitMs);
        }
    }
    // A failing check leaves the test function early, and the destructor still stops the child.
    ~Child() { stop(); }
};

// For example "a\nb\n" splits into "a", "b" and "", and the empty entry is removed.
QList<QByteArray> nonEmptyLines(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace

class TestKeepAwake : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        QVERIFY2(!daemon.isEmpty(), "dbus-daemon is missing: run scripts/install-deps");
        // A bus of our own making: no service files, so nothing is ever activated on it.
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral("<!DOCTYPE busconfig PUBLIC "
                           "\"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type>"
                           "<listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                           "<policy context=\"default\"><allow send_destination=\"*\"/>"
                           "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n")
                .arg(m_dir.path())
                .toUtf8());
        file.close();
        // Keeps stderr out of stdout, where the bus address is read.
        m_daemon.process.setProcessChannelMode(QProcess::SeparateChannels);
        // --print-address=1 writes the address to standard output; --nofork keeps the daemon as
        // this child so stop() can end it.
        m_daemon.process.start(daemon,
                               {QStringLiteral("--config-file=") + config,
                                QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
        // Polls until a whole line, the address, has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(
            (m_daemon.out += m_daemon.process.readAllStandardOutput()).contains('\n'), kWaitMs);
        m_address = QString::fromUtf8(m_daemon.out.trimmed());
        QVERIFY(m_address.startsWith(QLatin1String("unix:")));
    }

    void cleanupTestCase() { m_daemon.stop(); }

    void heldForTheLifetimeAndReleasedAtTheEnd()
    {
        Child services;
        services.start(kServices, m_address, m_address);
        // The services must be ready before the probe starts so its requests have somewhere to go.
        QTRY_VERIFY_WITH_TIMEOUT(services.saw("ready"), kWaitMs);

        Child probe;
        probe.start(kProbe, m_address, m_address);
        // Both holds must be taken.
        QTRY_VERIFY_WITH_TIMEOUT(probe.saw("held system=1 screensaver=1"), kWaitMs);
        // The services print before they answer, but their output may not have been read yet.
        QTRY_VERIFY_WITH_TIMEOUT(
            services.saw("login1 inhibit what=sleep:idle who=KOLIX-9RX why=Measuring mode=block"),
            kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            services.saw("screensaver inhibit app=KOLIX-9RX reason=Measuring cookie=4711"),
            kWaitMs);

        probe.process.write("\n"); // end the KeepAwake, keep the process
        QTRY_VERIFY_WITH_TIMEOUT(probe.saw("ended"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(services.saw("login1 released"), kWaitMs);
        // Checked without waiting: with the order required below, this line comes before "login1
        // released", which has already been read.
        QVERIFY(services.saw("screensaver uninhibit cookie=4711"));
        // Ending the hold must not end the probe.
        QCOMPARE(probe.process.state(), QProcess::Running);
        // Released at the end, not dropped at the start: the screen saver's UnInhibit is
        // answered before the login1 descriptor closes.
        QVERIFY2(services.out.indexOf("screensaver uninhibit") <
                     services.out.indexOf("login1 released"),
                 services.out.constData());

        // Closing its input lets the probe exit; with both services answering, it must exit
        // cleanly and write nothing to stderr.
        probe.process.closeWriteChannel();
        QVERIFY(probe.process.waitForFinished(kWaitMs));
        QCOMPARE(probe.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.process.exitCode(), 0);
        QCOMPARE(probe.process.readAllStandardError(), QByteArray());
    }

    void withoutBusOrServiceWarnsOnceEachAndGoesOn_data()
    {
        QTest::addColumn<bool>("busRunning");
        QTest::newRow("no bus at all") << false;
        QTest::newRow("bus without the services") << true;
    }
    void withoutBusOrServiceWarnsOnceEachAndGoesOn()
    {
        QFETCH(bool, busRunning);
        // Without a bus the address names a socket path in the temporary folder where nothing
        // listens; with one, the private bus carries no fake services.
        const QString address = busRunning ? m_address
                                           : QStringLiteral("unix:path=") +
                                                 m_dir.filePath(QStringLiteral("no-bus-here"));
        Child probe;
        probe.start(kProbe, address, address);
        // Neither hold is taken, yet the probe still reports its hold and carries on.
        QTRY_VERIFY_WITH_TIMEOUT(probe.saw("held system=0 screensaver=0"), kWaitMs);
        probe.process.closeWriteChannel();
        QVERIFY(probe.process.waitForFinished(kWaitMs));
        QVERIFY(probe.saw("ended"));
        QCOMPARE(probe.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.process.exitCode(), 0);

        const QList<QByteArray> warnings = nonEmptyLines(probe.process.readAllStandardError());
        // Exactly two warnings, in this order, one mentioning the computer and one the display,
        // whether the bus is missing or only the services are.
        QCOMPARE(warnings.size(), 2);
        QVERIFY2(warnings[0].contains("computer"), warnings[0].constData());
        QVERIFY2(warnings[1].contains("display"), warnings[1].constData());
    }

private:
    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so the daemon is stopped before m_dir and its socket
    // are removed.
    Child m_daemon;
    QString m_address;
};

QTEST_GUILESS_MAIN(TestKeepAwake)
#include "tst_keep_awake.moc"
