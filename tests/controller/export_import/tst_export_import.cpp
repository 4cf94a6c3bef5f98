// Configuration export and import through the controller: the file written, the files refused
// and an import reaching a connected device; and what the user is told at start-up about a
// working settings file that could not be used.
#include "maintenance/user_notice.h"
#include "platform/documents.h"
#include "tests/controller/fixture/controller_rig.h"
#include "tests/support/all_notifications.h"
#include "tests/support/cost_meter.h"
#include "tests/support/nested_binary_value.h"
#include "tests/support/rewritten_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

using kolix::test::AllNotifications;
using kolix::test::ControllerRig;
using kolix::test::nestedBinaryValue;

namespace {

// Yields an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program has read most of these files before, the working file above all.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // QVERIFY inside a helper returns only from the helper; the failure is still recorded, and the
    // calling test runs on.
    QVERIFY(kolix::test::rewriteFile(path, bytes));
}

// An export with every other key line dropped, but the stamp and the two keys that an earlier
// check looked for kept: what a copy cut short can leave.
QByteArray withHalfTheKeys(const QByteArray& exported)
{
    // Of the key lines that are not protected, the first, third and so on are dropped: keys a, b,
    // c, d keep only b and d; headers and blank lines stay.
    QByteArray kept;
    int keyLine = 0;
    for (const QByteArray& line : exported.split('\n')) {
        // A line counts as a key when it holds '=', whatever section it sits in.
        const bool key = line.contains('=');
        const bool protectedKey = line.startsWith("config_schema=") ||
                                  line.startsWith("ain_type_1=") ||
                                  line.startsWith("ui_fontFamily=");
        // keyLine advances only for unprotected keys, since && stops early, so protected keys do
        // not shift which lines are dropped.
        if (key && !protectedKey && keyLine++ % 2 == 0)
            continue;
        // A newline goes after every piece, so an export that ends in '\n' gets one extra at the
        // end.
        kept += line + '\n';
    }
    return kept;
}

// `ini` with the value of `key` replaced.
QByteArray withValue(const QByteArray& ini, const QByteArray& key, const QByteArray& value)
{
    // The key is matched right after a newline, so "gauge_1" cannot match inside another key; a
    // key on the very first line is not found.
    const QByteArray line = "\n" + key + "=";
    const qsizetype at = ini.indexOf(line);
    // An absent key leaves the text as it was, so an edit of a missing key passes silently.
    if (at < 0)
        return ini;
    // Keeps everything through "key=", puts in the value, then resumes at the newline that ends
    // the line: "\nfreq_sel=3\n" with value abc becomes "\nfreq_sel=abc\n".
    return ini.left(at + line.size()) + value + ini.mid(ini.indexOf('\n', at + 1));
}

// `ini` with the edits "key=value;key=value" made.
QByteArray withValues(QByteArray ini, const QString& edits)
{
    // section('=', 1) keeps everything after the first '=', so a value may itself hold '=', but no
    // edit value can hold ';'.
    for (const QString& edit : edits.split(';'))
        ini = withValue(ini, edit.section('=', 0, 0).toUtf8(), edit.section('=', 1).toUtf8());
    return ini;
}

QString workingFilePath()
{
    // The working settings file the program reads at start and saves at exit, in the configuration
    // folder under the documents folder.
    return kolix::platform::programFolder(kolix::platform::documentsFolder(),
                                          kolix::platform::ProgramFolder::Configuration) +
           QStringLiteral("/KOLIX-9RX.ini");
}

// An export of the default settings with some keys set to other texts.
QByteArray exportWith(const QString& folder, const QMap<QString, QVariant>& values)
{
    // Starts from an export made by a fresh controller, so every key is present with its default.
    const QString path = folder + QStringLiteral("/edited-export.ini");
    QFile::remove(path);
    {
        // The extra rig is destroyed before QSettings opens the file, so no other writer holds it.
        ControllerRig other;
        // Returns an empty array when that rig fails to start, and the edits are skipped.
        if (!other.start(false))
            return {};
        other.controller->saveConfigurationToFile(path);
    }
    {
        // QSettings writes its changes out when it is destroyed, so the scope must close before
        // readAll; keys such as "float/an_in2_name" are group and key.
        QSettings store(path, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            store.setValue(it.key(), it.value());
    }
    return readAll(path);
}

QString configurationFolder()
{
    // The folder of the working file, which some cases lock or remove.
    return QFileInfo(workingFilePath()).absolutePath();
}

// Sets a file's or folder's mode, and makes each writable again when it goes, so that a
// failed check leaves nothing locked for the next case. The test runs without the capability
// that lets root write anywhere, so the modes hold for it too.
class Modes
{
public:
    // Not copyable: a copy would restore the same paths twice.
    Modes() = default;
    Modes(const Modes&) = delete;
    Modes& operator=(const Modes&) = delete;
    // Every path given to set goes back to 0755, files and folders alike, whatever mode it had
    // before.
    ~Modes()
    {
        for (const QString& path : std::as_const(m_changed))
            ::chmod(QFile::encodeName(path).constData(), 0755);
    }
    bool set(const QString& path, mode_t mode)
    {
        // The path is recorded before chmod, so even a failed change is undone.
        m_changed << path;
        // True only when chmod succeeded, so the caller can check it with QVERIFY.
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    }

private:
    // Every path passed to set, in order; duplicates are kept.
    QStringList m_changed;
};

// Values that differ from the defaults; the name holds ';', '=', a blank and non-ASCII letters,
// and the unit a degree sign, all of which must round-trip through the INI file.
void setNonDefaults(SettingsManager& s)
{
    s.set_ain_type_2(3);
    s.set_rtd_type_2(1);
    s.set_ain_range_2(4);
    // The roundtrip test later reads this text back unchanged.
    s.set_an_in3_name(QStringLiteral("Basınç; =x"));
    s.set_an_in4_unit(QStringLiteral("°C"));
    s.set_xmax_range_1(QStringLiteral("2.5"));
    s.set_gauge_4(QStringLiteral("2.13"));
    // freq_sel 3 differs from the default, so an import that failed to apply it would show.
    s.set_freq_sel(3);
    s.set_enable_10V(true);
    s.set_ui_fontFamily(QStringLiteral("DejaVu Sans"));
}

} // namespace

// Each test works in one temporary folder for its export and import files, and on the real working
// file, which cleanup resets.
class ExportImportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // All scratch files go into the temporary folder, removed with the object.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Puts back the configuration folder, which "no folder" removes, and deletes the working file,
    // whether it is a file or a folder, and the copies moved beside it.
    void cleanup()
    {
        // Each start below finds the working file the test left for it, and only that.
        const QString ini = workingFilePath();
        QDir().mkpath(configurationFolder());
        QFile::remove(ini);
        // The "folder" case leaves a folder at the working file's path, which QFile::remove cannot
        // delete.
        QDir(ini).removeRecursively();
        // Removes the copies kept as damaged, unreadable or too large, so no case finds one left
        // by another.
        for (const char* kept : {".damaged", ".unreadable", ".too-large"})
            QFile::remove(ini + kept);
    }

    // A working settings file that could not be used is told once, in a message the window
    // shows when it is there, not while the controller is still being built.
    void workingFileProblemIsToldOnce_data()
    {
        // A shape containing '=' is a list of edits; the other shapes are fixed words handled in
        // the test.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("message"); // %1: the working file; empty: nothing is told

        // A file the program saved itself raises nothing.
        QTest::newRow("as the program saved it") << "saved" << QString();
        // The file is moved aside, not copied, so the next start finds no file at that path.
        QTest::newRow("deeply nested binary value")
            << "nested"
            << "The settings file could not be read:\n%1\nThe program starts with its default "
               "settings; the file was moved beside it as KOLIX-9RX.ini.unreadable.";
        // A file cut in half is kept as a copy; the missing keys go back to their defaults.
        QTest::newRow("cut in half")
            << "cut in half"
            << "The settings file was damaged:\n%1\nThe settings missing from it were reset to "
               "their defaults.\nA copy of the damaged file was kept beside it as "
               "KOLIX-9RX.ini.damaged.";
        // One message for every case where the file or its folder cannot be written.
        const QString notWritable =
            "The settings cannot be saved: the program cannot write the settings file\n%1\n"
            "Changes made while the program runs are lost when it closes.";
        QTest::newRow("a folder in its place") << "folder" << notWritable;
        // The settings class writes a new file and renames it over the old one.
        QTest::newRow("read-only folder, writable file") << "read-only folder" << notWritable;
        QTest::newRow("read-only file") << "read-only file" << notWritable;
        QTest::newRow("folder that cannot be made") << "no folder" << notWritable;
        // .arg("%1", named) puts "%1" back in place of %1 and the key names in place of %2, so the
        // working file's path can still be filled in later.
        const auto unreadable = [](const char* tag, const char* edits, const char* named) {
            QTest::newRow(tag) << QString(edits)
                               << QStringLiteral("The settings file was damaged:\n%1\nThese "
                                                 "settings held values that could not be read "
                                                 "and were reset to their defaults: %2.\nA copy "
                                                 "of the damaged file was kept beside it as "
                                                 "KOLIX-9RX.ini.damaged.")
                                      .arg("%1", named);
        };
        unreadable("a word for the rate", "freq_sel=abc", "freq_sel");
        // 42 is far beyond the rate table.
        unreadable("a rate beyond the list", "freq_sel=42", "freq_sel");
        // The rates run 0..6, so 7 is the first code past the end.
        unreadable("the rate after the last", "freq_sel=7", "freq_sel");
        unreadable("a negative rate", "freq_sel=-1", "freq_sel");
        unreadable("a filter beyond the list", "digital_filter_3=4", "digital_filter_3");
        unreadable("a range beyond every list", "ain_range_2=9", "ain_range_2");
        // Quoted, "1,500" is one text that reads as a number only with a thousands separator, and
        // such a number is refused.
        unreadable("a scaling number read only with a group separator", "xmax_range_1=\"1,500\"",
                   "xmax_range_1");
        // Both keys are named in one message, ain_type_4 first even though the edits give freq_sel
        // first.
        unreadable("two codes beyond their lists", "freq_sel=7;ain_type_4=5",
                   "ain_type_4, freq_sel");
        // "-appLanguage" renames the key so that it is missing; the unquoted comma makes the name
        // a list; 1e39 exceeds the float range; so both kinds of damage are reported together.
        QTest::newRow("a float slot beyond a float, a name read as a list, a key lost")
            << "ymin_range_2=1e39;an_in1_name=Load, cell;-appLanguage"
            << "The settings file was damaged:\n%1\nThe settings missing from it were reset to "
               "their defaults.\nThese settings held values that could not be read and were "
               "reset to their defaults: an_in1_name, ymin_range_2.\nA copy of the damaged file "
               "was kept beside it as KOLIX-9RX.ini.damaged.";
    }

    // Writes a working file from a first start, spoils it in the shape of the row, then checks
    // that a second start tells the user once, through the event loop.
    void workingFileProblemIsToldOnce()
    {
        QFETCH(QString, shape);
        QFETCH(QString, message);
        const QString ini = workingFilePath();
        {
            ControllerRig first;
            QVERIFY(first.start(false));
            // freq_sel 3 is not the default, so the "saved" row can show the file was read.
            first.settings().set_freq_sel(3);
            // A voltage channel made a bridge keeps its range, which the bridge's list lacks,
            // for when it is a voltage channel again.
            first.settings().set_ain_range_2(7);
            first.settings().set_ain_type_2(2);
            first.settings().saveSettings();
        }
        // The bytes the program wrote, used as the base of every edit.
        const QByteArray saved = readAll(ini);
        // Guards the edits: withValue leaves the file unchanged when the key line is missing.
        QVERIFY(saved.contains("freq_sel=3"));
        Modes modes;
        // A '=' marks a list of edits separated by ';'.
        if (shape.contains('=')) {
            QByteArray edited = saved;
            for (const QString& edit : shape.split(';')) {
                // A leading '-' renames the key line to lost_key, so the key is missing while the
                // line count stays the same.
                if (edit.startsWith('-'))
                    edited.replace("\n" + edit.mid(1).toUtf8() + "=", "\nlost_key=");
                else
                    edited = withValues(edited, edit);
            }
            writeFile(ini, edited);
            // Edited later than saved, as by hand: the settings class keeps a file it read or
            // wrote in memory and reads it again only when its size or its time has changed,
            // which an edit of one digit within the same clock tick leaves as they were.
            QFile edit(ini);
            QVERIFY(edit.open(QIODevice::ReadWrite));
            // Moves the time two seconds ahead, past any clock tick, so the settings class reads
            // the file again.
            QVERIFY(edit.setFileTime(QDateTime::currentDateTime().addSecs(2),
                                     QFileDevice::FileModificationTime));
        } else if (shape == "read-only folder") {
            // The file itself stays writable; only the folder is locked.
            QVERIFY(modes.set(configurationFolder(), 0555));
        } else if (shape == "read-only file") {
            QVERIFY(modes.set(ini, 0444));
        } else if (shape == "no folder") {
            // The configuration folder is removed and its parent locked, so it cannot be made
            // again at start.
            QVERIFY(QDir(configurationFolder()).removeRecursively());
            QVERIFY(modes.set(QFileInfo(configurationFolder()).absolutePath(), 0555));
            // The failed creation logs this warning, which the row expects.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Failed to create configuration directory:"));
        } else if (shape == "nested") {
            // The nested value replaces freq_sel's, keeping the rest of the file as saved.
            writeFile(ini, withValue(saved, "freq_sel",
                                     nestedBinaryValue(kolix::test::kStackExhaustingDepth)));
        } else if (shape == "cut in half") {
            // The first half of the bytes; the second half of the keys is lost and the last line
            // may be cut mid-value.
            writeFile(ini, saved.left(saved.size() / 2));
        } else if (shape == "folder") {
            QVERIFY(QFile::remove(ini));
            // A folder now stands at the file's path.
            QVERIFY(QDir().mkpath(ini));
        }

        // Any row that tells the user also logs one "Settings: " warning for the file.
        if (!message.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Settings: "));
        // A shape with no '=' adds nothing here; "-appLanguage" has none either and adds no
        // warning.
        for (const QString& edit : shape.split(';')) {
            if (edit.contains('=')) // each value refused, then the file
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Settings: "));
        }
        ControllerRig rig;
        QVERIFY(rig.start(false));
        // Nothing is told while the controller is built, even for rows that do report.
        QCOMPARE(rig.warnings->size(), 0);
        if (message.isEmpty()) {
            // The settings report no problem with the file.
            QCOMPARE(int(rig.settings().workingFileProblem().kind),
                     int(SettingsManager::WorkingFileProblem::Kind::None));
            // Events are processed to show that nothing is told later either.
            QCoreApplication::processEvents();
            QCOMPARE(rig.warnings->size(), 0);
            QCOMPARE(rig.settings().freq_sel(), 3);
            // The range 7 kept on the bridge channel is read back as saved, not replaced by a
            // bridge range.
            QCOMPARE(rig.settings().ain_range_2(), 7);
            return;
        }
        // Told from the event loop, which a busy machine may take a while to reach.
        QTRY_COMPARE(rig.warnings->size(), 1);
        // Events are processed again to show there is no second warning: the problem is told once.
        QCoreApplication::processEvents();
        QCOMPARE(rig.warnings->size(), 1);
        // The first signal argument is "Warning".
        QCOMPARE(rig.warnings->first().at(0).toString(), QStringLiteral("Warning"));
        // The path in the text uses the platform's separators.
        QCOMPARE(rig.lastWarningText(), message.arg(QDir::toNativeSeparators(ini)));
    }

    // Exporting, importing defaults and importing the first file again must rebuild the same file
    // byte for byte.
    void exportThenImportRoundTrips()
    {
        ControllerRig rig;
        QVERIFY(rig.start(false));
        SettingsManager& s = rig.settings();
        setNonDefaults(s);

        // Given no extension, the export adds ".ini".
        rig.controller->saveConfigurationToFile(path("first"));
        QVERIFY(QFile::exists(path("first.ini")));
        QSettings written(path("first.ini"), QSettings::IniFormat);
        // The export is stamped as schema 1 in its meta group.
        QCOMPARE(written.value("meta/config_schema").toInt(), 1);
        written.beginGroup("integer");
        // 59 keys in the integer group and 30 in the float group; adding or removing a setting
        // changes these counts.
        QCOMPARE(written.childKeys().size(), 59);
        written.endGroup();
        written.beginGroup("float");
        QCOMPARE(written.childKeys().size(), 30);
        written.endGroup();

        // Back to defaults by importing a default export, then the first file again.
        ControllerRig fresh;
        QVERIFY(fresh.start(false));
        fresh.controller->saveConfigurationToFile(path("defaults.ini"));
        rig.controller->loadConfigurationFromFile_newGUI(path("defaults.ini"));
        // The default import takes back the changed type and name.
        QCOMPARE(s.ain_type_2(), 0);
        QCOMPARE(s.an_in3_name(), QStringLiteral("Channel 3"));

        rig.controller->loadConfigurationFromFile_newGUI(path("first.ini"));
        QCOMPARE(s.ain_type_2(), 3);
        // The name with ';', '=' and non-ASCII letters comes back unchanged.
        QCOMPARE(s.an_in3_name(), QStringLiteral("Basınç; =x"));
        QCOMPARE(s.an_in4_unit(), QStringLiteral("°C"));
        QCOMPARE(s.gauge_4(), QStringLiteral("2.13"));
        rig.controller->saveConfigurationToFile(path("second.ini"));
        // A second export of the imported settings is identical to the first file.
        QCOMPARE(readAll(path("second.ini")), readAll(path("first.ini")));
        QVERIFY(rig.warnings->isEmpty());
    }

    // ".ini" is added unless the name already ends in lower-case ".ini"; the check is
    // case-sensitive, so "upper.INI" becomes "upper.INI.ini".
    void exportNames_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        QTest::newRow("without extension") << "plain"
                                           << "plain.ini";
        QTest::newRow("with extension") << "kept.ini"
                                        << "kept.ini";
        QTest::newRow("capital extension") << "upper.INI"
                                           << "upper.INI.ini";
    }

    // Every export name yields a file and raises no warning.
    void exportNames()
    {
        QFETCH(QString, given);
        QFETCH(QString, written);
        ControllerRig rig;
        QVERIFY(rig.start(false));
        rig.controller->saveConfigurationToFile(path(given));
        QVERIFY(QFile::exists(path(written)));
        QVERIFY(rig.warnings->isEmpty());
    }

    // An export that did not land must not look like one that did.
    void exportFailuresAreReported_data()
    {
        // Each row is a target that cannot be written; all of them are prepared in every row.
        QTest::addColumn<QString>("target");
        // An empty path must not turn into a file named ".ini".
        QTest::newRow("empty path") << QString();
        QTest::newRow("missing folder") << path("no/such/folder/config.ini");
        QTest::newRow("folder is a file") << path("plainfile.ini/config.ini");
        // A folder stands at the target path, so there is no file to write.
        QTest::newRow("a folder") << path("folder.ini");
        // The settings class would read it to merge into it.
        QTest::newRow("a file with a deeply nested binary value") << path("nested.ini");
        // The folder is 0555, so no new file can be made in it.
        QTest::newRow("read-only folder") << path("locked/config.ini");
        // The earlier export still reads as one: only the write itself tells.
        QTest::newRow("read-only folder, earlier export in it") << path("locked/earlier.ini");
        QTest::newRow("read-only file") << path("read-only.ini");
    }

    // Each failed export must log one "GUI: config export" warning, show one user warning, and
    // leave the files it touched as they were.
    void exportFailuresAreReported()
    {
        QFETCH(QString, target);
        // A regular file that the "folder is a file" row uses as a parent folder.
        writeFile(path("plainfile.ini"), "[meta]\nconfig_schema=1\n");
        QDir(m_dir.path()).mkpath("folder.ini");
        const QByteArray nested =
            "[integer]\nfreq_sel=" + nestedBinaryValue(kolix::test::kStackExhaustingDepth) + "\n";
        // The nested file must survive the failed export unchanged.
        writeFile(path("nested.ini"), nested);
        QDir(m_dir.path()).mkpath("locked");
        writeFile(path("locked/earlier.ini"), "[meta]\nconfig_schema=1\n");
        writeFile(path("read-only.ini"), "[meta]\nconfig_schema=1\n");
        Modes modes;
        // Both modes are undone when `modes` is destroyed, even if a check below fails.
        QVERIFY(modes.set(path("locked"), 0555));
        QVERIFY(modes.set(path("read-only.ini"), 0444));

        ControllerRig rig;
        QVERIFY(rig.start(false));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^GUI: config export"));
        rig.controller->saveConfigurationToFile(target);
        // Exactly one warning, so a failure is neither silent nor reported twice.
        QCOMPARE(rig.warnings->size(), 1);
        QCOMPARE(rig.warnings->first().at(0).toString(), QStringLiteral("Warning"));
        // Only the start of the text is checked, since the cause differs between rows.
        QVERIFY(rig.lastWarningText().startsWith("The configuration could not be saved"));
        // Checks the current folder: an empty target with ".ini" added would otherwise land there.
        QVERIFY(!QFile::exists(QStringLiteral(".ini")));
        // The nested file is not rewritten, even when the export merges into it.
        QCOMPARE(readAll(path("nested.ini")), nested);
        // The earlier export in the locked folder is left as it was.
        QCOMPARE(readAll(path("locked/earlier.ini")), QByteArray("[meta]\nconfig_schema=1\n"));
    }

    // The settings are saved once, at exit: a save that fails loses the session's changes, and
    // the user hears of it once, at the start when it is known then, else at the exit.
    void settingsThatCannotBeSavedAreTold_data()
    {
        // Locking "at start" happens before the second controller starts; "while running" happens
        // after its start-up events.
        QTest::addColumn<QString>("locked"); // "at start" or "while running"
        QTest::addColumn<QString>("message");
        QTest::newRow("folder read-only from the start")
            << "at start"
            << "The settings cannot be saved: the program cannot write the settings file\n%1\n"
               "Changes made while the program runs are lost when it closes.";
        QTest::newRow("folder made read-only while running")
            << "while running"
            << "The settings could not be saved to\n%1\nThe changes made while the program ran "
               "are lost.";
    }

    // Checks where a save that fails is told: as a window warning when found at start, or as a
    // notice at exit, never both.
    void settingsThatCannotBeSavedAreTold()
    {
        QFETCH(QString, locked);
        QFETCH(QString, message);
        {
            ControllerRig first;
            QVERIFY(first.start(false));
            // Makes sure a working file exists before the folder is locked.
            first.settings().saveSettings();
        }
        // The bytes the failed save must leave untouched.
        const QByteArray saved = readAll(workingFilePath());
        Modes modes;
        if (locked == "at start") {
            // The working file stays writable, but the settings write a new file and rename it,
            // which the locked folder prevents.
            QVERIFY(modes.set(configurationFolder(), 0555));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Settings: .* cannot be "
                                                                  "written"));
        }
        ControllerRig rig;
        QVERIFY(rig.start(false));
        // Delivers any start-up warning now, before the folder is locked in the other row.
        QCoreApplication::processEvents();
        if (locked == "while running")
            QVERIFY(modes.set(configurationFolder(), 0555));
        // A change, so that there is something to save at exit.
        rig.settings().set_freq_sel(2);

        // The window is gone once closing returns: a failure found only then is told in a box
        // the user answers before the program ends.
        QStringList notices;
        // Notices are captured rather than shown; the presenter that was there is kept to be
        // restored below.
        const auto previous = kolix::maintenance::setNoticePresenter(
            [&notices](kolix::maintenance::NoticeKind, const QString&, const QString& text) {
                notices << text;
            });
        // Both exit warnings are expected in both rows.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to write settings file:"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^GUI: settings could not be saved at exit - the "
                                                "changes of this session are lost: .*KOLIX-9RX"
                                                "\\.ini\"$"));
        // The exit handler saves the settings, and the save fails here.
        rig.controller->onExitGUIHandler();
        // The earlier presenter is restored before the checks, so later tests show notices again.
        kolix::maintenance::setNoticePresenter(previous);
        const QString told = message.arg(QDir::toNativeSeparators(workingFilePath()));
        if (locked == "at start") {
            // Found at start: one window warning and no exit notice.
            QCOMPARE(rig.warnings->size(), 1);
            QCOMPARE(rig.lastWarningText(), told);
            QVERIFY(notices.isEmpty());
        } else {
            // Found only at exit: no window warning, one notice with the exit text.
            QVERIFY(rig.warnings->isEmpty());
            QCOMPARE(notices, QStringList{told});
        }
        // The failed save leaves the working file exactly as it was.
        QCOMPARE(readAll(workingFilePath()), saved);
    }

    // Files refused at import, each with its message, without a change to any setting or a
    // notify signal, and quickly: a huge file is not read.
    void importRejections_data()
    {
        // The content column is the file text, or the edits for the "edited" shape; other shapes
        // build their own.
        QTest::addColumn<QByteArray>("content");
        // "", "cut in half", "sparse 2 GB", "pipe", "folder", "edited" (content:
        // key=value;key=value), "nested", "nested, escaped"
        QTest::addColumn<QString>("shape");
        // log is a regular expression for the expected warning line; message is the exact text, or
        // a regular expression when it starts with '^'.
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("message");

        const QString notExport = "The selected file is not an KOLIX-9RX configuration export "
                                  "(schema stamp missing). Import cancelled; nothing was changed.";
        const QString incomplete = "The configuration file is incomplete (missing keys - possibly "
                                   "a truncated copy). Import cancelled; nothing was changed.";
        // 1048576 bytes is 1 MiB, the largest file an import accepts.
        const QString notAFile = "^.*candidate.ini is not a configuration export: a "
                                 "configuration file is a regular file of at most 1048576 bytes. "
                                 "Import cancelled; nothing was changed.$";
        // Real keys but no meta stamp: refused as not an export.
        QTest::newRow("not an export")
            << QByteArray("[integer]\nain_type_1=2\n[float]\nui_fontFamily=\n") << QString()
            << "^GUI: config import REJECTED - schema stamp missing: " << notExport;
        // The length of 12 keeps the NUL bytes that a C string would end at.
        QTest::newRow("binary junk")
            << QByteArray("\x00\x01\x02garbage\xff", 12) << QString()
            << "^GUI: config import REJECTED - schema stamp missing: " << notExport;
        // A stamp newer than 1 is refused with its number.
        QTest::newRow("newer schema")
            << QByteArray("[meta]\nconfig_schema=2\n[integer]\nain_type_1=2\n[float]\n"
                          "ui_fontFamily=\n")
            << QString() << "^GUI: config import REJECTED - newer schema 2 : "
            << "The configuration file was created by a newer software version (schema 2). "
               "Import cancelled; nothing was changed.";
        // Stamped, but most keys are missing.
        QTest::newRow("truncated")
            << QByteArray("[meta]\nconfig_schema=1\n[integer]\nain_type_1=2\n") << QString()
            << "^GUI: config import REJECTED - file truncated/incomplete: " << incomplete;
        // Built from withHalfTheKeys, so the stamp and the keys checked before are still there.
        QTest::newRow("cut in half, checked keys kept")
            << QByteArray() << "cut in half"
            << "^GUI: config import REJECTED - file truncated/incomplete: " << incomplete;
        // A value that does not read as its setting's would reach the device as 0, or as a code
        // it does not know. The log and the message show the value as the file spells it,
        // shortened; the setting named is the last one edited.
        const auto unreadable =
            [](const char* tag, const char* edit, const char* shown, const char* expected) {
                // The key named is taken from the last edit: "ain_type_1=2;ain_range_1=9" names
                // ain_range_1.
                const QString key = QString(edit).section(';', -1).section('=', 0, 0);
                // The shown text is escaped, since values such as "1.5" and "1e39" hold characters
                // special in a regular expression.
                QTest::newRow(tag)
                    << QByteArray(edit) << "edited"
                    << QStringLiteral(
                           "^GUI: config import REJECTED - unreadable value: %1=%2 is not %3 : ")
                           .arg(key, QRegularExpression::escape(shown), expected)
                    << QStringLiteral(
                           "The setting %1 in the configuration file holds \"%2\", which "
                           "is not %3. Import cancelled; nothing was changed.")
                           .arg(key, shown, expected);
            };
        unreadable("a number that is not finite", "gauge_3=nan", "nan",
                   "a number the device can take");
        const char* rateCodes = "a whole number from 0 to 6";
        unreadable("a word for the rate", "freq_sel=abc", "abc", rateCodes);
        unreadable("a fraction for the rate", "freq_sel=1.5", "1.5", rateCodes);
        unreadable("a rate beyond the list", "freq_sel=42", "42", rateCodes);
        // The rates run 0..6, so 7 is the first code past the end.
        unreadable("the rate after the last", "freq_sel=7", "7", rateCodes);
        unreadable("a negative rate", "freq_sel=-1", "-1", rateCodes);
        unreadable("an input type beyond the list", "ain_type_4=5", "5",
                   "a whole number from 0 to 4");
        unreadable("a sensor voltage beyond the list", "sensor_V=2", "2",
                   "a whole number from 0 to 1");
        unreadable("a filter beyond the list", "digital_filter_1=4", "4",
                   "a whole number from 0 to 3");
        unreadable("no digits", "significant_digit=0", "0", "a whole number from 1 to 7");
        // With type 2, the bridge, range 9 is beyond every list, whose codes end at 8.
        unreadable("a range beyond every list", "ain_type_1=2;ain_range_1=9", "9",
                   "a whole number from 0 to 8");
        unreadable("a negative range", "ain_range_3=-1", "-1", "a whole number from 0 to 8");
        // Quoted, the value is one text, and a number spelled with a thousands separator is
        // refused.
        unreadable("a scaling number read only with a group separator", "xmax_range_2=\"1,500\"",
                   "1,500", "a number the device can take");
        unreadable("a fraction after a group separator", "ymin_range_1=\"1,000.5\"", "1,000.5",
                   "a number the device can take");
        unreadable("a gauge factor with a group separator", "gauge_4=\"12,345\"", "12,345",
                   "a number the device can take");
        unreadable("beyond a float", "ymin_range_4=1e39", "1e39", "a number the device can take");
        unreadable("beyond a double", "xmax_range_2=1e400", "1e400",
                   "a number the device can take");
        // Unquoted, the comma splits the value into a list, so it is not one number.
        unreadable("a decimal comma, read as a list", "resistor_1=1,5", "1,5",
                   "a number the device can take");
        unreadable("a word for a switch", "tare_status_2=maybe", "maybe", "true or false");
        // The value is read as the list "N" and "m" and shown joined without the blank.
        unreadable("a unit read as a list", "an_in3_unit=N, m", "N,m", "a single text");
        // The shown value is cut to its first 20 characters, "a" to "t", followed by an ellipsis.
        unreadable("a long word, shortened in the message", "gauge_1=abcdefghijklmnopqrstuvwxyz",
                   "abcdefghijklmnopqrst…", "a number the device can take");
        const QString binary = "^.*candidate.ini is not a configuration export: it holds binary "
                               "data, which a configuration file never does. Import cancelled; "
                               "nothing was changed.$";
        // Refused as binary data rather than read deeper.
        QTest::newRow("deeply nested binary value")
            << QByteArray() << "nested"
            << "^GUI: config import REJECTED - binary data: " << binary;
        // The nested value is written with escapes after "V, ", so it sits in the second item of a
        // list.
        QTest::newRow("the same spelled with escapes, after a list comma")
            << QByteArray() << "nested, escaped"
            << "^GUI: config import REJECTED - binary data: " << binary;
        // A valid stamp, but the file is grown to 2 GiB afterwards, so only its size is wrong.
        QTest::newRow("2 GB sparse file")
            << QByteArray("[meta]\nconfig_schema=1\n") << "sparse 2 GB"
            << "^GUI: config import REJECTED - not a file of a configuration's size: " << notAFile;
        // A named pipe is not a regular file, whatever it might deliver.
        QTest::newRow("named pipe") << QByteArray() << "pipe"
                                    << "^GUI: config import REJECTED - not a file of a "
                                       "configuration's size: "
                                    << notAFile;
        // A folder at the candidate's path is refused with the same message.
        QTest::newRow("folder") << QByteArray() << "folder"
                                << "^GUI: config import REJECTED - not a file of a "
                                   "configuration's size: "
                                << notAFile;
    }

    // Each refused file must log one line, show one warning, emit no notify signal, stay within
    // the cost limits and change no setting.
    void importRejections()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, shape);
        QFETCH(QString, log);
        QFETCH(QString, message);

        ControllerRig rig;
        QVERIFY(rig.start(false));
        // Non-default settings, so a partial import would show in the export compared below.
        setNonDefaults(rig.settings());
        rig.controller->saveConfigurationToFile(path("before.ini"));
        const QString candidate = path("candidate.ini");
        // Every row uses the same candidate path, so a file or folder left by the row before is
        // removed first.
        QFile::remove(candidate);
        QDir(candidate).removeRecursively();
        if (shape == "pipe") {
            // Opening a FIFO for reading blocks until a writer appears, so this row passes within
            // the time limit only if the import refuses the pipe without reading from it.
            QCOMPARE(::mkfifo(QFile::encodeName(candidate).constData(), 0600), 0);
        } else if (shape == "folder") {
            QVERIFY(QDir().mkpath(candidate));
        } else {
            const QByteArray before = readAll(path("before.ini"));
            const int depth = kolix::test::kStackExhaustingDepth;
            // The edited shapes start from the export of the current settings, so every key but
            // the edited one is valid.
            if (shape == "cut in half")
                content = withHalfTheKeys(before);
            else if (shape == "edited")
                content = withValues(before, QString::fromUtf8(content));
            else if (shape == "nested")
                content = withValue(before, "freq_sel", nestedBinaryValue(depth));
            else if (shape == "nested, escaped")
                content = withValue(before, "an_in2_unit", "V, " + nestedBinaryValue(depth, true));
            writeFile(candidate, content);
            // 2 << 30 is 2147483648 bytes; the resize only sets the size, so nothing that large is
            // written to disk.
            if (shape == "sparse 2 GB")
                QVERIFY(QFile::resize(candidate, qint64(2) << 30));
        }

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(log));
        // Counts every notify signal of the settings from here on.
        const AllNotifications notifications(rig.settings());
        const kolix::test::CostMeter cost;
        rig.controller->loadConfigurationFromFile_newGUI(candidate);
        // Bounds time and memory growth, so a huge or hostile file is refused before it is read in
        // full.
        QVERIFY(cost.elapsedMs() < kolix::test::kHostileInputMaxMs);
        QVERIFY(cost.peakGrowthMb() < kolix::test::kHostileInputMaxMb);
        // No setting emitted a change, not even one set and then put back.
        QCOMPARE(notifications.total(), 0);
        QCOMPARE(rig.warnings->size(), 1);
        QCOMPARE(rig.warnings->first().at(0).toString(), QStringLiteral("Warning"));
        // Messages that carry a path are matched as patterns, since the temporary folder differs
        // on each run.
        if (message.startsWith('^'))
            QVERIFY2(QRegularExpression(message).match(rig.lastWarningText()).hasMatch(),
                     qPrintable(rig.lastWarningText()));
        else
            QCOMPARE(rig.lastWarningText(), message);

        rig.controller->saveConfigurationToFile(path("after.ini"));
        // An export made after the refusal equals the one made before it, so no setting changed.
        QCOMPARE(readAll(path("after.ini")), readAll(path("before.ini")));
    }

    // Texts longer than the program uses are cut where they enter, one warning per key.
    void importedTextsAreCut()
    {
        // A 300000-character name and a 5-character unit are written into an export.
        const QByteArray file =
            exportWith(m_dir.path(), {{"float/an_in2_name", QString(300'000, u'n')},
                                      {"float/an_in2_unit", QStringLiteral("kN/m²")}});
        writeFile(path("long-texts.ini"), file);
        ControllerRig rig;
        QVERIFY(rig.start(false));
        // Each cut logs its key, the length found and the length kept: 10 for a name and 4 for a
        // unit.
        QTest::ignoreMessage(QtWarningMsg,
                             "Settings: an_in2_name is 300000 characters long, cut to 10");
        QTest::ignoreMessage(QtWarningMsg, "Settings: an_in2_unit is 5 characters long, cut to 4");
        const kolix::test::CostMeter cost;
        rig.controller->loadConfigurationFromFile_newGUI(path("long-texts.ini"));
        QVERIFY(cost.elapsedMs() < kolix::test::kHostileInputMaxMs);
        QVERIFY(cost.peakGrowthMb() < kolix::test::kHostileInputMaxMb);
        // The name keeps its first 10 characters.
        QCOMPARE(rig.settings().an_in2_name(), QString(10, u'n'));
        // The unit loses its last character, the superscript two.
        QCOMPARE(rig.settings().an_in2_unit(), QStringLiteral("kN/m"));
        // Cutting a text only logs; it shows no user warning.
        QVERIFY(rig.warnings->isEmpty());
    }

    // A channel's name and unit keep to one rule whichever way they come in, so that what an
    // upload sends is what the next download gives back: a unit of seven characters was sent
    // whole and came back as four.
    void namesAndUnitsKeepOneRuleOnEveryPath_data()
    {
        QTest::addColumn<QString>("entry"); // "page", "working file" or "import"
        QTest::newRow("typed on the page") << "page";
        QTest::newRow("from the working file") << "working file";
        QTest::newRow("imported") << "import";
    }

    // The same name and unit entered through the page, the working file and an import must be
    // stored alike, and an upload and a download must then carry them unchanged.
    void namesAndUnitsKeepOneRuleOnEveryPath()
    {
        QFETCH(QString, entry);
        // The tab is dropped and the rest cut to 10: "Load\tcell 123456" becomes "Loadcell 1".
        const QString name = QStringLiteral("Load\tcell 123456");
        // Cut to 4 characters: "kN·m".
        const QString unit = QStringLiteral("kN·m/s²");
        const QString keptName = QStringLiteral("Loadcell 1");
        const QString keptUnit = QStringLiteral("kN·m");
        const QByteArray edited =
            exportWith(m_dir.path(), {{"float/an_in2_name", name}, {"float/an_in2_unit", unit}});
        // The edited file becomes the working file before the start reads it.
        if (entry == "working file")
            writeFile(workingFilePath(), edited);

        ControllerRig rig;
        QVERIFY(rig.start());
        SettingsManager& s = rig.settings();
        if (entry == "page") {
            // As the page writes it: through the property.
            QVERIFY(s.setProperty("an_in2_name", name));
            QVERIFY(s.setProperty("an_in2_unit", unit));
        } else if (entry == "import") {
            writeFile(path("names.ini"), edited);
            rig.controller->loadConfigurationFromFile_newGUI(path("names.ini"));
        }
        QCOMPARE(s.an_in2_name(), keptName);
        QCOMPARE(s.an_in2_unit(), keptUnit);

        QVERIFY(rig.connectDevice(2)); // upload: the device takes the program's block
        // The device's text slots hold what was stored, already cut.
        QCOMPARE(rig.emulator.configuration().text(1), keptName);
        QCOMPARE(rig.emulator.configuration().text(5), keptUnit);
        // Spies made after the upload, so they count only changes made by the download.
        QSignalSpy nameChanged(&s, &SettingsManager::an_in2_nameChanged);
        QSignalSpy unitChanged(&s, &SettingsManager::an_in2_unitChanged);
        QVERIFY(rig.connectDevice(1)); // download: the program takes the device's block
        QCOMPARE(s.an_in2_name(), keptName);
        QCOMPARE(s.an_in2_unit(), keptUnit);
        // The download brings back the same texts, so no change signal is emitted.
        QCOMPARE(nameChanged.size(), 0);
        QCOMPARE(unitChanged.size(), 0);
        QVERIFY(rig.warnings->isEmpty());
    }

    // A device holding codes beyond their lists is downloaded with those settings at their
    // defaults, told at once, and the rest of its block taken; the program's own files then
    // read: an export imports, and the working file saved at exit reads at the next start.
    void deviceCodesBeyondTheirListsTakeTheirDefaults()
    {
        using kolix::protocol::int_slot::kDigitalFilter;
        {
            // Codes put into the emulator's block before the first download: filter 9, type 7,
            // range -1 and digits 9 are invalid; filter 2 and range 8 are valid.
            ControllerRig rig;
            QVERIFY(rig.start());
            kolix::emu::ConfigurationImage held = rig.emulator.configuration();
            held.setIntSlot(kDigitalFilter, 9);
            held.setIntSlot(kDigitalFilter + 1, 2);
            held.setIntSlot(kolix::protocol::int_slot::kInputType + 1, 7);
            held.setIntSlot(kolix::protocol::int_slot::kRange + 2, -1);
            held.setIntSlot(kolix::protocol::int_slot::kRange + 3, 8);
            held.setIntSlot(kolix::protocol::int_slot::kSignificantDigit, 9);
            rig.emulator.setConfiguration(held);
            // One log line for each invalid code, each naming the default used.
            for (const char* told : {"digital_filter_1=9 is not a whole number from 0 to 3",
                                     "ain_type_2=7 is not a whole number from 0 to 4",
                                     "significant_digit=9 is not a whole number from 1 to 7",
                                     "ain_range_3=-1 is not a whole number from 0 to 8"})
                QTest::ignoreMessage(QtWarningMsg,
                                     qPrintable(QStringLiteral("GUI: device configuration %1, "
                                                               "default used")
                                                    .arg(QLatin1String(told))));
            QVERIFY(rig.connectDevice(1));
            SettingsManager& s = rig.settings();
            // Invalid codes fall back to their defaults: filter 0, type 0, range 0 and 4 digits.
            QCOMPARE(s.digital_filter_1(), 0);
            // Valid codes are taken as the device holds them.
            QCOMPARE(s.digital_filter_2(), 2);
            QCOMPARE(s.ain_type_2(), 0);
            QCOMPARE(s.ain_range_3(), 0);
            QCOMPARE(s.ain_range_4(), 8);
            QCOMPARE(s.significant_digit(), 4);
            // All four are named in a single window warning.
            QCOMPARE(rig.warnings->size(), 1);
            QCOMPARE(rig.lastWarningText(),
                     QStringLiteral("The configuration read from the device held values this "
                                    "program cannot use. These settings were set to their "
                                    "defaults: ain_type_2, digital_filter_1, significant_digit, "
                                    "ain_range_3."));

            // The downloaded settings exported, to check that the program reads its own file back.
            rig.controller->saveConfigurationToFile(path("downloaded.ini"));
            // Changed so the import must set it to 2 again.
            s.set_digital_filter_2(0);
            // From here any refusal or default warning fails the test.
            QTest::failOnWarning(QRegularExpression("^(GUI|Settings): .*(REJECTED|default)"));
            rig.controller->loadConfigurationFromFile_newGUI(path("downloaded.ini"));
            QCOMPARE(s.digital_filter_2(), 2);
            QCOMPARE(rig.warnings->size(), 1);
            // Saves the working file that the next start reads.
            rig.controller->onExitGUIHandler();
        }
        // The next start must read the working file without any "Settings: " warning.
        QTest::failOnWarning(QRegularExpression("^Settings: "));
        ControllerRig next;
        QVERIFY(next.start(false));
        QCOMPARE(int(next.settings().workingFileProblem().kind),
                 int(SettingsManager::WorkingFileProblem::Kind::None));
        QCoreApplication::processEvents();
        QVERIFY(next.warnings->isEmpty());
        // No damaged copy was made.
        QVERIFY(!QFile::exists(workingFilePath() + ".damaged"));
        QCOMPARE(next.settings().digital_filter_2(), 2);
        // Range 8 on channel 4 survives the save and the next start.
        QCOMPARE(next.settings().ain_range_4(), 8);
    }

    void missingFileIsIgnored()
    {
        ControllerRig rig;
        QVERIFY(rig.start(false));
        // A path that does not exist is ignored without a warning.
        rig.controller->loadConfigurationFromFile_newGUI(path("does-not-exist.ini"));
        QVERIFY(rig.warnings->isEmpty());
    }

    // Codes at both ends of their lists, and numbers as the program writes them, are taken.
    void importTakesCodesInTheirListsAndTheProgramsNumbers_data()
    {
        // Every key edited here must read back with the exact text written.
        QTest::addColumn<QString>("edits"); // key=value;key=value, all taken as they stand

        // 6 is the last rate.
        QTest::newRow("the last rate") << "freq_sel=6";
        // The highest valid code of each list at once.
        QTest::newRow("the last of each list")
            << "ain_type_1=4;rtd_type_1=2;ain_range_1=8;bridge_type_3=1;strain_type_3=10;"
               "digital_filter_4=3;sensor_V=1;significant_digit=7;appLanguage=1";
        // The lowest code of each list.
        QTest::newRow("the first of each list")
            << "freq_sel=0;ain_type_2=0;rtd_type_2=0;ain_range_2=0;significant_digit=1";
        QTest::newRow("a bridge's last range") << "ain_type_3=2;ain_range_3=4";
        QTest::newRow("thermocouple T's last band") << "ain_type_4=3;rtd_type_4=3;ain_range_4=4";
        // Written before a kept range was saved as shown: kept on purpose, not damaged.
        QTest::newRow("a voltage range kept on a bridge") << "ain_type_1=2;ain_range_1=7";
        QTest::newRow("a resistor range kept on a thermocouple T")
            << "ain_type_2=3;rtd_type_2=3;ain_range_2=8";
        QTest::newRow("a thermocouple T kept on an RTD")
            << "ain_type_4=4;rtd_type_4=3;ain_range_4=4";
        // The exponent and rounding spellings that the program's own export uses must read back
        // unchanged.
        QTest::newRow("numbers as the program writes them")
            << "xmin_range_1=-10;gauge_2=1e-05;ymax_range_3=0.5;xmax_range_4=-1.23457e+06";
    }

    void importTakesCodesInTheirListsAndTheProgramsNumbers()
    {
        QFETCH(QString, edits);
        ControllerRig rig;
        QVERIFY(rig.start(false));
        // freq_sel 3 is not the value any row writes, so an import that failed to apply it would
        // show.
        rig.settings().set_freq_sel(3);
        // An export at the defaults with the row's edits applied.
        writeFile(path("in-lists.ini"), withValues(exportWith(m_dir.path(), {}), edits));
        // Any warning, from the controller or the settings, fails the row.
        QTest::failOnWarning(QRegularExpression("^(GUI|Settings): "));
        rig.controller->loadConfigurationFromFile_newGUI(path("in-lists.ini"));
        for (const QString& edit : edits.split(';')) {
            const QString key = edit.section('=', 0, 0);
            // Each setting read back as text must equal the edited text, including numbers such as
            // "1e-05".
            QCOMPARE(rig.settings().property(key.toLatin1().constData()).toString(),
                     edit.section('=', 1));
        }
        QVERIFY(rig.warnings->isEmpty());
    }

    void importWhileConnectedReachesTheDevice()
    {
        ControllerRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.connectDevice(1));
        // Waits until the controller itself counts the device as connected.
        QVERIFY(rig.waitFor([&] { return rig.controller->isDeviceConnected(); }));

        {
            ControllerRig other;
            QVERIFY(other.start(false));
            setNonDefaults(other.settings());
            other.controller->saveConfigurationToFile(path("device.ini"));
        }
        // Frames sent up to now, so that only the import's frames are examined.
        const qsizetype from = rig.emulator.capturedFrames().size();
        rig.controller->loadConfigurationFromFile_newGUI(path("device.ini"));
        // Waits until the block reaches the device, shown by channel 3's name.
        QVERIFY(rig.waitFor(
            [&] { return rig.emulator.configuration().text(2) == QStringLiteral("Basınç; =x"); }));
        const auto d = rig.emulator.configuration();
        // The device's slots now hold the values from setNonDefaults.
        QCOMPARE(d.intSlot(1), 3);
        QCOMPARE(d.intSlot(5), 1);
        QCOMPARE(d.intSlot(9), 4);
        QCOMPARE(d.text(7), QStringLiteral("°C"));
        QCOMPARE(d.floatSlot(8), 2.5f);
        QCOMPARE(d.intSlot(62), 1);
        const auto frames = kolix::test::hostFrames(rig.emulator, from);
        // The import sends the frame 31 with value 1 first, then a block of 1200 bytes.
        QCOMPARE(frames.first(), kolix::test::frameHex("310000000001"));
        QCOMPARE(frames.at(1).size(), 1200);
    }

    // The block an import queues reaches the device before a tare pressed right after it, so
    // the block cannot clear the tare the device has just taken.
    void tareRightAfterAnImportStays()
    {
        ControllerRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.connectDevice(1));
        // Waits for at least two records from the device before importing.
        QVERIFY(rig.waitFor([&] { return rig.emulator.recordsSent() >= 2; }));
        {
            ControllerRig other;
            QVERIFY(other.start(false));
            setNonDefaults(other.settings());
            other.controller->saveConfigurationToFile(path("before-tare.ini"));
        }
        // Spies on the channel values shown to the user.
        QSignalSpy liveValues(rig.controller.get(), &MainWindow::newAnalogInputValuesAvailable);

        rig.controller->loadConfigurationFromFile_newGUI(path("before-tare.ini"));
        // The block has been queued but not yet sent when the tare is pressed.
        QVERIFY(rig.link().pendingTxBytes() > 0); // the block is still on its way
        QVERIFY(
            rig.connectDeviceAfter([&] { rig.controller->onTarePushButtonClicked(0x01, true); }));

        const auto frames = kolix::test::hostFrames(rig.emulator);
        // indexOf gives -1 when the frame is missing, so +1 makes block 0 and the check below
        // fails.
        const qsizetype block = frames.indexOf(kolix::test::frameHex("310000000001")) + 1;
        // Tare frame: command 12, channel 1's mask 01, value 1.
        const qsizetype tare = frames.indexOf(kolix::test::frameHex("120100000001"));
        QVERIFY(block > 0);
        QCOMPARE(frames.at(block).size(), 1200);
        // The tare goes out after the block, so the block cannot clear it.
        QVERIFY(tare > block);
        // The device holds the tare after both frames.
        QCOMPARE(rig.emulator.configuration().intSlot(20), 1);
        QCOMPARE(rig.emulator.configuration().text(2), QStringLiteral("Basınç; =x"));
        // Channel 1 reads a constant 1.0: tared, it shows 0.
        liveValues.clear();
        // Waits for a value that arrives after the tare.
        QVERIFY(rig.waitFor([&] { return !liveValues.isEmpty(); }));
        QCOMPARE(liveValues.last().at(0).toString().toDouble(), 0.0);
    }

    void importWhileDisconnectedSendsNothing()
    {
        ControllerRig rig;
        QVERIFY(rig.start(false));
        {
            ControllerRig other;
            QVERIFY(other.start(false));
            setNonDefaults(other.settings());
            other.controller->saveConfigurationToFile(path("offline.ini"));
        }
        rig.controller->loadConfigurationFromFile_newGUI(path("offline.ini"));
        // Offline, the settings are still taken from the file.
        QCOMPARE(rig.settings().ain_type_2(), 3);
        // Nothing is written to the link while disconnected.
        QVERIFY(rig.written->isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so the controllers are built with no GUI.
QTEST_GUILESS_MAIN(ExportImportTest)
#include "tst_export_import.moc"
