/*
 * Drives LinkRecovery through scripted event tables and checks both the actions it asks for and
 * the log lines it writes. Script implements RecoveryActions by turning each callback into one
 * short trace line, and it holds the LinkConditions the machine reads plus a fake clock. The
 * machine schedules its next step through waitThenStep, which only stores a delay; the fire()
 * helper later spends that delay by advancing the clock and calling timerFired. Each row of
 * scripts_data plays a list of events on a fresh Script, optionally keeps only the trace lines
 * matching a regex, and compares them with the expected actions; the expected log prefixes must
 * then appear in order. backoffDoublesUpToItsCap checks nextBackoffMs on its own.
 */
#include "link/link_recovery.h"

#include <QRegularExpression>
#include <QTest>

using kolix::link::LinkConditions;
using kolix::link::LinkRecovery;
using kolix::link::RecoveryActions;

namespace {

// The machine gets this name through link.portName and portLost, and it reappears inside the
// expected PORT_LOST, REOPEN_* and ZOMBIE_SUSPECT log lines, so changing it means changing those
// rows too.
const QString kPort = QStringLiteral("/dev/ttyKOLIX");

// Records every action as one short line and plays the link around the machine: a clock that
// the recovery timer advances, the port list and the reader's port state.
class Script final : public RecoveryActions
{
public:
    // The machine receives this object as its RecoveryActions, so every action it takes ends up in
    // trace or logs. The link starts connected, with the reader's port open and named kPort, and
    // every row assumes that starting point.
    Script() : machine(*this)
    {
        link.connectEnable = true;
        link.readerPortOpen = true;
        link.portName = kPort;
    }

    void recoveryLog(const QString& line) override { logs << line; }
    void sendDirect(const QByteArray& frame) override
    {
        // Frames are written as lowercase hex from QByteArray::toHex, so the expected rows compare
        // them as the text constants kStop, kStart and so on.
        trace << QStringLiteral("send ") + QString::fromLatin1(frame.toHex());
    }
    void drainInput(int maxMs) override { trace << QStringLiteral("drain %1").arg(maxMs); }
    void closePort() override { trace << QStringLiteral("close"); }
    void openPort() override { trace << QStringLiteral("open"); }
    void hardResetPort() override { trace << QStringLiteral("hardreset"); }
    void resetReceive() override { trace << QStringLiteral("clear"); }
    void waitThenStep(int ms) override
    {
        // Only one step can be pending at a time: a new call replaces a delay that has not fired
        // yet, and -1 means nothing is scheduled.
        pendingMs = ms;
        trace << QStringLiteral("wait %1").arg(ms);
    }
    void stopWaiting() override
    {
        // After a cancel, fire() returns false, so a "run" event stops and a bare "fire" event
        // fails its row.
        pendingMs = -1;
        trace << QStringLiteral("stop");
    }
    void stopSending() override
    {
        // Clearing connectEnable here gives the machine's later calls the same disabled link that
        // stopping would leave behind, which the give-up rows depend on.
        link.connectEnable = false;
        trace << QStringLiteral("stopSending");
    }
    void reportPortDown() override { trace << QStringLiteral("portDown"); }
    // A port counts as absent until a row plays the "listed" event, which is the only thing that
    // sets this flag.
    bool portListed() override { return listed; }
    void fetchDiagnostics(QString& diagnostics, QString& snapshot) override
    {
        // Fixed strings let the rows expect the lines "SP DIAG: diag" and "SP PRE_FAIL: snap".
        diagnostics = QStringLiteral("diag");
        snapshot = QStringLiteral("snap");
    }
    void recoveryStarted() override { trace << QStringLiteral("started"); }
    void recoveryCompleted(bool success, int durationMs) override
    {
        trace << QStringLiteral("completed %1 %2").arg(int(success)).arg(durationMs);
    }
    void recoveryNeeded(int attemptCount) override
    {
        trace << QStringLiteral("needed %1").arg(attemptCount);
    }
    void criticalError(const QString&) override { trace << QStringLiteral("critical"); }

    // Advancing the clock by the pending delay before timerFired is what makes the reported
    // durations sums of waits. For example, the MEAS+START recovery waits 100 ms once, and its
    // "completed 1 100" follows from that single fire.
    bool fire()
    {
        if (pendingMs < 0)
            return false;
        now += pendingMs;
        pendingMs = -1;
        machine.timerFired(link, now);
        return true;
    }

    // One event or change of the link, as written in the table.
    bool play(const QString& event)
    {
        // The first word names the event; an optional second word is read as a number that
        // defaults to 0, while "config" and "calib" read it as the text "on".
        const QStringList w = event.split(QLatin1Char(' '));
        const QString& e = w.first();
        const qint64 arg = w.size() > 1 ? w.at(1).toLongLong() : 0;
        if (e == QLatin1String("stall")) {
            machine.stall(link, now);
        } else if (e == QLatin1String("lost")) {
            // The reader's port is marked closed before portLost, with error "gone" and a
            // last-packet age of 700 ms; both values reappear in the PORT_LOST log line.
            link.readerPortOpen = false;
            machine.portLost(link, now, kPort, QStringLiteral("gone"), 700);
        } else if (e == QLatin1String("packet")) {
            machine.packet(now);
        } else if (e == QLatin1String("tick")) {
            // The argument comes back as ms= in the watchdog lines, for example "tick 5001"
            // produces "SP WATCHDOG warn ms=5001".
            machine.watchdogTick(link, now, arg);
        } else if (e == QLatin1String("fire")) {
            return fire();
        } else if (e == QLatin1String("run")) {
            // Fires until nothing is pending, but at most 100 times, so a machine that keeps
            // rescheduling cannot hang the test.
            for (int guard = 0; guard < 100 && fire(); ++guard) {
            }
        } else if (e == QLatin1String("advance")) {
            // Moves the clock without firing anything, which lets rows step past first-packet
            // deadlines before the next "tick 0".
            now += arg;
        } else if (e == QLatin1String("linkopened")) {
            machine.linkOpened();
        } else if (e == QLatin1String("config")) {
            link.configMode = w.at(1) == QLatin1String("on");
        } else if (e == QLatin1String("calib")) {
            link.calibrationMode = w.at(1) == QLatin1String("on");
        } else if (e == QLatin1String("userclose")) {
            // Both flags are set the way a user's close would leave them before the machine is
            // told, because the machine reads them from link.
            link.userClose = true;
            link.connectEnable = false;
            machine.userClosed();
        } else if (e == QLatin1String("listed")) {
            listed = true;
        } else if (e == QLatin1String("hold")) {
            // The hold is relative to the current clock: "hold 1000" at time 0 keeps reopening
            // from happening before 1000 ms.
            link.reopenNotBeforeMs = now + arg;
        } else if (e == QLatin1String("portopen")) {
            link.readerPortOpen = true;
        } else {
            // An unknown word returns false, and scripts() turns that into a failure naming the
            // event, so a typo in a row cannot pass silently.
            return false;
        }
        return true;
    }

    // The machine is declared before link and the other fields, and the constructor hands it
    // *this.
    LinkRecovery machine;
    LinkConditions link;
    QStringList trace;
    QStringList logs;
    qint64 now = 0;
    // -1 stands for no pending step; any value of 0 or more is the delay the next fire() will add
    // to now.
    int pendingMs = -1;
    bool listed = false;
};

// The expected trace lines for the frames the machine sends, kept as the hex text sendDirect
// writes.
const QString kStop = QStringLiteral("send 010000000000");
const QString kStart = QStringLiteral("send 010000000001");
const QString kMeas = QStringLiteral("send 000000000001");
const QString kRate20 = QStringLiteral("send 040000000005");
const QString kWake = QStringLiteral("send 340000000000");

// A soft recovery sends these three frames and then cancels its timer, which is the trailing
// "stop".
QStringList softStart()
{
    return {kRate20, kMeas, kStart, QStringLiteral("stop")};
}

// The nine init steps after a port came back, at 20 Hz: the receive side is cleared last right
// before START, with no wait between them, so no record after START is thrown away.
QStringList initSequence()
{
    // The init log lines number these steps 1/9 to 9/9: STOP is 1, the two clears are 5 and 8,
    // RATE is 6, MEAS is 7 and START is 9. That matches the lines "step=6/9 cmd=RATE" and
    // "step=8/9 cmd=CLEAR" expected in the first row. Its seven 100 ms waits add 700 ms.
    return {kStop,
            "wait 100",
            "send 000000000000",
            "wait 100",
            "send 310000000000",
            "wait 100",
            kWake,
            "wait 100",
            "clear",
            "wait 100",
            kRate20,
            "wait 100",
            kMeas,
            "wait 100",
            "clear",
            kStart};
}

// Closing and reopening add two 300 ms waits, 600 ms in all, before the init.
QStringList closeOpenInit()
{
    return QStringList{"close", "wait 300", "open", "wait 300"} + initSequence();
}

// The waits add up to the 2300 ms the rows expect: 500+200+100+200 = 1000 before the close, 600
// for the close and open, and 700 inside the init.
QStringList fullPath()
{
    return QStringList{"drain 500", "wait 500", kWake, "wait 200",
                       kStop,       "wait 100", kMeas, "wait 200"} +
           closeOpenInit();
}

// Two stalls and the watchdog's error: START only, MEAS+START, then the full path.
const QStringList kThreeRecoveries = {"stall", "stall", "fire", "tick 16000", "run"};

} // namespace

// Every scripted case runs through the scripts slot; the back-off cap has a slot of its own.
class TestLinkRecovery : public QObject
{
    Q_OBJECT
private slots:
    void scripts_data();
    void scripts();
    void backoffDoublesUpToItsCap();
};

// Long expected log lines are split over adjacent literals on purpose.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
void TestLinkRecovery::scripts_data()
{
    // In each row, events are the strings fed to Script::play.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("keep"); // which actions the row compares; empty: all
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("logs"); // in this order among the log lines

    // Durations trace as follows: the first soft recovery completes with no fire, so 0; the second
    // waits 100 ms; the watchdog's 16000 ms gap then takes the full path of 2300 ms, which is the
    // third attempt.
    QTest::newRow("soft, soft with MEAS, then the full path")
        << kThreeRecoveries << QString()
        << QStringList{"started"} + softStart() +
               QStringList{"completed 1 0", "started", kMeas, "wait 100"} + softStart() +
               QStringList{"completed 1 100"} + fullPath() + QStringList{"completed 1 2300"}
        << QStringList{"SP RECOVER start mode=NORMAL attemptTotal=1 stalls=1 timeouts=0",
                       "SP RECOVER soft stage=1 (START only)",
                       "SP RECOVER step=SOFT_START",
                       "SP RECOVER restore rate freq=20 mode=MEAS",
                       "SP RECOVER done ok=1 mode=SOFT durMs=0 attemptTotal=1",
                       "SP RECOVER soft stage=2 (MEAS+START)",
                       "SP RECOVER step=SOFT_MEAS",
                       "SP WATCHDOG error ms=16000",
                       "SP RECOVER step=DRAIN maxMs=500",
                       "SP RECOVER step=OPEN ok=1",
                       "SP INIT step=1/9 cmd=STOP",
                       "SP INIT step=6/9 cmd=RATE freq=20",
                       "SP INIT step=8/9 cmd=CLEAR",
                       "SP INIT step=9/9 cmd=START",
                       "SP RECOVER done ok=1 durMs=2300 attemptTotal=3 waitingForFirstPacket=1"};

    // The regex keeps everything that is not a frame or a wait. The third stall escalates to
    // DATA_ZERO, and that hard path does hardreset, close, open and two clears in 1800 ms.
    QTest::newRow("third stall takes the hard path")
        << QStringList{"stall", "stall", "fire", "stall", "run"} << QStringLiteral("^(?!send|wait)")
        << QStringList{"started",       "stop",
                       "completed 1 0", "started",
                       "stop",          "completed 1 100",
                       "critical",      "started",
                       "hardreset",     "close",
                       "open",          "clear",
                       "clear",         "completed 1 1800"}
        << QStringList{"SP RECOVER escalation mode=DATA_ZERO consecutiveStalls=3: Data stream yok "
                       "(0 byte). USB/firmware kilitlenmiş olabilir.",
                       "SP RECOVER start mode=DATA_ZERO attemptTotal=3 stalls=3 timeouts=0",
                       "SP RECOVER step=HARD_RESET (DTR/RTS toggle)", "SP RECOVER step=CLOSE"};

    // Giving up closes the link: the stalls and the watchdog after it start nothing.
    QTest::newRow("the fifth start without data gives up and closes the link")
        << kThreeRecoveries + QStringList{"stall", "run", "stall", "stall", "tick 20000"}
        << QStringLiteral("^(started|completed|needed|critical|stopSending|close)")
        << QStringList{"started",  "completed 1 0",    "started",  "completed 1 100",
                       "close",    "completed 1 2300", "critical", "started",
                       "close",    "completed 1 1800", "critical", "started",
                       "critical", "stopSending",      "close",    "needed 5"}
        << QStringList{"SP RECOVER fail maxAttempts=4 timeoutCount=0"};

    // The packet between the two stalls resets the counters, so the second stall is again stage 1
    // (softStart) instead of MEAS+START.
    QTest::newRow("data resets the ladder")
        << QStringList{"stall", "packet", "stall"} << QString()
        << QStringList{"started"} + softStart() + QStringList{"completed 1 0", "started"} +
               softStart() + QStringList{"completed 1 0"}
        << QStringList{"SP DATA_FLOW_OK resetting counters: stalls=1 timeouts=0 attempts=1",
                       "SP RECOVERY_SLA firstPacketMs=0 -> SUCCESS",
                       "SP RECOVER soft stage=1 (START only)"};

    // The ignored start still emits "started". Its stall is counted, which is why the later start
    // logs stalls=2.
    QTest::newRow("a stall in configuration mode counts but starts nothing")
        << QStringList{"config on", "stall", "config off", "stall"} << QString()
        << QStringList{"started", "started"} + softStart() + QStringList{"completed 1 0"}
        << QStringList{"SP RECOVERY start ignored - Config Mode detected",
                       "SP RECOVER start mode=NORMAL attemptTotal=1 stalls=2 timeouts=0"};

    // Turning calibration on while the MEAS step waits makes the next fire abort with "stop", and
    // the stall after that produces no action at all.
    QTest::newRow("calibration mode aborts the next step and ignores stalls")
        << QStringList{"stall", "stall", "calib on", "fire", "stall"} << QStringLiteral("^(?!send)")
        << QStringList{"started", "stop", "completed 1 0", "started", "wait 100", "stop"}
        << QStringList{"SP RECOVERY aborted - Calibration Mode active",
                       "SP STALL ignored - Calibration mode active"};

    QTest::newRow("configuration mode aborts the next step")
        << QStringList{"stall", "stall", "config on", "fire"} << QStringLiteral("^(?!send)")
        << QStringList{"started", "stop", "completed 1 0", "started", "wait 100", "stop"}
        << QStringList{"SP RECOVERY aborted - Config Mode detected"};

    // The loss arrives while the full path runs, so it is deferred and picked up once that path
    // completes. The reopen that follows never finds the port and ends like the row below.
    QTest::newRow("a port lost during the full path is taken up after it")
        << QStringList{"stall", "stall", "fire", "tick 16000", "fire", "lost", "run"}
        << QStringLiteral("^(started|completed|needed)")
        << QStringList{"started",          "completed 1 0", "started",   "completed 1 100",
                       "completed 1 2300", "started",       "needed 11", "completed 0 181000"}
        << QStringList{"SP PORT_LOST port=/dev/ttyKOLIX error=\"gone\" lastValidPacketAge=700ms "
                       "userClose=0 connectEnable=1",
                       "SP PORT_LOST deferred - recovery in progress state=5 (pending set)",
                       "SP PENDING_PORT_LOST consumed after recovery - starting reopen recovery",
                       "SP REOPEN_RECOVERY start reason=PENDING_PORT_LOST port=/dev/ttyKOLIX",
                       "SP REOPEN_WAIT port=/dev/ttyKOLIX enumerated=false attempt=1/10 "
                       "backoff=1000ms"};

    // The back-off doubles from 1000 ms and is capped at 30000 ms. The waits sum to
    // 1000+2000+4000+8000+16000 = 31000, plus 5 × 30000 = 150000, giving 181000, the duration in
    // "completed 0 181000".
    QTest::newRow("a port that never comes back: back-off, then give up")
        << QStringList{"lost", "run"} << QString()
        << QStringList{"started",     "wait 1000",  "wait 2000",  "wait 4000",
                       "wait 8000",   "wait 16000", "wait 30000", "wait 30000",
                       "wait 30000",  "wait 30000", "wait 30000", "stop",
                       "stopSending", "close",      "needed 11",  "completed 0 181000"}
        << QStringList{"SP REOPEN_RECOVERY start reason=PORT_LOST port=/dev/ttyKOLIX",
                       "SP REOPEN_WAIT port=/dev/ttyKOLIX enumerated=false attempt=10/10 "
                       "backoff=30000ms",
                       "SP REOPEN_RECOVERY fail reason=NOT_ENUMERATED attempts=11"};

    // The port appears after the second back-off, hence attempt=2. The duration is 1000+2000 of
    // back-off, 300 before open, 500 after it and 700 of init, which is 4500.
    QTest::newRow("a replugged port is opened and initialised")
        << QStringList{"lost", "fire", "listed", "fire", "fire", "portopen", "run"} << QString()
        << QStringList{"started", "wait 1000", "wait 2000", "wait 300", "open", "wait 500"} +
               initSequence() + QStringList{"completed 1 4500"}
        << QStringList{"SP REOPEN_PORT_FOUND port=/dev/ttyKOLIX attempt=2",
                       "SP REOPEN_OPEN port=/dev/ttyKOLIX attempt=2",
                       "SP REOPEN_INIT starting init sequence (readerPortOpen=1)",
                       "SP RECOVER done ok=1 durMs=4500 attemptTotal=0 waitingForFirstPacket=1"};

    // The device may still count what comes next into a payload the loss cut: the port, there
    // at once, stays closed until it has let that go, without counting failed attempts.
    QTest::newRow("a port lost inside a payload is opened only once the device let it go")
        << QStringList{"hold 1000", "listed", "lost", "fire",     "fire",
                       "fire",      "fire",   "fire", "portopen", "run"}
        << QString()
        << QStringList{"started",  "wait 300", "wait 300", "wait 300",
                       "wait 300", "wait 300", "open",     "wait 500"} +
               initSequence() + QStringList{"completed 1 2700"}
        << QStringList{"SP REOPEN_PORT_FOUND port=/dev/ttyKOLIX attempt=0",
                       "SP REOPEN_HOLD port=/dev/ttyKOLIX ms=1000 - the device may still hold "
                       "the start of a cut payload",
                       "SP REOPEN_OPEN port=/dev/ttyKOLIX attempt=0"};

    // With configuration mode on, the reopen stops after the 500 ms wait and sends no init:
    // 1000+2000+300+500 = 3800.
    QTest::newRow("a port lost during a configuration exchange is reopened without the init")
        << QStringList{"config on", "lost", "fire", "listed", "fire", "fire", "portopen", "run"}
        << QString() << QStringList{"started", "wait 1000", "wait 2000", "wait 300",
                                    "open",    "wait 500",  "stop",      "completed 1 3800"}
        << QStringList{"SP REOPEN_RECOVERY start reason=PORT_LOST port=/dev/ttyKOLIX",
                       "SP REOPEN_OPEN port=/dev/ttyKOLIX attempt=2",
                       "SP REOPEN_DONE port reopened in Config Mode durMs=3800 - no init, the "
                       "configuration exchange asks again"};

    // The reader's port never reports open, so after two 300 ms WAIT_OPEN tries the machine
    // suspects a stuck port and returns to the back-off at 1000 ms.
    QTest::newRow("a listed port that does not open goes back to the back-off")
        << QStringList{"listed", "lost", "fire", "fire", "fire", "fire"} << QString()
        << QStringList{"started",  "wait 300", "open",     "wait 500",
                       "wait 300", "wait 300", "wait 1000"}
        << QStringList{"SP REOPEN_PORT_FOUND port=/dev/ttyKOLIX attempt=0",
                       "SP REOPEN_WAIT_OPEN try=1/2 wait=300ms readerPortOpen=0",
                       "SP REOPEN_WAIT_OPEN try=2/2 wait=300ms readerPortOpen=0",
                       "SP ZOMBIE_SUSPECT port=/dev/ttyKOLIX enumerated=true openFailed=true "
                       "attempt=1 readerPortOpen=0",
                       "SP ZOMBIE_HINT: USB kablo/port değiştirin veya USB selective suspend'i "
                       "kapatın"};

    // The only expected action is portDown: no recovery starts.
    QTest::newRow("a port lost in calibration mode is reported, not reopened")
        << QStringList{"calib on", "lost"} << QString() << QStringList{"portDown"}
        << QStringList{"SP PORT_LOST in Calibration Mode - reported, no reopen"};

    // Listing the port after the close no longer matters, because the machine has already stopped
    // its timer.
    QTest::newRow("the user's close ends a re-open under way")
        << QStringList{"lost", "fire", "userclose", "listed", "run"} << QString()
        << QStringList{"started", "wait 1000", "wait 2000", "stop"}
        << QStringList{"SP RECOVERY aborted - user requested close"};

    // The empty action list means the loss causes nothing in the trace.
    QTest::newRow("a port lost after the user's close is ignored")
        << QStringList{"userclose", "lost"} << QString() << QStringList{}
        << QStringList{"SP PORT_LOST ignored - user requested close / connect disabled"};

    // A gap of exactly 5 s or 15 s is not yet beyond the limit: the first line must name the
    // tick after it.
    QTest::newRow("the watchdog warns once, then asks for one recovery")
        << QStringList{"tick 5000",  "tick 5001",  "tick 6000",
                       "tick 15000", "tick 15001", "tick 16000"}
        << QString() << softStart() + QStringList{"completed 1 0"}
        << QStringList{"SP WATCHDOG warn ms=5001", "SP WATCHDOG error ms=15001"};

    // The first deadline is checked 5000 ms after the restart (not yet missed), then 1 ms on.
    QTest::newRow("missed first-packet deadlines climb to the hard path")
        << QStringList{"tick 16000",   "advance 5000", "tick 0", "advance 1",    "tick 0", "fire",
                       "advance 5001", "tick 0",       "run",    "advance 5001", "tick 0", "run"}
        << QStringLiteral("^(hardreset|drain|completed)")
        << QStringList{"completed 1 0",    "completed 1 100", "drain 500",
                       "completed 1 2300", "hardreset",       "completed 1 1800"}
        << QStringList{"SP FIRST_PACKET_TIMEOUT ms=5001 timeoutCount=1/5", "SP DIAG: diag",
                       "SP PRE_FAIL: snap", "SP ZOMBIE_ESCALATION timeoutCount=3 -> DATA_ZERO"};

    // Each round clears the previous first-packet wait with linkOpened and then misses the next
    // deadline by 1 ms, so five rounds reach the 5/5 limit.
    QStringList fiveDeadlines{"tick 16000"};
    for (int i = 0; i < 5; ++i)
        fiveDeadlines << "linkopened"
                      << "advance 5001"
                      << "tick 0"
                      << "run";
    // After giving up, the stall and the watchdog tick produce no further "started".
    QTest::newRow("the fifth missed deadline gives up, stops sending and closes")
        << fiveDeadlines + QStringList{"stall", "tick 20000"}
        << QStringLiteral("^(critical|stopSending|close|needed|started)")
        << QStringList{"close", "close", "critical", "stopSending", "close", "needed 5"}
        << QStringList{"SP FIRST_PACKET_TIMEOUT ms=5001 timeoutCount=5/5",
                       "SP GIVE_UP reason=ZOMBIE firstPacketTimeouts=5"};
}
// NOLINTEND(bugprone-suspicious-missing-comma)

void TestLinkRecovery::scripts()
{
    // Each row builds a fresh Script, so no clock, counter or flag carries over between rows.
    QFETCH(QStringList, events);
    QFETCH(QString, keep);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, logs);

    Script s;
    for (const QString& e : events)
        QVERIFY2(s.play(e), qPrintable(e));

    // Without a regex the whole trace must match; with one, only the matching lines are compared,
    // in their order.
    QStringList got = s.trace;
    if (!keep.isEmpty())
        got = got.filter(QRegularExpression(keep));
    QVERIFY2(got == actions,
             qPrintable(got.join(QLatin1Char(',')) + "\n---\n" + s.logs.join(QLatin1Char('\n'))));

    // Each expected log line is a prefix, searched from just after the previous match. Lines in
    // between are ignored, but the expected lines must appear in their listed order.
    qsizetype from = 0;
    for (const QString& want : logs) {
        qsizetype at = from;
        while (at < s.logs.size() && !s.logs.at(at).startsWith(want))
            ++at;
        QVERIFY2(at < s.logs.size(), qPrintable(want + "\n---\n" + s.logs.join('\n')));
        from = at + 1;
    }
}

void TestLinkRecovery::backoffDoublesUpToItsCap()
{
    // Doubles 1000 to 2000, but 16000 gives the cap of 30000 rather than 32000, and the cap stays
    // put.
    QCOMPARE(kolix::link::nextBackoffMs(1000), 2000);
    QCOMPARE(kolix::link::nextBackoffMs(16000), 30000);
    QCOMPARE(kolix::link::nextBackoffMs(30000), 30000);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestLinkRecovery)
#include "tst_link_recovery.moc"
