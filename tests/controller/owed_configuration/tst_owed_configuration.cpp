#include "controller/owed_configuration.h"
#include "tests/support/event_script.h"

#include <QTest>

using kolix::controller::OwedConfiguration;
using kolix::controller::OwedDecision;
using kolix::controller::OwedStep;
namespace owed_cause = kolix::controller::owed_cause;

namespace {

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
    case OwedStep::SendAgain:
        return QStringLiteral("send ") + causesText(d.causes);
    case OwedStep::Tell:
        return QStringLiteral("tell ") + causesText(d.causes);
    }
    return {};
}

// Plays one event of a script, as written in the tables.
bool play(OwedConfiguration& owed, const QString& event, QStringList& trace)
{
    const auto [e, arg, times] = kolix::test::parseScriptEvent(event);
    for (int i = 0; i < times; ++i) {
        if (e == QLatin1String("lost")) {
            // "lost import", "lost change", "lost none" (marks the link did not report)
            const quint8 causes = arg == QLatin1String("import")   ? owed_cause::kImport
                                  : arg == QLatin1String("change") ? owed_cause::kChange
                                                                   : 0;
            trace << describe(owed.writesLost(causes));
        } else if (e == QLatin1String("back")) {
            trace << describe(owed.linkBack());
        } else if (e == QLatin1String("wait")) {
            trace << describe(owed.waitRanOut());
        } else if (e == QLatin1String("closed")) {
            trace << describe(owed.linkClosed());
        } else if (e == QLatin1String("connected")) {
            owed.connected();
        } else {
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
        QTest::addColumn<bool>("owedAtEnd");

        QTest::newRow("nothing lost: nothing sent or told")
            << QStringList{"back", "wait", "closed"} << QStringList{"none", "none", "none"}
            << false;
        QTest::newRow("unmarked bytes lost owe nothing")
            << QStringList{"lost none", "back"} << QStringList{"none", "none"} << false;
        QTest::newRow("an import lost is sent again once back")
            << QStringList{"lost import", "back", "back"}
            << QStringList{"wait import", "send import", "none"} << false;
        QTest::newRow("one wait for all that is lost before the link is back")
            << QStringList{"lost change", "lost import", "lost change", "back"}
            << QStringList{"wait change", "none", "none", "send import+change"} << false;
        QTest::newRow("a block sent again and lost again is owed again")
            << QStringList{"lost change", "back", "lost change", "back"}
            << QStringList{"wait change", "send change", "wait change", "send change"} << false;
        QTest::newRow("not back in time: told once, not again when closed")
            << QStringList{"lost import", "wait", "wait", "closed", "back"}
            << QStringList{"wait import", "tell import", "none", "none", "none"} << false;
        QTest::newRow("not back in time, then back: sent")
            << QStringList{"lost change", "wait", "back"}
            << QStringList{"wait change", "tell change", "send change"} << false;
        QTest::newRow("the link gives up or the user closes it: told")
            << QStringList{"lost import", "closed", "back"}
            << QStringList{"wait import", "tell import", "none"} << false;
        QTest::newRow("told again after a new loss")
            << QStringList{"lost change", "wait", "back", "lost change", "wait"}
            << QStringList{"wait change", "tell change", "send change", "wait change",
                           "tell change"}
            << true;
        QTest::newRow("a new connection settles it silently")
            << QStringList{"lost import", "connected", "back", "wait", "closed"}
            << QStringList{"wait import", "none", "none", "none"} << false;
        QTest::newRow("still owed while the link is away")
            << QStringList{"lost change"} << QStringList{"wait change"} << true;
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
        QCOMPARE(trace, decisions);
        QCOMPARE(owed.owed(), owedAtEnd);
    }
};

QTEST_GUILESS_MAIN(TestOwedConfiguration)
#include "tst_owed_configuration.moc"
