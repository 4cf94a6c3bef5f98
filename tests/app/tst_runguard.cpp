#include "app/runguard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int kWaitMs = 30000;
const QString kKey = QStringLiteral("YPDXHISV 6958");

// A second process of this binary that tries to run under the key: prints RUNNING and holds
// the guard until its stdin closes, or prints REFUSED and ends.
int guardChild(const QString& key)
{
    RunGuard guard(key);
    if (!guard.tryToRun()) {
        std::fputs("REFUSED\n", stdout);
        std::fflush(stdout);
        return 0;
    }
    std::fputs("RUNNING\n", stdout);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

class Instance
{
public:
    explicit Instance(const QString& key = kKey)
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments({QStringLiteral("--guard-child"), key});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    // Killed only when a check already failed: a guard killed while it makes its semaphore
    // leaves it at zero, and every later start with that key waits for it for ever.
    ~Instance()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }
    // RUNNING or REFUSED.
    QByteArray verdict()
    {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(kWaitMs)) {
        }
        return m_process.readLine().trimmed();
    }
    bool finishNormally()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(kWaitMs) &&
               m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    void killHard()
    {
        m_process.kill(); // SIGKILL while it waits for its input: no destructor runs
        QVERIFY(m_process.waitForFinished(kWaitMs));
    }

private:
    QProcess m_process;
};

ino_t inodeOf(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

class TestRunGuard : public QObject
{
    Q_OBJECT

private slots:
    void keyDerivation_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("hash");
        QTest::newRow("lock") << kKey << "_memLockKey"
                              << "dadb3773482a9ff7425bdb714eb47f9dce2d18d5";
        QTest::newRow("segment") << kKey << "_sharedmemKey"
                                 << "b10a9a6bcbd286ee881ea47bbae98b807baf4747";
        QTest::newRow("utf-8 key") << QStringLiteral("ölçüm") << "_sharedmemKey"
                                   << "27179b8dc87bcfd87fde2a620f8e0162cd96f60f";
        QTest::newRow("empty key") << QString() << "_memLockKey"
                                   << "7c6ee423e0a7b4f515c040ba46857bef8116afa0";
    }

    void keyDerivation()
    {
        QFETCH(QString, key);
        QFETCH(QString, salt);
        QFETCH(QString, hash);
        QCOMPARE(generateKeyHash(key, salt), hash);
    }

    void secondInstanceRefusedUntilFirstEnds()
    {
        {
            Instance first;
            QCOMPARE(first.verdict(), QByteArray("RUNNING"));
            Instance second;
            QCOMPARE(second.verdict(), QByteArray("REFUSED"));
            QVERIFY(second.finishNormally());
            QVERIFY(first.finishNormally());
        }
        Instance afterOrderlyExit;
        QCOMPARE(afterOrderlyExit.verdict(), QByteArray("RUNNING"));
        QVERIFY(afterOrderlyExit.finishNormally());
    }

    // A crashed instance leaves its segment behind with nobody attached; the next start
    // must not mistake it for a running instance.
    void admittedAfterFirstIsKilled()
    {
        Instance first;
        QCOMPARE(first.verdict(), QByteArray("RUNNING"));
        first.killHard();

        Instance next;
        QCOMPARE(next.verdict(), QByteArray("RUNNING"));
        Instance another;
        QCOMPARE(another.verdict(), QByteArray("REFUSED"));
        QVERIFY(another.finishNormally());
        QVERIFY(next.finishNormally());
    }

    // The same, once the temporary folder lost the segment's key file (a cleaner of old files
    // took it): the next start makes the file anew, which the file system likely gives the
    // freed inode, and so the key of the segment left behind.
    void admittedAfterFirstIsKilledAndItsKeyFileRemoved()
    {
        const QDir temp = QDir::temp();
        const QStringList keyFilter{QStringLiteral("qipc_sharedmemory_*")};
        Instance first;
        QCOMPARE(first.verdict(), QByteArray("RUNNING"));
        first.killHard();
        const QStringList keyFiles = temp.entryList(keyFilter, QDir::Files | QDir::System);
        QCOMPARE(keyFiles.size(), 1);
        const QString keyFile = temp.filePath(keyFiles.first());
        const ino_t leftInode = inodeOf(keyFile);
        QVERIFY(QFile::remove(keyFile));

        Instance next;
        QCOMPARE(next.verdict(), QByteArray("RUNNING"));
        Instance another;
        QCOMPARE(another.verdict(), QByteArray("REFUSED"));
        QVERIFY(another.finishNormally());
        const ino_t nextInode = inodeOf(keyFile);
        QVERIFY(next.finishNormally());
        if (nextInode != leftInode)
            QSKIP("the new key file got another inode: the segment left behind was not in the way");
    }

    void simultaneousStartsAdmitOne()
    {
        std::vector<std::unique_ptr<Instance>> instances;
        instances.reserve(6);
        for (int i = 0; i < 6; ++i)
            instances.push_back(std::make_unique<Instance>());
        int running = 0;
        int refused = 0;
        for (auto& instance : instances) {
            const QByteArray verdict = instance->verdict();
            running += verdict == "RUNNING";
            refused += verdict == "REFUSED";
        }
        QCOMPARE(running, 1);
        QCOMPARE(refused, 5);
        for (auto& instance : instances)
            QVERIFY(instance->finishNormally());
    }

    void shutDownRequestLetsTheNextInstanceIn()
    {
        RunGuard guard(kKey);
        QVERIFY(guard.tryToRun());
        QVERIFY(!guard.isAnotherRunning());
        {
            Instance refused;
            QCOMPARE(refused.verdict(), QByteArray("REFUSED"));
            QVERIFY(refused.finishNormally());
        }
        QTest::ignoreMessage(QtInfoMsg, "Deactivating RunGuard...");
        guard.onRequestForShutDown();
        guard.release(); // a second release finds nothing to let go

        Instance restarted;
        QCOMPARE(restarted.verdict(), QByteArray("RUNNING"));
        QVERIFY(guard.isAnotherRunning());
        QVERIFY(!guard.tryToRun());
        QVERIFY(restarted.finishNormally());
        QTest::ignoreMessage(QtInfoMsg, "DTOR --> RunGuard, COMPLETED");
    }

    void differentKeysAreIndependent()
    {
        RunGuard guard(kKey);
        QVERIFY(guard.tryToRun());
        Instance other(QStringLiteral("another program"));
        QCOMPARE(other.verdict(), QByteArray("RUNNING"));
        QVERIFY(other.finishNormally());
        QTest::ignoreMessage(QtInfoMsg, "DTOR --> RunGuard, COMPLETED");
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--guard-child") == 0) {
        QCoreApplication app(argc, argv);
        return guardChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestRunGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_runguard.moc"
