#include "platform/documents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kolix::platform;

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

        QTest::newRow("fresh home") << QByteArray() << true << "Documents";
        QTest::newRow("home not yet made") << QByteArray() << false << "Documents";
        QTest::newRow("localised documents folder")
            << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n") << true << "Belgeler";
    }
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
        qputenv("HOME", previousHome);

        QCOMPARE(QDir::cleanPath(folder), QDir::cleanPath(home + QLatin1Char('/') + expected));
        QVERIFY(QFileInfo(folder).isDir());
    }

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
};

QTEST_GUILESS_MAIN(TestDocuments)
#include "tst_documents.moc"
