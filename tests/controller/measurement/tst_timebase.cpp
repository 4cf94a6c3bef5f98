#include "controller/timebase.h"

#include <QRegularExpression>
#include <QTest>

using kolix::measurement::Timebase;

namespace {

// Advances through `deviceTimes` and returns the final stamp of each record (a held one's
// once the next record released it; a record still held at the end is left out).
QList<double> finalStamps(Timebase& tb, const QList<quint32>& deviceTimes, int frequency)
{
    QList<double> stamps;
    for (quint32 t : deviceTimes) {
        tb.advance(t, quint16(frequency));
        if (tb.releasedHeld())
            stamps << tb.heldTime();
        if (!tb.holding())
            stamps << tb.time();
    }
    return stamps;
}

} // namespace

class TestTimebase : public QObject
{
    Q_OBJECT
private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Steps between the final stamps of consecutive records: a held record's stamp is the one
    // the record after it settled.
    void steps_data()
    {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<QList<quint32>>("deviceTimes");
        QTest::addColumn<QList<double>>("stepsMs");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<uint>("gapEvents");

        QTest::newRow("1000 Hz exactly 1 ms apart")
            << 1000 << QList<quint32>{500, 501, 502, 503, 504, 505}
            << QList<double>{0, 1, 1, 1, 1, 1} << QStringList{} << 0u;

        // One 2 ms step: the extra millisecond is absorbed at a tenth of a period per record.
        QList<quint32> late{100, 101, 102, 104};
        for (quint32 t = 105; t <= 116; ++t)
            late << t;
        QList<double> lateSteps{0, 1, 1};
        for (int i = 0; i < 10; ++i)
            lateSteps << 1.1;
        lateSteps << 1 << 1 << 1;
        QTest::newRow("1000 Hz one record 2 ms late")
            << 1000 << late << lateSteps << QStringList{} << 0u;

        // One bad stamp 500 ms ahead, then the old schedule: two nominal steps, no line.
        QTest::newRow("single stamp 500 ms ahead")
            << 1000 << QList<quint32>{100, 101, 102, 603, 104, 105}
            << QList<double>{0, 1, 1, 1, 1, 1} << QStringList{} << 0u;

        // The first record after a real pause was sampled on its far side.
        QTest::newRow("real pause of 2 s at 100 Hz")
            << 100 << QList<quint32>{10, 20, 30, 2040, 2050, 2060}
            << QList<double>{0, 10, 10, 2010, 10, 10}
            << QStringList{"12e TS_GAP: gercek zaman boslugu uygulandi ms=2000 dts1=2010 "
                           "toplam_olay=1"}
            << 1u;
        QTest::newRow("records lost for 18 ms at 1000 Hz")
            << 1000 << QList<quint32>{10, 11, 12, 31, 32, 33} << QList<double>{0, 1, 1, 19, 1, 1}
            << QStringList{"12e TS_GAP: gercek zaman boslugu uygulandi ms=18 dts1=19 "
                           "toplam_olay=1"}
            << 1u;

        QTest::newRow("device clock restarts")
            << 100 << QList<quint32>{5000000, 5000010, 5000020, 10, 20, 30}
            << QList<double>{0, 10, 10, 10, 10, 10}
            << QStringList{"12e DEVICE_TS_RESET: ts sicramasi (dts1=4289967286), yeniden "
                           "capalandi, kayda devam"}
            << 0u;

        // A device that restarted streams at its power-up rate: stamps follow its real period
        // from the second step on, and the first step's shortfall is caught up at once.
        QTest::newRow("device at 20 Hz in a 100 Hz measurement")
            << 100 << QList<quint32>{1000, 1050, 1100, 1150, 1200}
            << QList<double>{0, 11, 89, 50, 50} << QStringList{} << 0u;
        QTest::newRow("device at 20 Hz in a 1000 Hz measurement")
            << 1000 << QList<quint32>{1000, 1050, 1100, 1150, 1200}
            << QList<double>{0, 1, 99, 50, 50} << QStringList{} << 0u;

        // Back at the measurement's rate: the first faster step already counts.
        QTest::newRow("device back from 20 Hz to 100 Hz")
            << 100 << QList<quint32>{1000, 1050, 1100, 1150, 1160, 1170, 1180}
            << QList<double>{0, 11, 89, 50, 10, 10, 10} << QStringList{} << 0u;

        QTest::newRow("4 Hz steady") << 4 << QList<quint32>{1000, 1250, 1500, 1750}
                                     << QList<double>{0, 250, 250, 250} << QStringList{} << 0u;
    }

    void steps()
    {
        QFETCH(int, frequency);
        QFETCH(QList<quint32>, deviceTimes);
        QFETCH(QList<double>, stepsMs);
        QFETCH(QStringList, warnings);
        QFETCH(uint, gapEvents);
        QCOMPARE(deviceTimes.size(), stepsMs.size());

        for (const QString& line : warnings)
            QTest::ignoreMessage(QtWarningMsg, line.toUtf8().constData());

        const qint64 anchorMs = 1764955800125; // 2025-12-05 17:30:00.125 UTC
        Timebase tb([&] { return anchorMs; });
        const QList<double> stamps = finalStamps(tb, deviceTimes, frequency);
        QCOMPARE(stamps.size(), deviceTimes.size());
        double expectedTime = anchorMs / 1000.0;
        for (int i = 0; i < stamps.size(); ++i) {
            expectedTime += stepsMs[i] / 1000.0;
            QVERIFY2(qAbs(stamps[i] - expectedTime) < 1e-6,
                     qPrintable(QStringLiteral("record %1: stamped %2 ms after the anchor, "
                                               "expected %3 ms")
                                    .arg(i)
                                    .arg((stamps[i] - anchorMs / 1000.0) * 1000.0, 0, 'f', 9)
                                    .arg((expectedTime - anchorMs / 1000.0) * 1000.0)));
        }
        QVERIFY(qAbs(tb.time() - expectedTime) < 1e-6);
        QCOMPARE(tb.gapEventCount(), gapEvents);
        QVERIFY(qAbs(tb.carryMs()) < 1e-9);
    }

    // After a silence of the line the stamps follow the wall clock of the first record's
    // arrival when they lag it by more than the tolerance: a device clock that stood still
    // (it counts samples) leaves the silence out, a free-running one shows it by itself. Never
    // backwards.
    void wallClockAfterSilence_data()
    {
        QTest::addColumn<QList<quint32>>("deviceTimes"); // at 100 Hz; the silence before #3
        QTest::addColumn<qint64>("arrivalAfterMs"); // first record after it, from the 3rd stamp
        QTest::addColumn<int>("recordsInRead");
        QTest::addColumn<QList<double>>("stepsMs");
        QTest::addColumn<QString>("warning");

        const QList<quint32> counting{10, 20, 30, 40, 50, 60};
        const QString wall = QStringLiteral("^12e TS_WALL_CLOCK: .* ms=%1; re-anchored to it$");
        QTest::newRow("counting clock, 8 s silence")
            << counting << qint64(8010) << 1 << QList<double>{0, 10, 10, 8010, 10, 10}
            << wall.arg(8000);
        QTest::newRow("counting clock, read of three records")
            << counting << qint64(8030) << 3 << QList<double>{0, 10, 10, 8010, 10, 10}
            << wall.arg(8000);
        QTest::newRow("lag within the tolerance")
            << counting << qint64(250) << 1 << QList<double>{0, 10, 10, 10, 10, 10} << QString();
        QTest::newRow("wall clock behind the stamps")
            << counting << qint64(-500) << 1 << QList<double>{0, 10, 10, 10, 10, 10} << QString();
        QTest::newRow("free clock shows the silence")
            << QList<quint32>{10, 20, 30, 8040, 8050, 8060} << qint64(8012) << 1
            << QList<double>{0, 10, 10, 8010, 10, 10} << QStringLiteral("^12e TS_GAP: .*");
        QTest::newRow("free clock shows less than the silence")
            << QList<quint32>{10, 20, 30, 3040, 3050, 3060} << qint64(8010) << 1
            << QList<double>{0, 10, 10, 8010, 10, 10}
            << QStringLiteral("^12e (TS_GAP|TS_WALL_CLOCK): .*");
        QTest::newRow("bad stamp first after the silence")
            << QList<quint32>{10, 20, 30, 9000, 50, 60} << qint64(8010) << 1
            << QList<double>{0, 10, 10, 8010, 10, 10} << wall.arg(8000);
    }
    void wallClockAfterSilence()
    {
        QFETCH(QList<quint32>, deviceTimes);
        QFETCH(qint64, arrivalAfterMs);
        QFETCH(int, recordsInRead);
        QFETCH(QList<double>, stepsMs);
        QFETCH(QString, warning);
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        if (warning.contains(QLatin1String("TS_GAP|")))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));

        const qint64 anchorMs = 1765550000000;
        Timebase tb([&] { return anchorMs; });
        QList<double> stamps = finalStamps(tb, deviceTimes.mid(0, 3), 100);
        tb.resumedAfterSilence(anchorMs + 20 + arrivalAfterMs, recordsInRead);
        stamps += finalStamps(tb, deviceTimes.mid(3), 100);
        double expected = anchorMs / 1000.0;
        for (int i = 0; i < stamps.size(); ++i) {
            expected += stepsMs[i] / 1000.0;
            QVERIFY2(qAbs(stamps[i] - expected) < 1e-6,
                     qPrintable(QStringLiteral("record %1: %2 ms after the anchor")
                                    .arg(i)
                                    .arg((stamps[i] - anchorMs / 1000.0) * 1000.0)));
        }
    }

    // Long runs keep the exact period: no drift of the time and no repeated millisecond,
    // also when steps carry fractions.
    void longRunsStayExact_data()
    {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("lateEvery"); // one record 1 ms late every so many
        QTest::newRow("1000 Hz for an hour") << 1000 << 0;
        QTest::newRow("200 Hz for an hour") << 200 << 0;
        QTest::newRow("1000 Hz, carry corrections") << 1000 << 1000;
    }
    void longRunsStayExact()
    {
        QFETCH(int, frequency);
        QFETCH(int, lateEvery);
        const qint64 anchorMs = 1765550000123;
        Timebase tb([&] { return anchorMs; });
        const int period = 1000 / frequency;
        const int records = 3600 * frequency;
        quint32 deviceTime = 1;
        qint64 previousMs = 0;
        for (int i = 0; i < records; ++i) {
            deviceTime += quint32(period);
            if (lateEvery && i % lateEvery == 500)
                deviceTime += 1;
            tb.advance(deviceTime, quint16(frequency));
            const qint64 ms = tb.timeMs();
            if (i > 0 && !lateEvery && ms - previousMs != period)
                QFAIL(qPrintable(
                    QStringLiteral("record %1 stepped %2 ms").arg(i).arg(ms - previousMs)));
            if (i > 0 && lateEvery && (ms - previousMs < period || ms - previousMs > period + 1))
                QFAIL(qPrintable(
                    QStringLiteral("record %1 stepped %2 ms").arg(i).arg(ms - previousMs)));
            previousMs = ms;
        }
        const double expectedMs =
            double(records - 1) * period + (lateEvery ? records / lateEvery : 0);
        QVERIFY(qAbs(tb.timeMs() - anchorMs - expectedMs) <= 1.0);
        QVERIFY(qAbs(tb.time() - (anchorMs + expectedMs) / 1000.0) < 0.0011);
    }

    // A restarted device clock cannot tell how long the device was away: the first record
    // after it is stamped at the wall clock, or one period on when the wall clock lags.
    void deviceRestartReanchors_data()
    {
        QTest::addColumn<qint64>("wallAheadMs"); // wall clock minus the last stamp, at restart
        QTest::addColumn<double>("firstStepMs");
        QTest::newRow("33 s outage") << qint64(33000) << 33000.0;
        QTest::newRow("wall clock just ahead") << qint64(13) << 13.0;
        QTest::newRow("wall clock behind the stamps") << qint64(-500) << 10.0;
    }
    void deviceRestartReanchors()
    {
        QFETCH(qint64, wallAheadMs);
        QFETCH(double, firstStepMs);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^12e DEVICE_TS_RESET: .*, yeniden "
                                                               "capalandi, kayda devam$")));
        const qint64 anchorMs = 1765550000000;
        qint64 now = anchorMs;
        Timebase tb([&] { return now; });
        for (quint32 t : {5000000u, 5000010u, 5000020u})
            tb.advance(t, 100);
        QCOMPARE(tb.timeMs(), anchorMs + 20);

        now = anchorMs + 20 + wallAheadMs;
        QCOMPARE(tb.advance(10, 100) * 1000.0, firstStepMs);
        const qint64 first = tb.timeMs();
        QCOMPARE(first, anchorMs + 20 + qint64(firstStepMs));
        QCOMPARE(tb.advance(20, 100) * 1000.0, 10.0);
        QCOMPARE(tb.lastEvent(), Timebase::Event::DeviceReset);
        QCOMPARE(tb.advance(30, 100) * 1000.0, 10.0);
        QCOMPARE(tb.timeMs(), first + 20);
    }

    // Start re-anchors at the wall clock and forgets carry and pending gaps; the gap count
    // lives on.
    void rearmAnchorsAgain()
    {
        qint64 now = 1000000;
        Timebase tb([&] { return now; });
        tb.advance(100, 1000);
        tb.advance(102, 1000); // leaves a carry of 0.9 ms
        QVERIFY(tb.carryMs() > 0.5);
        tb.advance(5000, 1000); // gap pending

        now = 7000000;
        tb.rearm();
        QCOMPARE(tb.advance(1, 1000), 0.0);
        QCOMPARE(tb.time(), 7000.0);
        QCOMPARE(tb.timeMs(), qint64(7000000));
        QCOMPARE(tb.carryMs(), 0.0);
        QCOMPARE(tb.advance(2, 1000), 0.001); // no pending gap left to resolve
    }
};

QTEST_GUILESS_MAIN(TestTimebase)
#include "tst_timebase.moc"
