#include "app/runguard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 30000;
const QString kKey = QStringLiteral("YPDXHISV 6958");
// The user that stands for another user of the machine.
constexpr uid_t kNobody = 65534;

enum class User
{
    This,
    Other
};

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
    explicit Instance(const QString& key = kKey, User user = User::This)
    {
        QStringList arguments{QCoreApplication::applicationFilePath(),
                              QStringLiteral("--guard-child"), key};
        if (user == User::Other) {
            const QString id = QString::number(kNobody);
            arguments =
                QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", "--"} + arguments;
            m_process.setProgram(QStringLiteral("setpriv"));
        } else {
            m_process.setProgram(arguments.takeFirst());
        }
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    // Killed only when a check already failed.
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
    void killHard() { killWith(SIGKILL); }
    // While it waits for its input: no destructor runs, as the guard child catches nothing.
    void killWith(int signalNumber)
    {
        QVERIFY(::kill(static_cast<pid_t>(m_process.processId()), signalNumber) == 0);
        QVERIFY(m_process.waitForFinished(kWaitMs));
        QCOMPARE(m_process.exitStatus(), QProcess::CrashExit);
    }

private:
    QProcess m_process;
};

// Points the temporary folder of this process and of the children it starts at a folder that
// every user reaches, as /tmp is, so that a guard child of another user meets this one's.
// Skips where a child cannot be started as another user.
bool shareTemporaryFolderWithOtherUsers()
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty()) {
        QTest::qSkip("starting a guard child as another user needs root and setpriv", __FILE__,
                     __LINE__);
        return false;
    }
    const QString world = qEnvironmentVariable("KOLIX_TEST_WORLD");
    if (world.isEmpty()) {
        QTest::qSkip("the test runs outside run-isolated", __FILE__, __LINE__);
        return false;
    }
    const QString shared = world + "/shared";
    if (!QDir().mkpath(shared) ||
        !QFile::setPermissions(world, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ExeGroup | QFile::ExeOther) ||
        ::chmod(QFile::encodeName(shared).constData(), 01777) != 0) {
        QTest::qFail("the shared temporary folder could not be made", __FILE__, __LINE__);
        return false;
    }
    qputenv("TMPDIR", QFile::encodeName(shared));
    Instance probe(QStringLiteral("may another user run this binary"), User::Other);
    if (probe.verdict() != "RUNNING") {
        QTest::qSkip("another user may not run this test's binary where it lies", __FILE__,
                     __LINE__);
        return false;
    }
    return probe.finishNormally();
}

// Where the guard keeps its lock, in this process's temporary folder.
QString lockFilePath()
{
    return QDir::temp().filePath("kolix9rx-" + generateKeyHash(kKey, "_sharedmemKey") + ".lock");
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

    // A crashed instance leaves its lock file behind; the next start must not mistake it for a
    // running instance.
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

    // The same, once the temporary folder lost the lock file (a cleaner of old files took it):
    // the next start makes it anew.
    void admittedAfterFirstIsKilledAndItsLockFileRemoved()
    {
        Instance first;
        QCOMPARE(first.verdict(), QByteArray("RUNNING"));
        first.killHard();
        QVERIFY(QFile::remove(lockFilePath()));

        Instance next;
        QCOMPARE(next.verdict(), QByteArray("RUNNING"));
        Instance another;
        QCOMPARE(another.verdict(), QByteArray("REFUSED"));
        QVERIFY(another.finishNormally());
        QVERIFY(next.finishNormally());
    }

    // Something else under the lock file's name is told as a guard that cannot be checked, at
    // once: a start neither waits on a FIFO nor follows a link.
    void aLockFileThatIsNoPlainFileIsTold_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("symbolic link") << "link";
    }

    void aLockFileThatIsNoPlainFileIsTold()
    {
        QFETCH(QString, kind);
        const QString path = lockFilePath();
        const QByteArray name = QFile::encodeName(path);
        const auto cleanUp = qScopeGuard([&] {
            ::unlink(name.constData());
            ::rmdir(name.constData());
        });
        ::unlink(name.constData()); // the file earlier instances left
        if (kind == "fifo")
            QVERIFY(::mkfifo(name.constData(), 0666) == 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else
            QVERIFY(QFile::link(QDir::temp().filePath("elsewhere"), path));

        RunGuard guard(kKey);
        QVERIFY(!guard.tryToRun());
        QVERIFY(!guard.isAnotherRunning());
        QVERIFY2(guard.refusalText().startsWith("KOLIX-9RX does not start: it could not check "
                                                "whether another instance is running (" +
                                                path + ": "),
                 qPrintable(guard.refusalText()));
        QTest::ignoreMessage(QtInfoMsg, "DTOR --> RunGuard, COMPLETED");
    }

    // Whoever's instance ended by a signal, and whoever starts next on the machine: what the
    // ended instance left behind keeps nobody out, and the next instance keeps others out.
    void noUserIsKeptOutByAnInstanceEndedByASignal_data()
    {
        QTest::addColumn<User>("first");
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<User>("next");
        QTest::newRow("own, SIGTERM, other") << User::This << int(SIGTERM) << User::Other;
        QTest::newRow("own, SIGKILL, other") << User::This << int(SIGKILL) << User::Other;
        QTest::newRow("other, SIGTERM, own") << User::Other << int(SIGTERM) << User::This;
        QTest::newRow("other, SIGKILL, own") << User::Other << int(SIGKILL) << User::This;
        QTest::newRow("other, SIGKILL, other") << User::Other << int(SIGKILL) << User::Other;
        QTest::newRow("own, SIGTERM, own") << User::This << int(SIGTERM) << User::This;
    }

    void noUserIsKeptOutByAnInstanceEndedByASignal()
    {
        QFETCH(User, first);
        QFETCH(int, signalNumber);
        QFETCH(User, next);
        const QByteArray ownTemp = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", ownTemp); });
        if (!shareTemporaryFolderWithOtherUsers())
            return;
        {
            Instance ended(kKey, first);
            QCOMPARE(ended.verdict(), QByteArray("RUNNING"));
            ended.killWith(signalNumber);
        }
        Instance admitted(kKey, next);
        QCOMPARE(admitted.verdict(), QByteArray("RUNNING"));
        for (const User user : {User::This, User::Other}) {
            Instance refused(kKey, user);
            QCOMPARE(refused.verdict(), QByteArray("REFUSED"));
            QVERIFY(refused.finishNormally());
        }
        QVERIFY(admitted.finishNormally());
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
