/*
 * Tests SystemLoad, which is built from the paths of a stat file and a meminfo file, or with none
 * to read the system's own. cpuLoadPercent compares the aggregate cpu line with the last good
 * sample and returns the busy share of the ticks elapsed since. It gives 0 on the first sample, on
 * unreadable input, when no time elapsed and when counters step back. usedMemoryMb gives MemTotal
 * minus MemAvailable in whole MiB, or 0. Tests rewrite the files in a temporary folder between
 * calls so one object sees a sequence of samples.
 */
#include "platform/system_load.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kolix::platform;

namespace {

// Folder of captured /proc files, supplied by the build.
const QString kFixtures = QStringLiteral(KOLIX_PLATFORM_FIXTURES);

QByteArray fixture(const QString& name)
{
    QFile file(kFixtures + QLatin1Char('/') + name);
    // Empty array when the fixture cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // Truncate so a shorter sample fully replaces a longer one before it.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(text);
}

} // namespace

class TestSystemLoad : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function; all of them share one temporary folder and overwrite its
    // files.
    void init() { QVERIFY(m_dir.isValid()); }

    void cpuLoadIsBusyShareOfTheDelta_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<double>("expected");

        QTest::newRow("captured /proc/stat, aggregate line only")
            << fixture(QStringLiteral("proc_stat_before"))
            << fixture(QStringLiteral("proc_stat_after")) << 60.0;
        // Deltas are user 200, system 100, idle 75 and iowait 25: a total of 400, of which idle
        // plus iowait is 100, so 300 are busy, 75%.
        QTest::newRow("iowait counts as idle")
            << QByteArray("cpu 100 0 100 700 100 0 0 0 0 0\n")
            << QByteArray("cpu 300 0 200 775 125 0 0 0 0 0\n") << 75.0;
        // Only irq, softirq and steal grow, by 30 each, so all 90 elapsed ticks are busy, 100%.
        QTest::newRow("irq, softirq and steal count as busy")
            << QByteArray("cpu 100 0 100 700 100 10 10 10 0 0\n")
            << QByteArray("cpu 100 0 100 700 100 40 40 40 0 0\n") << 100.0;
        // User, idle and guest each grow by 100; guest is not added to the total, so 100 of 200
        // ticks are busy, 50%.
        QTest::newRow("guest time is already inside user")
            << QByteArray("cpu 100 0 100 700 100 0 0 0 50 0\n")
            << QByteArray("cpu 200 0 100 800 100 0 0 0 150 0\n") << 50.0;
        // Only user, nice, system and idle are present: deltas of 100, 0, 100 and 100 give 200
        // busy of 300.
        QTest::newRow("old kernel with four fields")
            << QByteArray("cpu 100 0 100 800\n") << QByteArray("cpu 200 0 200 900\n")
            << 200.0 / 3.0;
        // A zero total delta gives 0 instead of a division by zero.
        QTest::newRow("nothing elapsed") << QByteArray("cpu 1 2 3 4 5 6 7 8 0 0\n")
                                         << QByteArray("cpu 1 2 3 4 5 6 7 8 0 0\n") << 0.0;
        QTest::newRow("counters stepped back (CPU taken offline)")
            << QByteArray("cpu 5000 0 5000 90000 100 0 0 0 0 0\n")
            << QByteArray("cpu 4000 0 4000 80000 100 0 0 0 0 0\n") << 0.0;
        // iowait falls by 60 while the others rise, and the whole sample gives 0.
        QTest::newRow("iowait stepped back")
            << QByteArray("cpu 100 0 100 700 100 0 0 0 0 0\n")
            << QByteArray("cpu 200 0 100 750 40 0 0 0 0 0\n") << 0.0;
    }
    void cpuLoadIsBusyShareOfTheDelta()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(double, expected);
        const QString stat = m_dir.filePath(QStringLiteral("stat"));
        SystemLoad load(stat, m_dir.filePath(QStringLiteral("meminfo")));

        writeFile(stat, before);
        // The first sample only sets the base.
        QCOMPARE(load.cpuLoadPercent(), 0.0);
        writeFile(stat, after);
        const double percent = load.cpuLoadPercent();
        QVERIFY2(qAbs(percent - expected) < 1e-9,
                 qPrintable(QStringLiteral("%1 instead of %2").arg(percent).arg(expected)));
    }

    // A sample that cannot be read reports 0 and must not become the base of the next delta.
    void unreadableSamplesAreSkipped()
    {
        const QString stat = m_dir.filePath(QStringLiteral("stat"));
        SystemLoad load(stat, m_dir.filePath(QStringLiteral("meminfo")));

        QCOMPARE(load.cpuLoadPercent(), 0.0); // missing
        writeFile(stat, "cpu 100 0 100 800 0 0 0 0 0 0\n");
        QCOMPARE(load.cpuLoadPercent(), 0.0); // first real sample
        // A sample with no cpu line.
        writeFile(stat, "intr 5 6 7\n");
        QCOMPARE(load.cpuLoadPercent(), 0.0);
        // A letter inside a number makes the line unreadable.
        writeFile(stat, "cpu 100 0 1oo 800 0 0 0 0 0 0\n");
        QCOMPARE(load.cpuLoadPercent(), 0.0);
        QVERIFY(QFile::remove(stat));
        QCOMPARE(load.cpuLoadPercent(), 0.0);
        writeFile(stat, "cpu 200 0 200 1000 0 0 0 0 0 0\n");
        // Compared with the only good sample, user grows by 100, system by 100 and idle by 200,
        // giving 200 of 400, 50%; none of the failed reads became the base.
        QCOMPARE(load.cpuLoadPercent(), 50.0);
    }

    void usedMemoryIsTotalMinusAvailable_data()
    {
        QTest::addColumn<QByteArray>("meminfo");
        QTest::addColumn<quint64>("expectedMb");

        QTest::newRow("captured /proc/meminfo")
            << fixture(QStringLiteral("proc_meminfo")) << quint64((24729976 - 24339464) >> 10);
        // 10240 − 7169 = 3071 kB, which rounds down to 2 MiB; MemFree plays no part.
        QTest::newRow("rounds down to whole MiB")
            << QByteArray("MemTotal: 10240 kB\nMemFree: 1 kB\nMemAvailable: 7169 kB\n")
            << quint64(2);
        // 3145728 − 1048576 = 2097152 kB, which is 2048 MiB.
        QTest::newRow("order of lines does not matter")
            << QByteArray("MemAvailable:  1048576 kB\nMemTotal:  3145728 kB\n") << quint64(2048);
        // Only exact keys count: 4096 − 2048 = 2048 kB, which is 2 MiB.
        QTest::newRow("similar names are not mistaken")
            << QByteArray("MemTotalHuge: 1 kB\nMemTotal: 4096 kB\nMemAvailableX: 4096 kB\n"
                          "MemAvailable: 2048 kB\n")
            << quint64(2);
        // MemFree does not stand in for a missing MemAvailable.
        QTest::newRow("no MemAvailable")
            << QByteArray("MemTotal: 4096 kB\nMemFree: 1024 kB\n") << quint64(0);
        // Available above total gives 0, not a huge unsigned difference.
        QTest::newRow("available above total")
            << QByteArray("MemTotal: 1024 kB\nMemAvailable: 4096 kB\n") << quint64(0);
        QTest::newRow("not a number")
            << QByteArray("MemTotal: lots kB\nMemAvailable: 1 kB\n") << quint64(0);
        QTest::newRow("empty") << QByteArray() << quint64(0);
    }
    void usedMemoryIsTotalMinusAvailable()
    {
        QFETCH(QByteArray, meminfo);
        QFETCH(quint64, expectedMb);
        const QString path = m_dir.filePath(QStringLiteral("meminfo"));
        writeFile(path, meminfo);
        // A fresh object per row; its stat file is never read here.
        QCOMPARE(SystemLoad(m_dir.filePath(QStringLiteral("stat")), path).usedMemoryMb(),
                 expectedMb);
    }

    void missingMeminfoGivesZero()
    {
        QCOMPARE(SystemLoad(m_dir.filePath(QStringLiteral("stat")),
                            m_dir.filePath(QStringLiteral("absent")))
                     .usedMemoryMb(),
                 quint64(0));
    }

    // /proc files report a size of 0; they must still be read to the end.
    void readsTheRealProcFiles()
    {
        SystemLoad load;
        // With the real files too, the first CPU call only sets the base.
        QCOMPARE(load.cpuLoadPercent(), 0.0);
        QVERIFY(load.usedMemoryMb() > 0);
        const double percent = load.cpuLoadPercent();
        // The second call must lie in 0..100, whatever the machine is doing.
        QVERIFY(percent >= 0.0 && percent <= 100.0);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSystemLoad)
#include "tst_system_load.moc"
