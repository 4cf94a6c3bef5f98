/*
 * Tests how the documents folder and the program's folders below it are found and made.
 * documentsFolder works the folder out from HOME and, when present, ~/.config/user-dirs.dirs, and
 * leaves it existing. programFolder only computes a path below it, while ensureProgramFolder and
 * ensureStartupFolders create folders, and the tests check which warnings they log. Tests point
 * HOME at a temporary folder, through PrivateHome or by hand, then pass documentsFolder's result
 * into the program-folder calls; WarningLog captures the warnings so their text and order can be
 * compared.
 */
#include "platform/documents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace kolix::platform;

// Registered so the data tables can hold these types in columns and QFETCH can read them back.
Q_DECLARE_METATYPE(kolix::platform::ProgramFolder)
Q_DECLARE_METATYPE(std::optional<kolix::platform::ProgramFolder>)

namespace {

// HOME pointed at an empty folder of its own for one test function.
class PrivateHome
{
public:
    // The old HOME is read before the body replaces it, so the destructor can put it back even
    // when a failed check leaves the test function early.
    PrivateHome() : m_previous(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
    }
    // The body runs before m_dir is destroyed, so HOME is restored before the temporary folder it
    // named is removed.
    ~PrivateHome() { qputenv("HOME", m_previous); }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // Paths inside the temporary folder, which is HOME while this object lives.
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// The warnings logged while it lives, in order.
class WarningLog
{
public:
    // s_lines is shared by every instance, so it is emptied here; two WarningLogs alive at once
    // would share it, and the handler serves the whole process.
    WarningLog()
    {
        s_lines.clear();
        // The handler collects warnings instead of passing them on; the previous handler is kept
        // for the destructor to reinstall.
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    static QStringList lines() { return s_lines; }

private:
    // Debug, info and critical messages are dropped; only warnings are recorded, in arrival order.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            s_lines << text;
    }

    // Static because a Qt message handler is a plain function pointer with no object to write
    // into.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Where the organisation folder is expected, relative to HOME, when the documents folder has the
// default name Documents.
const QString kBase = QStringLiteral("Documents/Dunvarik_Measurement_Technologies");

} // namespace

class TestDocuments : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The folder follows HOME; a config home from outside would lead elsewhere.
        qunsetenv("XDG_CONFIG_HOME");
    }

    void createdUnderHome_data()
    {
        QTest::addColumn<QByteArray>("userDirs"); // ~/.config/user-dirs.dirs, null: none
        QTest::addColumn<bool>("homeExists");
        QTest::addColumn<QString>("expected"); // relative to HOME

        // A null array means no user-dirs file is written, so the default name applies, even when
        // HOME itself does not exist yet.
        QTest::newRow("fresh home") << QByteArray() << true << "Documents";
        QTest::newRow("home not yet made") << QByteArray() << false << "Documents";
        // $HOME in the entry is expected to be expanded, giving home/Belgeler instead of
        // home/Documents.
        QTest::newRow("localised documents folder")
            << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n") << true << "Belgeler";
    }
    // HOME is set by hand here because one row needs a home folder that does not exist yet, which
    // PrivateHome cannot give.
    void createdUnderHome()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(bool, homeExists);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString home = dir.filePath(QStringLiteral("home"));
        if (homeExists)
            QVERIFY(QDir().mkpath(home));
        if (!userDirs.isNull()) {
            QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
            QFile file(home + QStringLiteral("/.config/user-dirs.dirs"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(userDirs);
        }
        const QByteArray previousHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));

        const QString folder = documentsFolder();
        // HOME is restored before any check, since a failing QCOMPARE returns from the function
        // and would otherwise leave it changed.
        qputenv("HOME", previousHome);

        // cleanPath on both sides so a trailing or doubled separator does not make equal paths
        // differ.
        QCOMPARE(QDir::cleanPath(folder), QDir::cleanPath(home + QLatin1Char('/') + expected));
        // The folder must exist after the call, including the row where HOME did not.
        QVERIFY(QFileInfo(folder).isDir());
    }

    // Runs against the real HOME: a second call must return the same path and leave a file written
    // there untouched.
    void existingFolderIsKept()
    {
        const QString folder = documentsFolder();
        QVERIFY(folder.startsWith(QDir::homePath() + QLatin1Char('/')));
        QFile keep(folder + QStringLiteral("/keep.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("data");
        keep.close();

        QCOMPARE(documentsFolder(), folder);
        QVERIFY(keep.open(QIODevice::ReadOnly));
        QCOMPARE(keep.readAll(), QByteArray("data"));
    }

    void programFolderPaths_data()
    {
        QTest::addColumn<ProgramFolder>("folder");
        QTest::addColumn<QString>("expected"); // relative to HOME

        // Base is the organisation folder itself; every other value is one named folder directly
        // below it.
        QTest::newRow("organisation") << ProgramFolder::Base << kBase;
        QTest::newRow("data") << ProgramFolder::Data << kBase + "/Data";
        QTest::newRow("configuration") << ProgramFolder::Configuration << kBase + "/Configuration";
        QTest::newRow("graph") << ProgramFolder::Graph << kBase + "/Graph";
        QTest::newRow("logs") << ProgramFolder::Logs << kBase + "/Logs";
        QTest::newRow("calibration") << ProgramFolder::Calibration << kBase + "/Calibration";
    }
    void programFolderPaths()
    {
        QFETCH(ProgramFolder, folder);
        QFETCH(QString, expected);
        const PrivateHome home;
        QVERIFY(home.isValid());

        const QString path = programFolder(documentsFolder(), folder);
        QCOMPARE(path, home.path(expected));
        // programFolder only computes the path; nothing may exist there yet in the empty home.
        QVERIFY(!QFileInfo::exists(path));

        // Made with its parents, and made again without harm to what it holds.
        QVERIFY(ensureProgramFolder(documentsFolder(), folder));
        QVERIFY(QFileInfo(path).isDir());
        QFile keep(path + QStringLiteral("/keep.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        // A second call on an existing folder must still succeed and keep its contents.
        QVERIFY(ensureProgramFolder(documentsFolder(), folder));
        QVERIFY(keep.exists());
    }

    void startupMakesItsFoldersOnly()
    {
        const PrivateHome home;
        QVERIFY(home.isValid());
        const WarningLog warnings;
        ensureStartupFolders(documentsFolder());
        // A fresh home gives no warnings at all.
        QCOMPARE(warnings.lines(), QStringList());

        // Logs and Calibration wait for the log and the first backup.
        const QStringList made =
            QDir(home.path(kBase)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made, (QStringList{"Configuration", "Data", "Graph"}));
    }

    // A file where the organisation folder belongs: nothing below it can be made.
    void blockedOrganisationFolder_data()
    {
        // Rows list each warning with its path cut down to the part after the organisation folder,
        // such as "/Data", or empty for the organisation folder itself; the test body puts the
        // real base in front.
        QTest::addColumn<std::optional<ProgramFolder>>("folder"); // none: the start-up set
        QTest::addColumn<QStringList>("warnings");                // folder paths follow each

        // The organisation folder fails first, yet Data, Configuration and Graph are each still
        // tried, one warning apiece, in that order.
        QTest::newRow("start-up folders go on after a failure")
            << std::optional<ProgramFolder>()
            << QStringList{"Failed to create base directory: \"\"",
                           "Failed to create data directory: \"/Data\"",
                           "Failed to create configuration directory: \"/Configuration\"",
                           "Failed to create graph directory: \"/Graph\""};
        QTest::newRow("logs") << std::optional(ProgramFolder::Logs)
                              << QStringList{"Failed to create Logs directory: \"/Logs\""};
        // Calibration must fail quietly here: the call returns false and logs nothing.
        QTest::newRow("calibration, reported by its writer")
            << std::optional(ProgramFolder::Calibration) << QStringList();
    }
    void blockedOrganisationFolder()
    {
        QFETCH(std::optional<ProgramFolder>, folder);
        QFETCH(QStringList, warnings);
        const PrivateHome home;
        QVERIFY(home.isValid());
        const QString base = home.path(kBase);
        QVERIFY(QDir().mkpath(home.path("Documents")));
        // With Documents made, a plain file is put where the organisation folder belongs, so no
        // folder can be created under it.
        QFile blocker(base);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // Started after the set-up so only warnings from the calls under test are compared.
        const WarningLog log;
        if (folder) {
            QVERIFY(!ensureProgramFolder(documentsFolder(), *folder));
        } else {
            ensureStartupFolders(documentsFolder());
        }
        for (QString& line : warnings)
            line.replace(QStringLiteral(": \""), QStringLiteral(": \"") + base);
        QCOMPARE(log.lines(), warnings);
        // The blocking file must be left as it was, not replaced by a folder.
        QVERIFY(QFileInfo(base).isFile());
    }
};

QTEST_GUILESS_MAIN(TestDocuments)
#include "tst_documents.moc"
