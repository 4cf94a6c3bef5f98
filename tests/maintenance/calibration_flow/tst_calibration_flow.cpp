/*
 * Drives a CalibrationFlow through scripted event sequences and checks the decisions it returns,
 * its final state and its busy flag. Each table row is a list of event strings. play turns each
 * string into one call on the flow, and only the calls that return a CalibrationDecision add a
 * line to the trace, rendered by describe. The scripts cover plain downloads with retries, the
 * backup, upload, poll, settle and read-back sequence of an upload, aborts and flash saves. A
 * separate slot checks what beginUpload keeps.
 */
#include "maintenance/calibration_flow.h"
#include "tests/support/event_script.h"

#include <QTest>
#include <iterator>

using kolix::maintenance::CalibrationDecision;
using kolix::maintenance::CalibrationFlow;
using kolix::maintenance::CalibrationStep;

namespace {

// The payload the scripts upload; its first four bytes are what the read-back must return.
const QByteArray kPayload = QByteArrayLiteral("ABCDxy");
// Only the first kVerified bytes of kPayload come back in the read-back, so "block same" answers
// with kPayload.first(4), "ABCD".
constexpr qsizetype kVerified = 4;

QString describe(const CalibrationDecision& d)
{
    // Indexed by the step's integer value, so the names must follow CalibrationStep's enumerators
    // in order from zero.
    static const char* const names[] = {"none",
                                        "file",
                                        "backup+upload",
                                        "match",
                                        "differs",
                                        "retry",
                                        "backup timed out",
                                        "read-back timed out",
                                        "download timed out",
                                        "poll again",
                                        "settle",
                                        "lost",
                                        "unverified",
                                        "flash saved",
                                        "read-back"};
    // Compilation fails when the table's length and StartReadBack's value plus one disagree, which
    // catches a name added or dropped at the end.
    static_assert(std::size(names) == size_t(CalibrationStep::StartReadBack) + 1);
    QString text = QString::fromLatin1(names[int(d.step)]);
    // Only RetryDownload carries a count: the number of the request about to be sent, so the first
    // timeout after the initial request reads "retry 2".
    if (d.step == CalibrationStep::RetryDownload)
        text += QStringLiteral(" %1").arg(d.count);
    // The flash flag can be set on any step, so a flash save reads, for example, "settle (flash)".
    if (d.flashSave)
        text += QStringLiteral(" (flash)");
    return text;
}

// Plays one event of a script, as written in the tables; a trailing "xN" repeats it.
bool play(CalibrationFlow& flow, const QString& event, QStringList& trace)
{
    // times is the repeat count from a trailing "xN". The loop replays the whole event that many
    // times, so "timeout open x2" yields two decisions.
    const auto [e, arg, times] = kolix::test::parseScriptEvent(event);
    for (int i = 0; i < times; ++i) {
        if (e == QLatin1String("download")) {
            // This call, and the upload, queued, flash and abort calls below, return no decision.
            // They add nothing to the trace, which is why the expected decision lists skip them.
            flow.beginDownload();
        } else if (e == QLatin1String("upload")) {
            flow.beginUpload(kPayload, kVerified);
        } else if (e == QLatin1String("queued")) {
            flow.uploadQueued();
        } else if (e == QLatin1String("flash")) {
            flow.beginFlashSave();
        } else if (e == QLatin1String("abort")) {
            flow.abort();
        } else if (e == QLatin1String("block")) {
            // "block same" returns the verified bytes, "block other" something else
            trace << describe(flow.blockArrived(arg == QLatin1String("same")
                                                    ? kPayload.first(kVerified)
                                                    : QByteArrayLiteral("ABCX")));
        } else if (e == QLatin1String("timeout")) {
            // Any argument other than "open" reports a closed port, which the tables show ends a
            // download without retrying.
            trace << describe(flow.downloadTimedOut(arg == QLatin1String("open")));
        } else if (e == QLatin1String("poll")) {
            // "poll closed" reports a closed port with zero bytes. Any other argument is the count
            // of bytes still queued, and a missing number reads as 0.
            const bool open = arg != QLatin1String("closed");
            trace << describe(flow.transmitPolled(open, open ? arg.toInt() : 0));
        } else if (e == QLatin1String("settled")) {
            trace << describe(flow.settled());
        } else {
            // An unknown event name makes the QVERIFY2 in scripts() fail and quote the event,
            // rather than being skipped.
            return false;
        }
    }
    return true;
}

} // namespace

class TestCalibrationFlow : public QObject
{
    Q_OBJECT

private slots:
    // The columns are the events to play, the decisions expected in order, the flow's state as an
    // int after the last event, and busy() at that point. Rows that stop part-way through an
    // upload end in state 1 or 2 with busy true.
    void scripts_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("decisions");
        QTest::addColumn<int>("endState");
        QTest::addColumn<bool>("busy");

        QTest::newRow("plain download to a file")
            << QStringList{"download", "block other"} << QStringList{"file"} << 0 << false;
        // The download itself is request 1, so two open timeouts give retries 2 and 3, and the
        // block answers the third request.
        QTest::newRow("plain download answered in the third request")
            << QStringList{"download", "timeout open x2", "block other"}
            << QStringList{"retry 2", "retry 3", "file"} << 0 << false;
        // The third open timeout comes after three requests, and the flow gives up instead of
        // sending a fourth.
        QTest::newRow("plain download never answered")
            << QStringList{"download", "timeout open x3"}
            << QStringList{"retry 2", "retry 3", "download timed out"} << 0 << false;
        QTest::newRow("no retry on a closed port")
            << QStringList{"download", "timeout closed"} << QStringList{"download timed out"} << 0
            << false;

        // The first block after an upload is taken as the backup, whatever its bytes. "poll 600"
        // leaves bytes queued and asks to poll again, "poll 0" leads to the settle wait, and only
        // the block after "settled" is compared with the verified bytes.
        QTest::newRow("upload verified")
            << QStringList{"upload", "block other", "queued",    "poll 600",
                           "poll 0", "settled",     "block same"}
            << QStringList{"backup+upload", "poll again", "settle", "read-back", "match"} << 0
            << false;
        QTest::newRow("upload read back differently")
            << QStringList{"upload", "block other", "queued", "poll 0", "settled", "block other"}
            << QStringList{"backup+upload", "settle", "read-back", "differs"} << 0 << false;
        QTest::newRow("busy from the backup request to the read-back")
            << QStringList{"upload", "block other", "queued", "poll 0"}
            << QStringList{"backup+upload", "settle"} << 1 << true;
        QTest::newRow("read-back awaited")
            << QStringList{"upload", "block other", "queued", "poll 0", "settled"}
            << QStringList{"backup+upload", "settle", "read-back"} << 2 << true;
        QTest::newRow("device never sends the backup")
            << QStringList{"upload", "timeout open x3"}
            << QStringList{"retry 2", "retry 3", "backup timed out"} << 1 << true;
        // The requests already used for the backup do not count against the read-back, which again
        // gets retries 2 and 3 before timing out.
        QTest::newRow("read-back requests count afresh")
            << QStringList{"upload", "timeout open x2", "block other",    "queued",
                           "poll 0", "settled",         "timeout open x3"}
            << QStringList{"retry 2",   "retry 3", "backup+upload", "settle",
                           "read-back", "retry 2", "retry 3",       "read-back timed out"}
            << 2 << true;
        QTest::newRow("port lost while the payload is queued")
            << QStringList{"upload", "block other", "queued", "poll 300", "poll closed"}
            << QStringList{"backup+upload", "poll again", "lost"} << 1 << true;
        // abort returns the flow to state 0. The pending settle then yields "none", and the next
        // block is handled as a plain download written to a file.
        QTest::newRow("aborted during the settle time")
            << QStringList{"upload", "block other", "queued",     "poll 0",
                           "abort",  "settled",     "block other"}
            << QStringList{"backup+upload", "settle", "none", "file"} << 0 << false;

        QTest::newRow("flash store")
            << QStringList{"flash", "poll 6", "poll 0", "settled"}
            << QStringList{"poll again (flash)", "settle (flash)", "flash saved (flash)"} << 0
            << false;
        // A hundred polls with bytes still queued each ask to poll again. The 101st poll gives up
        // as unverified.
        QTest::newRow("flash store never leaves the queue")
            << QStringList{"flash", "poll 6 x100", "poll 6"}
            << QStringList(100, QStringLiteral("poll again (flash)")) +
                   QStringList{"unverified (flash)"}
            << 0 << false;
        // The flash flag of the earlier store does not carry over: the upload's "lost" decision
        // has no "(flash)".
        QTest::newRow("upload after a store polls as an upload")
            << QStringList{"flash",       "poll 0", "settled",    "upload",
                           "block other", "queued", "poll closed"}
            << QStringList{"settle (flash)", "flash saved (flash)", "backup+upload", "lost"} << 1
            << true;
    }

    void scripts()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, decisions);
        QFETCH(int, endState);
        QFETCH(bool, busy);

        // A fresh flow for each row, so no state leaks between scripts.
        CalibrationFlow flow;
        QStringList trace;
        for (const QString& event : events)
            QVERIFY2(play(flow, event, trace), qPrintable(event));
        // The trace is compared as a whole, so an extra or a missing decision fails the row just
        // as a wrong one does.
        QCOMPARE(trace, decisions);
        QCOMPARE(int(flow.state()), endState);
        QCOMPARE(flow.busy(), busy);
    }

    // What the upload sends is the whole payload, though only its block comes back.
    void uploadSendsTheWholePayload()
    {
        CalibrationFlow flow;
        flow.beginUpload(kPayload, kVerified);
        QCOMPARE(flow.uploadPayload(), kPayload);
        // The backup download started by beginUpload counts as the first request, which is why the
        // retries in the tables start at 2.
        QCOMPARE(flow.downloadAttempts(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCalibrationFlow)
#include "tst_calibration_flow.moc"
