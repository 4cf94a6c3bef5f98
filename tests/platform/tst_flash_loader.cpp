/*
 * Tests lookUpFlashLoaderIn, which is given the program's folder and a PATH string and returns a
 * FlashLoaderLookup holding the runnable loader's path and, apart from it, the path of a loader
 * that was found but cannot run. It also tests comPortNumberOf, which gives the number of a COMn
 * port name or 0. Four folders under one temporary root are made once. Each row places loader
 * files and switches the working directory to "work" for the lookup, and cleanup removes the files
 * so no row sees another's.
 */
#include "platform/flash_loader.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace kolix::platform;

// Where the flash loader is looked for: beside the program, then PATH's absolute folders, and
// never the working directory, however PATH names it.
class TestFlashLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

    // Absolute path of a fixture folder under the temporary root.
    QString folder(const QString& name) const { return m_root.filePath(name); }

    // Puts a loader file into `name`; an empty name puts none.
    bool placeLoader(const QString& name, bool executable) const
    {
        // Lets rows without a plain file pass an empty name and still run this step.
        if (name.isEmpty()) {
            return true;
        }
        QFile file(QDir(folder(name)).filePath(flashLoaderFileName()));
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.write("#!/bin/sh\n");
        file.close();
        const auto readable = QFile::ReadOwner | QFile::WriteOwner;
        // Executable and plain loaders differ only in the owner execute bit.
        return file.setPermissions(executable ? readable | QFile::ExeOwner : readable);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        for (const char* name : {"program", "bin1", "bin2", "work"}) {
            QVERIFY(QDir(m_root.path()).mkpath(QLatin1String(name)));
        }
    }

    // Runs after each data row, removing every placed loader; the folders themselves stay.
    void cleanup()
    {
        for (const char* name : {"program", "bin1", "bin2", "work"}) {
            QFile::remove(QDir(folder(QLatin1String(name))).filePath(flashLoaderFileName()));
        }
    }

    void lookup_data()
    {
        QTest::addColumn<QStringList>("placed");    // folders holding an executable loader
        QTest::addColumn<QString>("notExecutable"); // a folder holding a plain file of that name
        QTest::addColumn<QString>("path");          // PATH, folders by name, ":" separated
        QTest::addColumn<QString>("found");         // folder expected, empty for none
        QTest::addColumn<QString>("unrunnable");    // folder of a file that cannot be run

        const auto row = [](const char* tag, const QStringList& placed, const char* notExecutable,
                            const char* path, const char* found, const char* unrunnable) {
            QTest::newRow(tag) << placed << QString(notExecutable) << QString(path)
                               << QString(found) << QString(unrunnable);
        };
        row("beside the program", {"program"}, "", "bin1", "program", "");
        row("beside the program wins over PATH", {"program", "bin1"}, "", "bin1", "program", "");
        row("first PATH folder that has it", {"bin2"}, "", "bin1:bin2", "bin2", "");
        row("PATH order", {"bin1", "bin2"}, "", "bin2:bin1", "bin2", "");
        // A plain file is reported in unrunnable, not in path, whether it sits in PATH or beside
        // the program.
        row("not executable is found but cannot run", {}, "bin1", "bin1", "", "bin1");
        row("not executable beside the program", {}, "program", "bin1", "", "program");
        // A plain file earlier in PATH neither stops the search nor is reported once a runnable
        // loader turns up later.
        row("skips a plain file for a later executable", {"bin2"}, "bin1", "bin1:bin2", "bin2", "");
        row("nowhere", {}, "", "bin1:bin2", "", "");
        // The working directory holds a loader in these rows but is never on PATH by name, only
        // through ".", empty or "./" entries.
        row("working directory is not looked at", {"work"}, "", "bin1", "", "");
        row("not executable in the working directory is not looked at either", {}, "work", ".:bin1",
            "", "");
        row("dot in PATH is not the working directory", {"work"}, "", ".:bin1", "", "");
        row("empty PATH entries are not the working directory", {"work"}, "", ":bin1::", "", "");
        row("relative PATH entries are skipped", {"work"}, "", "./:bin1", "", "");
    }

    void lookup()
    {
        QFETCH(QStringList, placed);
        QFETCH(QString, notExecutable);
        QFETCH(QString, path);
        QFETCH(QString, found);
        QFETCH(QString, unrunnable);
        for (const QString& name : placed) {
            QVERIFY(placeLoader(name, true));
        }
        QVERIFY(placeLoader(notExecutable, false));

        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder("work")));
        // Restores the working directory even when a check below leaves the function early.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
        QStringList entries;
        // Only entries starting with "bin" become absolute; ".", "./" and empty entries stay
        // relative, so ":bin1::" gives "", <root>/bin1, "", "".
        for (const QString& entry : path.split(QLatin1Char(':'))) {
            const bool named = entry.startsWith(QLatin1String("bin"));
            entries << (named ? folder(entry) : entry);
        }

        // Turns an expected folder name into the loader path there, or a null string for none,
        // which compares equal to an empty result.
        const auto loaderIn = [&](const QString& name) {
            return name.isEmpty() ? QString() : QDir(folder(name)).filePath(flashLoaderFileName());
        };
        const FlashLoaderLookup lookup =
            lookUpFlashLoaderIn(folder("program"), entries.join(QDir::listSeparator()));
        QCOMPARE(lookup.path, loaderIn(found));
        QCOMPARE(lookup.unrunnable, loaderIn(unrunnable));
    }

    // The loader is told a COMn port by its number, which must name that port and no other.
    void comPortNumbers_data()
    {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<int>("number");
        QTest::newRow("COM5") << "COM5" << 5;
        QTest::newRow("COM12") << "COM12" << 12;
        QTest::newRow("COM255") << "COM255" << 255;
        // Numbers above 255 are expected back unchanged.
        QTest::newRow("COM256") << "COM256" << 256;
        QTest::newRow("COM300") << "COM300" << 300;
        QTest::newRow("COM4096") << "COM4096" << 4096;
        // Names that are not COM followed by digits give 0, and so does a minus sign.
        QTest::newRow("device path") << "/dev/ttyUSB0" << 0;
        QTest::newRow("no number") << "COMx" << 0;
        QTest::newRow("negative") << "COM-5" << 0;
    }

    void comPortNumbers()
    {
        QFETCH(QString, portName);
        QFETCH(int, number);
        QCOMPARE(comPortNumberOf(portName), number);
    }
};

QTEST_GUILESS_MAIN(TestFlashLoader)
#include "tst_flash_loader.moc"
