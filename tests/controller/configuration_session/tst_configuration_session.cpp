/*
 * Drives the configuration session state machine through scripted text events and compares every
 * decision it returns, and its final state, with the table. `play` turns one event word into one
 * session call and appends that call's decision, rendered by a `describe` overload, to a shared
 * trace. Events that return nothing (`begin` and `lost`) add no trace entry, so the expected lists
 * leave them out. Each row uses a fresh session, so counts of retries, extensions and poison never
 * carry over between rows.
 */
#include "controller/configuration_session.h"
#include "tests/support/event_script.h"

#include <QTest>
#include <iterator>

using kolix::controller::ConfigurationSession;
using kolix::controller::SaveStep;
using kolix::controller::SessionDecision;
using kolix::controller::SessionPurpose;
using kolix::controller::SessionState;
using kolix::controller::SessionStep;
using kolix::protocol::BlockCheck;

namespace {

// Renders the step with its count and reason, then appends the flags in a fixed order; expected
// strings must list flags in that same order, e.g. 'abort (invalid size) exhausted was-readback'.
QString describe(const SessionDecision& d)
{
    QString text;
    switch (d.step) {
    case SessionStep::None:
        // An empty reason gives plain 'none', so a decision with nothing to do and no reason stays
        // short in the tables.
        text =
            d.reason.isEmpty() ? QStringLiteral("none") : QStringLiteral("none (%1)").arg(d.reason);
        break;
    case SessionStep::ApplySettings:
        text = QStringLiteral("apply");
        break;
    case SessionStep::TakeTare:
        text = QStringLiteral("tare");
        break;
    case SessionStep::RetryDownload:
        text = QStringLiteral("retry %1 (%2)").arg(d.count).arg(d.reason);
        break;
    case SessionStep::RetryUpload:
        text = QStringLiteral("resend %1 (%2)").arg(d.count).arg(d.reason);
        break;
    case SessionStep::ExtendWait:
        text = QStringLiteral("extend %1").arg(d.count);
        break;
    case SessionStep::Abort:
        text = QStringLiteral("abort (%1)").arg(d.reason);
        break;
    case SessionStep::GiveUp:
        text = QStringLiteral("giveup (%1)").arg(d.reason);
        break;
    }
    if (d.compareWithSnapshot)
        text += QStringLiteral(" compare");
    if (d.retriesExhausted)
        text += QStringLiteral(" exhausted");
    if (d.wasReadBack)
        text += QStringLiteral(" was-readback");
    if (d.wasVerifyingSave)
        text += QStringLiteral(" was-verify");
    if (d.linkLost)
        text += QStringLiteral(" link-lost");
    return text;
}

// One word per save step; the trailing empty return covers a value outside the enumerators.
QString describe(SaveStep step)
{
    switch (step) {
    case SaveStep::RefuseNotReady:
        return QStringLiteral("refuse not-ready");
    case SaveStep::RefusePoisoned:
        return QStringLiteral("refuse poisoned");
    case SaveStep::Send:
        return QStringLiteral("send");
    case SaveStep::PollAgain:
        return QStringLiteral("poll again");
    case SaveStep::PollTimedOut:
        return QStringLiteral("poll timed out");
    case SaveStep::ConnectionLost:
        return QStringLiteral("lost");
    case SaveStep::ReadBackSoon:
        return QStringLiteral("readback soon");
    case SaveStep::StartReadBack:
        return QStringLiteral("readback");
    }
    return {};
}

// Renders the state name, plus ' poisoned' when the session marked the last read as failed; this
// is the end-state column of the tables.
QString describe(const ConfigurationSession& session)
{
    static const char* const names[] = {"idle", "awaiting download", "awaiting readback",
                                        "awaiting verify", "saving"};
    // Ties the name table to the enum: it holds exactly one name per value from 0 up to Saving, so
    // adding a state without a name breaks the build.
    static_assert(std::size(names) == size_t(SessionState::Saving) + 1);
    // Indexing assumes the states are numbered from 0 in the table's order.
    QString text = QString::fromLatin1(names[int(session.state())]);
    if (session.configPoisoned())
        text += QStringLiteral(" poisoned");
    return text;
}

// Plays one event of a script, as written in the tables; a trailing "xN" repeats it.
bool play(ConfigurationSession& session, const QString& event, QStringList& trace)
{
    // Splits 'block shift x4' into the event, its argument and a repeat count (4); without 'xN'
    // the count is 1.
    const auto [e, arg, times] = kolix::test::parseScriptEvent(event);
    for (int i = 0; i < times; ++i) {
        if (e == QLatin1String("begin")) {
            static const QHash<QString, SessionPurpose> purposes{
                {QStringLiteral("download"), SessionPurpose::Download},
                {QStringLiteral("upload"), SessionPurpose::Upload},
                {QStringLiteral("tare"), SessionPurpose::Tare},
                {QStringLiteral("save"), SessionPurpose::SaveReadBack},
            };
            // An unknown argument returns false, and `scripts` reports the event text instead of
            // calling the session with a default value.
            if (!purposes.contains(arg))
                return false;
            // `begin`'s result is not traced.
            session.begin(purposes.value(arg));
        } else if (e == QLatin1String("block")) {
            static const QHash<QString, BlockCheck> checks{
                {QStringLiteral("ok"), BlockCheck::Accepted},
                {QStringLiteral("size"), BlockCheck::InvalidSize},
                {QStringLiteral("shift"), BlockCheck::ByteShift},
                {QStringLiteral("first"), BlockCheck::SuspiciousFirstValue},
            };
            if (!checks.contains(arg))
                return false;
            // Only the check result is passed; the session never sees the block bytes.
            trace << describe(session.blockArrived(checks.value(arg)));
        } else if (e == QLatin1String("wait")) {
            // "wait closed": the port is gone; else the receive silence
            trace << describe(arg == QLatin1String("closed")
                                  ? session.waitRanOut(-1, false)
                                  : session.waitRanOut(arg.toLongLong()));
        } else if (e == QLatin1String("lost")) {
            // Recorded without a decision; its effect shows only in what later calls return.
            session.linkLost();
        } else if (e == QLatin1String("back")) {
            trace << describe(session.linkBack());
        } else if (e == QLatin1String("save")) {
            // 'save ready' means the device may be written; any other argument counts as not
            // ready.
            trace << describe(session.saveRequested(arg == QLatin1String("ready")));
        } else if (e == QLatin1String("poll")) {
            // "poll closed" or "poll <pending bytes>"
            const bool open = arg != QLatin1String("closed");
            // A closed port is reported with 0 pending bytes; an open one passes the number from
            // the script.
            trace << describe(session.transmitPolled(open, open ? arg.toInt() : 0));
        } else if (e == QLatin1String("readback")) {
            trace << describe(session.readBackDue(arg == QLatin1String("open")));
        } else if (e == QLatin1String("abort")) {
            // Stands in for any caller-driven failure; the reason 'asked' shows up in the trace.
            trace << describe(session.fail(SessionStep::Abort, QStringLiteral("asked")));
        } else {
            // Unknown event names stop the script so a typo cannot pass silently.
            return false;
        }
    }
    return true;
}

// The three retries a session allows before the fourth failure ends it, numbered 1 to 3.
QStringList retries(const QString& reason)
{
    return {QStringLiteral("retry 1 (%1)").arg(reason), QStringLiteral("retry 2 (%1)").arg(reason),
            QStringLiteral("retry 3 (%1)").arg(reason)};
}

// A time scale that halves every duration, so the 2000 ms silence threshold becomes 1000 ms.
int halved(int ms)
{
    return ms / 2;
}

} // namespace

class TestConfigurationSession : public QObject
{
    Q_OBJECT

private slots:
    void scripts_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("decisions");
        QTest::addColumn<QString>("endState");

        QTest::newRow("download accepted")
            << QStringList{"begin download", "block ok"} << QStringList{"apply"} << "idle";
        QTest::newRow("download awaits")
            << QStringList{"begin download"} << QStringList{} << "awaiting download";
        QTest::newRow("upload and tare read back the tare values only")
            << QStringList{"begin upload", "block ok", "begin tare", "block ok"}
            << QStringList{"tare", "tare"} << "idle";
        QTest::newRow("rejected block retried, then accepted")
            << QStringList{"begin tare", "block size", "block first", "block ok"}
            << QStringList{"retry 1 (invalid size)", "retry 2 (suspicious first value)", "tare"}
            << "idle";
        // Three rejections are retried; the fourth aborts, sets 'exhausted' and leaves the session
        // poisoned.
        QTest::newRow("fourth rejection aborts")
            << QStringList{"begin download", "block shift x4"}
            << retries("corrupted config (byte shift)") +
                   QStringList{"abort (corrupted config (byte shift)) exhausted"}
            << "idle poisoned";
        QTest::newRow("abort of a read-back says so")
            << QStringList{"begin tare", "block size x4"}
            << retries("invalid size") + QStringList{"abort (invalid size) exhausted was-readback"}
            << "idle poisoned";
        // A successful download clears the poison set by an earlier abort; an upload read-back
        // does not.
        QTest::newRow("a download clears the poison")
            << QStringList{"begin download", "abort", "begin download", "block ok"}
            << QStringList{"abort (asked)", "apply"} << "idle";
        QTest::newRow("a read-back leaves the poison")
            << QStringList{"begin download", "abort", "begin upload", "block ok"}
            << QStringList{"abort (asked)", "tare"} << "idle poisoned";
        // The retry count resets with each begin, so the tare's first rejection is 'retry 1'
        // again.
        QTest::newRow("retries start afresh with the next session")
            << QStringList{"begin download", "block size x3", "block ok", "begin tare",
                           "block size"}
            << retries("invalid size") + QStringList{"apply", "retry 1 (invalid size)"}
            << "awaiting readback";

        // A begin while a read-back is still awaited does not replace its purpose, so the accepted
        // block still gives 'tare'.
        QTest::newRow("a request during another keeps the read-back's purpose")
            << QStringList{"begin tare", "begin download", "block ok"} << QStringList{"tare"}
            << "idle";

        // The wait.
        QTest::newRow("bytes still arriving extend the wait, then a retry")
            << QStringList{"begin download", "wait 1500", "wait -1", "wait 100"}
            << QStringList{"extend 1", "retry 1 (load timer timeout)", "extend 2"}
            << "awaiting download";
        // Each session allows at most three extensions; the fourth short wait turns into a retry.
        QTest::newRow("three extensions in a session, then retries")
            << QStringList{"begin download", "wait 0 x4"}
            << QStringList{"extend 1", "extend 2", "extend 3", "retry 1 (load timer timeout)"}
            << "awaiting download";
        // The threshold is inclusive: 2000 ms is silence, 1999 ms still extends.
        QTest::newRow("two seconds of silence is silence")
            << QStringList{"begin download", "wait 2000", "wait 1999"}
            << QStringList{"retry 1 (load timer timeout)", "extend 1"} << "awaiting download";
        QTest::newRow("a silent device is given up")
            << QStringList{"begin download", "wait -1 x4"}
            << retries("load timer timeout") + QStringList{"giveup (load timer timeout) exhausted"}
            << "idle poisoned";
        // Once given up the session is idle, so a further wait gives up again with an empty
        // reason.
        QTest::newRow("give-up of a read-back says so")
            << QStringList{"begin upload", "wait -1 x4", "wait -1"}
            << retries("load timer timeout") +
                   QStringList{"giveup (load timer timeout) exhausted was-readback", "giveup ()"}
            << "idle poisoned";
        // A wait with nothing awaited gives up at once and poisons the session.
        QTest::newRow("a wait with nothing awaited gives up at once")
            << QStringList{"wait 100"} << QStringList{"giveup ()"} << "idle poisoned";
        // An accepted block resets the extension count along with the rest of the session.
        QTest::newRow("the accepted block ends the wait's count")
            << QStringList{"begin download", "wait 10 x3", "block ok", "begin download", "wait 10"}
            << QStringList{"extend 1", "extend 2", "extend 3", "apply", "extend 1"}
            << "awaiting download";

        // A port lost while a block is awaited.
        QTest::newRow("port lost and back during a download asks again")
            << QStringList{"begin download", "lost", "back", "block ok"}
            << QStringList{"retry 1 (port reopened)", "apply"} << "idle";
        QTest::newRow("port lost and back during an upload sends the block again")
            << QStringList{"begin upload", "lost", "back", "block ok"}
            << QStringList{"resend 1 (port reopened)", "tare"} << "idle";
        // A save's read-back keeps its purpose across the reconnect and ends in 'apply compare'.
        QTest::newRow("port lost and back during a save's read-back asks again")
            << QStringList{"begin save", "lost", "back", "block ok"}
            << QStringList{"retry 1 (port reopened)", "apply compare"} << "idle";
        // A wait that ends on a closed port gives up at once with link-lost instead of asking
        // again; a later 'back' then has nothing to recover.
        QTest::newRow("a port that is not back when the wait runs out is told lost")
            << QStringList{"begin download", "lost", "wait closed", "back"}
            << QStringList{"giveup (port lost) link-lost", "none"} << "idle poisoned";
        QTest::newRow("a wait that runs out on a closed port asks a closed port nothing")
            << QStringList{"begin tare", "wait closed"}
            << QStringList{"giveup (port lost) was-readback link-lost"} << "idle poisoned";
        // 'back' with no loss before it and no transfer in progress returns 'none'.
        QTest::newRow("a port back without a loss asks nothing")
            << QStringList{"begin download", "back", "lost", "block ok", "back"}
            << QStringList{"none", "apply", "none"} << "idle";
        // After three retries a reconnect does not get a fourth request; it gives up with the
        // reconnect as reason.
        QTest::newRow("a port back after the last retry gives up")
            << QStringList{"begin download", "wait -1 x3", "lost", "back"}
            << retries("load timer timeout") + QStringList{"giveup (port reopened) exhausted"}
            << "idle poisoned";

        // The save to permanent memory and its read-back.
        QTest::newRow("save verified by read-back")
            << QStringList{"save ready",    "poll 12",    "poll 0",
                           "readback open", "begin save", "block ok"}
            << QStringList{"send", "poll again", "readback soon", "readback", "apply compare"}
            << "idle";
        QTest::newRow("saving until the read-back")
            << QStringList{"save ready", "poll 0"} << QStringList{"send", "readback soon"}
            << "saving";
        // Not ready is refused before poisoned is checked, and a refusal does not change the
        // state.
        QTest::newRow("save refused when not ready")
            << QStringList{"save not-ready"} << QStringList{"refuse not-ready"} << "idle";
        QTest::newRow("save refused after a failed read")
            << QStringList{"begin download", "abort", "save ready", "save not-ready"}
            << QStringList{"abort (asked)", "refuse poisoned", "refuse not-ready"}
            << "idle poisoned";
        // 100 polls with bytes still pending, then the 101st times out and the session returns to
        // idle.
        QTest::newRow("queue never drains")
            << QStringList{"save ready", "poll 5 x101"}
            << QStringList{"send"} + QStringList(100, QStringLiteral("poll again")) +
                   QStringList{"poll timed out"}
            << "idle";
        QTest::newRow("port lost while sending")
            << QStringList{"save ready", "poll 5", "poll closed"}
            << QStringList{"send", "poll again", "lost"} << "idle";
        QTest::newRow("port lost before the read-back")
            << QStringList{"save ready", "poll 0", "readback closed"}
            << QStringList{"send", "readback soon", "lost"} << "idle";
        // A failed read-back after a save is flagged was-verify rather than was-readback.
        QTest::newRow("failed read-back of a save says so")
            << QStringList{"save ready", "poll 0", "readback open", "begin save", "block size x4"}
            << QStringList{"send", "readback soon", "readback"} + retries("invalid size") +
                   QStringList{"abort (invalid size) exhausted was-verify"}
            << "idle poisoned";
        // A save's read-back clears the poison like a download does, since it also applies the
        // block.
        QTest::newRow("a save's read-back clears the poison")
            << QStringList{"begin download", "abort", "begin save", "block ok"}
            << QStringList{"abort (asked)", "apply compare"} << "idle";
    }

    void scripts()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, decisions);
        QFETCH(QString, endState);

        // A new session per row, so retry, extension and poison counts start at zero.
        ConfigurationSession session;
        QStringList trace;
        for (const QString& event : events)
            QVERIFY2(play(session, event, trace), qPrintable(event));
        QCOMPARE(trace, decisions);
        QCOMPARE(describe(session), endState);
    }

    // The silence threshold is a named duration and follows the time scale.
    void silenceThresholdIsScaled()
    {
        // The scale function given here replaces the default durations for this session only.
        ConfigurationSession session(&halved);
        QStringList trace;
        QVERIFY(play(session, QStringLiteral("begin download"), trace));
        // 999 ms is below the halved 1000 ms threshold, so it extends; 1000 ms counts as silence.
        QVERIFY(play(session, QStringLiteral("wait 999"), trace));
        QVERIFY(play(session, QStringLiteral("wait 1000"), trace));
        QCOMPARE(trace, (QStringList{"extend 1", "retry 1 (load timer timeout)"}));
    }

    // A retry asked for by name keeps the purpose and reports when none is left.
    void retryByName()
    {
        ConfigurationSession session;
        session.begin(SessionPurpose::SaveReadBack);
        // A retry by name counts against the same three retries as rejected blocks.
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(describe(session.retry(QStringLiteral("r"))),
                     QStringLiteral("retry %1 (r)").arg(i));
        // The fourth retry does nothing: it returns 'none' with the reason and the exhausted flag,
        // and does not abort.
        QCOMPARE(describe(session.retry(QStringLiteral("r"))),
                 QStringLiteral("none (r) exhausted"));
        // With no retry left, the session still waits for the save's verifying read-back.
        QCOMPARE(session.state(), SessionState::AwaitingSaveVerify);
    }
};

QTEST_GUILESS_MAIN(TestConfigurationSession)
#include "tst_configuration_session.moc"
