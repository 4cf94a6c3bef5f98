/*
 * Drives OwedConfiguration through scripted event tables and checks each decision it returns and
 * whether anything is still owed at the end. Each row lists events as text. play() turns each
 * event into one call on OwedConfiguration, describe() renders the returned OwedDecision as a
 * short phrase, and scripts() compares the collected trace with the row's expected decisions.
 * connected() returns nothing and adds no trace entry, so a row may list fewer decisions than
 * events.
 */
#include "controller/owed_configuration.h"
#include "tests/support/event_script.h"

#include <QTest>

using kolix::controller::OwedConfiguration;
using kolix::controller::OwedDecision;
using kolix::controller::OwedStep;
namespace owed_cause = kolix::controller::owed_cause;

namespace {

// Words are added in a fixed order, import before change, so a mask holding both bits always reads
// "import+change", whichever loss came first.
QString causesText(quint8 causes)
{
    QStringList words;
    if (causes & owed_cause::kImport)
        words << QStringLiteral("import");
    if (causes & owed_cause::kChange)
        words << QStringLiteral("change");
    return words.join(QLatin1Char('+'));
}

QString describe(const OwedDecision& d)
{
    switch (d.step) {
    case OwedStep::None:
        return QStringLiteral("none");
    case OwedStep::StartWait:
        return QStringLiteral("wait ") + causesText(d.causes);
    case OwedStep::Tell:
        return QStringLiteral("tell ") + causesText(d.causes);
    case OwedStep::TellDelivered:
        return QStringLiteral("tell delivered ") + causesText(d.causes);
    }
    // Reached only for a step value outside the four cases above.
    return {};
}

// Plays one event of a script, as written in the tables. A lost or delivered write carries the
// number the link gave it: "lost import@3", "delivered@5".
bool play(OwedConfiguration& owed, const QString& event, QStringList& trace)
{
    // The whole event is played `times` times. `name` keeps any @number written on the event word,
    // and `cause` keeps any @number written on its argument.
    const auto [e, arg, times] = kolix::test::parseScriptEvent(event);
    const QStringList name = e.split(QLatin1Char('@'));
    const QStringList cause = arg.split(QLatin1Char('@'));
    for (int i = 0; i < times; ++i) {
        if (name.first() == QLatin1String("lost")) {
            // "lost import@N", "lost change@N", "lost none@N" (marks that owe nothing)
            const quint8 causes = cause.first() == QLatin1String("import")   ? owed_cause::kImport
                                  : cause.first() == QLatin1String("change") ? owed_cause::kChange
                                                                             : 0;
            // "lost none@1" gives causes 0, which records a write that owes nothing. The number
            // after @ is passed as the write's sequence number.
            trace << describe(owed.writesLost(causes, cause.value(1).toLongLong()));
        } else if (name.first() == QLatin1String("delivered")) {
            // For "delivered@5" the number sits on the event word itself, not on an argument.
            trace << describe(owed.blockDelivered(name.value(1).toLongLong()));
        } else if (e == QLatin1String("wait")) {
            trace << describe(owed.waitRanOut());
        } else if (e == QLatin1String("closed")) {
            trace << describe(owed.linkClosed());
        } else if (e == QLatin1String("connected")) {
            owed.connected();
        } else {
            // An unknown event word stops the script; QVERIFY2 in scripts() then reports the event
            // text.
            return false;
        }
    }
    return true;
}

} // namespace

class TestOwedConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void scripts_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("decisions");
        // Compared with owed() once every event of the row has played.
        QTest::addColumn<bool>("owedAtEnd");

        QTest::newRow("nothing lost: nothing is told")
            << QStringList{"wait", "closed", "delivered@1"} << QStringList{"none", "none", "none"}
            << false;
        QTest::newRow("marks that owe nothing")
            << QStringList{"lost none@1", "wait"} << QStringList{"none", "none"} << false;
        QTest::newRow("an import lost is settled when a later block arrives")
            << QStringList{"lost import@2", "delivered@3", "closed"}
            << QStringList{"wait import", "none", "none"} << false;
        QTest::newRow("a close before a block arrives tells")
            << QStringList{"lost import@2", "closed"} << QStringList{"wait import", "tell import"}
            << false;
        // Losses 1, 2 and 3 start a single wait, at the first loss. When the wait runs out, one
        // tell names both causes. Nothing is delivered afterwards, so the row still expects
        // something owed.
        QTest::newRow("one wait for all that is lost, one tell naming it all")
            << QStringList{"lost change@1", "lost import@2", "lost change@3", "wait"}
            << QStringList{"wait change", "none", "none", "tell import+change"} << true;
        // The last loss carries number 4. Blocks numbered 3 and 4 settle nothing; only block 5,
        // newer than 4, clears what is owed.
        QTest::newRow("a block older than the last loss settles nothing")
            << QStringList{"lost change@4", "delivered@3", "delivered@4", "delivered@5"}
            << QStringList{"wait change", "none", "none", "none"} << false;
        QTest::newRow("not back in time: told once, not again when closed")
            << QStringList{"lost import@1", "wait", "wait", "closed"}
            << QStringList{"wait import", "tell import", "none", "none"} << false;
        // After a tell, a later delivery reports that the block arrived instead of settling
        // silently. The following wait and close then find nothing owed.
        QTest::newRow("told, then a block arrived: told that it arrived")
            << QStringList{"lost change@1", "wait", "delivered@2", "wait", "closed"}
            << QStringList{"wait change", "tell change", "tell delivered change", "none", "none"}
            << false;
        QTest::newRow("the link gives up or the user closes it: told")
            << QStringList{"lost import@1", "closed", "delivered@2"}
            << QStringList{"wait import", "tell import", "none"} << false;
        QTest::newRow("told again after a new loss")
            << QStringList{"lost change@1", "wait", "delivered@2", "lost change@3", "wait"}
            << QStringList{"wait change", "tell change", "tell delivered change", "wait change",
                           "tell change"}
            << true;
        // connected clears what is owed without a decision, so four events yield three entries.
        QTest::newRow("a new connection settles it silently")
            << QStringList{"lost import@1", "connected", "wait", "closed"}
            << QStringList{"wait import", "none", "none"} << false;
        QTest::newRow("still owed while the link is away")
            << QStringList{"lost change@1"} << QStringList{"wait change"} << true;
    }

    void scripts()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, decisions);
        QFETCH(bool, owedAtEnd);

        OwedConfiguration owed;
        QStringList trace;
        for (const QString& event : events)
            QVERIFY2(play(owed, event, trace), qPrintable(event));
        // The trace must match the expected decisions in both order and count.
        QCOMPARE(trace, decisions);
        QCOMPARE(owed.owed(), owedAtEnd);
    }
};

QTEST_GUILESS_MAIN(TestOwedConfiguration)
#include "tst_owed_configuration.moc"
