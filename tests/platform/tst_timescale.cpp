/*
 * Checks that setTimeScale and scaledMs multiply a millisecond duration by a factor, never let a
 * nonzero duration drop below 1 ms, keep zero at zero and treat a negative factor as 1; every case
 * sets the factor back to 1.0.
 */
#include "platform/timescale.h"

#include <QTest>

using namespace kolix::platform;

class TestTimeScale : public QObject
{
    Q_OBJECT
private slots:
    void scalesAndNeverReachesZero_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("expected");
        QTest::newRow("unscaled") << 1.0 << 5000 << 5000;
        QTest::newRow("tenth") << 0.1 << 5000 << 500;
        // 0.01 × 10 ms is 0.1 ms, which must come out as 1 rather than 0.
        QTest::newRow("floor at 1 ms") << 0.01 << 10 << 1;
        QTest::newRow("zero stays zero") << 0.1 << 0 << 0;
        QTest::newRow("bad factor means 1") << -3.0 << 200 << 200;
    }
    void scalesAndNeverReachesZero()
    {
        QFETCH(double, factor);
        QFETCH(int, ms);
        QFETCH(int, expected);
        setTimeScale(factor);
        QCOMPARE(scaledMs(ms), expected);
        setTimeScale(1.0);
    }
};

QTEST_GUILESS_MAIN(TestTimeScale)
#include "tst_timescale.moc"
