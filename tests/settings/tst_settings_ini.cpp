/*
 * Qt Test suite that drives SettingsManager through ini files and checks the properties it loads,
 * the text it writes and the warnings it emits against the list from expected_settings. Most tests
 * save or write a file under their own path in a temporary folder, then load it into a new
 * SettingsManager and compare each property by name through the meta-object. Helpers read a file
 * as raw section/key/value text and patch one key's value inside saved bytes. Several tests turn
 * any warning into a failure with failOnWarning, so every warning a row expects must be declared
 * with ignoreMessage before the call that emits it.
 */
#include "expected_settings.h"
#include "settings/settings_table.h"
#include "settings/settingsmanager.h"
#include "tests/support/all_notifications.h"
#include "tests/support/cost_meter.h"
#include "tests/support/nested_binary_value.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

using kolix::test::AllNotifications;
using kolix::test::nestedBinaryValue;
using RawIni = QMap<QString, QMap<QString, QString>>;

// The file as text: section -> key -> value text, to see exactly what was written.
RawIni readRawIni(const QString& path)
{
    // A file that cannot be opened gives an empty map, so the caller's comparison fails on the
    // sections instead of reading nothing.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    RawIni ini;
    QString section;
    // Values are kept as written, quotes and escapes included. For example, the line "freq_sel=5"
    // under [integer] gives ini["integer"]["freq_sel"] == "5".
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            // The section name is the text between '[' and the first ']'.
            section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
        } else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0) {
            // A key written twice shows up as a section of its own, which no comparison expects.
            if (ini[section].contains(line.left(eq)))
                ini[QStringLiteral("duplicate keys")][line.left(eq)] = line;
            // A repeated key's later value replaces the earlier one here, while the duplicate
            // section above still records it.
            ini[section][line.left(eq)] = line.mid(eq + 1);
        }
    }
    return ini;
}

// Checks that every byte was written, so a short write fails the test instead of leaving a partial
// file unnoticed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QMetaProperty propertyOf(const QObject& object, const QString& name)
{
    const QMetaObject* meta = object.metaObject();
    // An unknown name makes indexOfProperty return -1 and yields an invalid property. Reading it
    // gives an invalid QVariant, so a wrong name shows up as a failed comparison.
    return meta->property(meta->indexOfProperty(name.toLatin1().constData()));
}

void setAllNonDefault(SettingsManager& settings)
{
    // Writes go through the properties in list order, the same path the tests read back through.
    for (const ExpectedSetting& s : expectedSettings())
        propertyOf(settings, s.name).write(&settings, nonDefaultValue(s));
}

const ExpectedSetting& expectedFor(const QString& name)
{
    // The name must be in the list; callers pass names taken from it or from rows built on it.
    return *std::find_if(expectedSettings().begin(), expectedSettings().end(),
                         [&](const ExpectedSetting& s) { return s.name == name; });
}

// The working file as the program saves it with every setting at its default.
QByteArray savedDefaults(const QString& path)
{
    {
        // Scoped so that the manager is gone before its file is read back.
        SettingsManager settings(path, nullptr);
        settings.saveSettings();
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `ini` with the value of `key` replaced.
QByteArray withValue(const QByteArray& ini, const QByteArray& key, const QByteArray& value)
{
    // The leading '\n' matches the key only at the start of a line, so "an_in1_name" never matches
    // inside a longer key. For example, patching freq_sel with "42" turns "\nfreq_sel=0\n" into
    // "\nfreq_sel=42\n", and an absent key leaves the bytes unchanged.
    const QByteArray line = "\n" + key + "=";
    const qsizetype at = ini.indexOf(line);
    if (at < 0)
        return ini;
    const qsizetype end = ini.indexOf('\n', at + 1);
    return ini.left(at + line.size()) + value + ini.mid(end);
}

QString rawText(const QVariant& value)
{
    // Bools are spelled "true" or "false", as the saved file holds them, so that the defaults
    // compare as raw text.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

} // namespace

class TestSettingsIni : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the files s1.ini, s2.ini and so on, so no row reads another row's file. The folder
    // goes away with the test object.
    int m_fileCounter = 0;

    QString freshPath() { return m_dir.filePath(QStringLiteral("s%1.ini").arg(++m_fileCounter)); }

private slots:
    void freshSaveWritesEveryKeyOnceAndAtOnce()
    {
        // The Configuration folder does not exist in the new temporary folder, so the checks below
        // only pass if the save creates it.
        const QString path = m_dir.filePath(QStringLiteral("Configuration/KOLIX-9RX.ini"));
        SettingsManager settings(path, nullptr);
        settings.saveSettings();

        // Read while the object still lives: the save must be on disk already.
        const RawIni ini = readRawIni(path);
        // QMap sorts its keys, so this demands exactly these three sections and no "duplicate
        // keys" entry from readRawIni.
        QCOMPARE(ini.keys(), QStringList({"float", "integer", "meta"}));
        QCOMPARE(ini.value("meta"), (QMap<QString, QString>{{"config_schema", "1"}}));
        QMap<QString, QMap<QString, QString>> expected;
        // Every setting is expected once in its own group with its default, and the whole-map
        // comparison also rejects any extra key.
        for (const ExpectedSetting& s : expectedSettings())
            expected[s.group][s.name] = rawText(s.defaultValue);
        QCOMPARE(ini.value("integer"), expected.value("integer"));
        QCOMPARE(ini.value("float"), expected.value("float"));
    }

    void roundTripsEveryProperty_data()
    {
        QTest::addColumn<bool>("exportFile");
        QTest::newRow("working file") << false;
        QTest::newRow("export file") << true;
    }

    void roundTripsEveryProperty()
    {
        QFETCH(bool, exportFile);
        const QString path = freshPath();
        {
            // The export case has no working file (empty path) and saves and loads through the
            // explicit path, which logs the info messages expected here.
            SettingsManager source(exportFile ? QString() : path, nullptr);
            setAllNonDefault(source);
            if (exportFile) {
                QTest::ignoreMessage(
                    QtInfoMsg, qPrintable("Saving configuration to file -->  \"" + path + "\""));
                source.saveSettings(path, QSettings::IniFormat);
            } else {
                source.saveSettings();
            }
        }

        SettingsManager target(exportFile ? QString() : path, nullptr);
        // Counts the change notifications the target emits from here on.
        AllNotifications notifications(target);
        if (exportFile) {
            QTest::ignoreMessage(
                QtInfoMsg, qPrintable("Loading configuration from file -->  \"" + path + "\""));
            target.loadSettings(path);
        } else {
            target.loadSettings();
        }
        for (const ExpectedSetting& s : expectedSettings())
            QCOMPARE(propertyOf(target, s.name).read(&target), nonDefaultValue(s));
        // Every loaded value differs from the default the target starts with, so each setting
        // notifies exactly once.
        QCOMPARE(notifications.total(), int(expectedSettings().size()));

        // Loading the same file again changes nothing and so notifies nothing.
        if (exportFile)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Loading configuration"));
        // The second load finds every value already in place, so the count must stay where it was.
        exportFile ? target.loadSettings(path) : target.loadSettings();
        QCOMPARE(notifications.total(), int(expectedSettings().size()));
    }

    void missingKey_data()
    {
        QTest::addColumn<QString>("name");
        for (const ExpectedSetting& s : expectedSettings())
            QTest::newRow(qPrintable(s.name)) << s.name;
    }

    // A missing key resets its setting to the default, except the font size, the theme and the
    // font family, which keep what they hold; every other setting still loads.
    void missingKey()
    {
        QFETCH(QString, name);
        const ExpectedSetting& missing = expectedFor(name);
        const QString path = freshPath();
        {
            SettingsManager source(path, nullptr);
            setAllNonDefault(source);
            source.saveSettings();
        }
        {
            // Scoped so that QSettings writes the removal back when destroyed, before the target
            // reads the file.
            QSettings store(path, QSettings::IniFormat);
            QVERIFY(store.contains(missing.group + "/" + name));
            store.remove(missing.group + "/" + name);
        }

        SettingsManager target(path, nullptr);
        // The target starts away from the defaults, so a reset shows as the default and a kept
        // setting shows as keeping its non-default value.
        setAllNonDefault(target);
        target.loadSettings();
        for (const ExpectedSetting& s : expectedSettings()) {
            const QVariant want =
                (s.name == name && !s.keptWhenMissing) ? s.defaultValue : nonDefaultValue(s);
            QCOMPARE(propertyOf(target, s.name).read(&target), want);
        }
    }

    void nearlyEmptyFileResetsAllButTheKeptOnes()
    {
        const QString path = freshPath();
        // Only two settings are present. Every other setting is missing, and ui_fontFamily, though
        // kept when missing, is given here and so takes the file's value.
        writeFile(path, "[meta]\nconfig_schema=1\n[integer]\nain_type_1=3\n[float]\n"
                        "ui_fontFamily=DejaVu Sans\n");
        SettingsManager settings(path, nullptr);
        setAllNonDefault(settings);
        settings.loadSettings();
        for (const ExpectedSetting& s : expectedSettings()) {
            QVariant want = s.keptWhenMissing ? nonDefaultValue(s) : s.defaultValue;
            if (s.name == "ain_type_1")
                want = 3;
            if (s.name == "ui_fontFamily")
                want = QStringLiteral("DejaVu Sans");
            QCOMPARE(propertyOf(settings, s.name).read(&settings), want);
        }
    }

    // Values as the pages and the program itself give them read as they stand; the two
    // user-interface settings that are always valid are adjusted, not refused.
    void valuesReadFromFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVariant>("loaded");

        const auto row = [](const char* tag, const char* name, const char* text,
                            const QVariant& loaded) {
            QTest::newRow(tag) << QString(name) << QByteArray(text) << loaded;
        };
        // In-range codes at both ends of each list read as written.
        row("rate 0", "freq_sel", "0", 0);
        row("rate 6", "freq_sel", "6", 6);
        row("input type 4", "ain_type_1", "4", 4);
        row("sensor sub-type 3", "rtd_type_2", "3", 3);
        row("bridge mode 1", "bridge_type_3", "1", 1);
        row("strain 10", "strain_type_1", "10", 10);
        row("filter 3", "digital_filter_4", "3", 3);
        row("excitation 1", "sensor_V", "1", 1);
        row("digits 1", "significant_digit", "1", 1);
        row("digits 7", "significant_digit", "7", 7);
        row("language 1", "appLanguage", "1", 1);
        // The theme and font size are brought into their range instead of refused: 7 becomes 1, -7
        // becomes 0, 40 becomes 80 and 400 becomes 150.
        row("theme 7", "ui_themeIndex", "7", 1);
        row("theme -7", "ui_themeIndex", "-7", 0);
        row("font 40", "ui_fontSizeMultiplier", "40", 80);
        row("font 400", "ui_fontSizeMultiplier", "400", 150);
        // FALSE, 0 and an empty value all read as false, and True reads as true.
        row("bool FALSE", "save_type", "FALSE", false);
        row("bool 0", "save_type", "0", false);
        row("bool empty", "save_type", "", false);
        row("bool True", "record_enable", "True", true);
        // Number texts are kept exactly as written, not reformatted.
        row("text number", "gauge_2", "2.05", QString("2.05"));
        row("negative number", "xmin_range_1", "-10", QString("-10"));
        row("small number", "traverse_3", "1e-05", QString("1e-05"));
        row("fraction", "ymax_range_4", "0.5", QString("0.5"));
    }

    void valuesReadFromFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QVariant, loaded);

        const ExpectedSetting& setting = expectedFor(name);
        const QString path = freshPath();
        writeFile(path,
                  "[" + setting.group.toLatin1() + "]\n" + name.toLatin1() + "=" + text + "\n");
        // Read as a store of its own: a working file this short would also be reported as
        // damaged, which is not what this looks at.
        QSettings store(path, QSettings::IniFormat);
        // An empty path means no working file; loadSettings(store) reads the separate QSettings
        // instead.
        SettingsManager settings(QString(), nullptr);
        // Preset away from the default, so a row that loaded the default would show.
        propertyOf(settings, name).write(&settings, nonDefaultValue(setting));

        // Any warning fails the row, because each of these values must read silently.
        QTest::failOnWarning(QRegularExpression(".*"));
        settings.loadSettings(store);
        QCOMPARE(propertyOf(settings, name).read(&settings), loaded);
    }

    // A value that does not read as its setting's type is not turned into another value (a
    // word into rate 0, a list into an empty name, 1e39 into a float the device reads as
    // infinity, an unknown code into the default, unseen): the setting takes its default,
    // warned, and is named for the notice. Numbers as the program itself writes them, and the
    // half-typed texts a number field holds, are taken as they stand, uncut.
    void valuesThatDoNotReadAsTheirType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVariant>("loaded");
        QTest::addColumn<bool>("refused");

        const auto row = [](const char* tag, const char* name, const char* text,
                            const QVariant& loaded, bool refused) {
            QTest::newRow(tag) << QString(name) << QByteArray(text) << loaded << refused;
        };
        // One past each list's top and below its bottom are refused and give the default: 0 for
        // most codes and 4 for digits.
        row("rate 42", "freq_sel", "42", 0, true);
        row("rate 7", "freq_sel", "7", 0, true);
        row("rate -1", "freq_sel", "-1", 0, true);
        row("input type 5", "ain_type_1", "5", 0, true);
        row("sensor sub-type 4", "rtd_type_2", "4", 0, true);
        row("bridge mode 2", "bridge_type_3", "2", 0, true);
        row("strain 11", "strain_type_1", "11", 0, true);
        row("filter 4", "digital_filter_4", "4", 0, true);
        row("excitation 2", "sensor_V", "2", 0, true);
        row("digits 0", "significant_digit", "0", 4, true);
        row("digits 8", "significant_digit", "8", 4, true);
        row("language 2", "appLanguage", "2", 0, true);
        // Words, fractions, values beyond 32 bits and decimal commas are refused instead of
        // converted into some code.
        row("rate a word", "freq_sel", "abc", 0, true);
        row("rate a fraction", "freq_sel", "1.5", 0, true);
        row("rate beyond 32 bits", "freq_sel", "4294967301", 0, true);
        row("excitation with a decimal comma", "sensor_V", "1,5", 0, true);
        row("digits a word", "significant_digit", "four", 4, true);
        row("font size a word", "ui_fontSizeMultiplier", "big", 100, true);
        // A leading plus still reads as 3, without a warning.
        row("rate with a plus", "freq_sel", "+3", 3, false);
        row("switch a word", "record_enable", "no", false, true);
        // 2 is not a bool and is refused, leaving save_type at its default of true.
        row("switch a number", "save_type", "2", true, true);
        // NaN, infinity in any spelling, values beyond a float and values below one are refused,
        // and so are group separators and texts longer than any float needs.
        row("gauge nan", "gauge_1", "nan", QString("1"), true);
        row("transverse NaN", "traverse_4", "NaN", QString("1"), true);
        row("xmin inf", "xmin_range_2", "inf", QString("0"), true);
        row("ymax -inf", "ymax_range_3", "-inf", QString("1"), true);
        row("resistor +Inf, blanks and all", "resistor_2", "\"  +Inf \"", QString("100"), true);
        row("beyond a float", "ymin_range_1", "1e39", QString("0"), true);
        row("beyond a double", "xmin_range_1", "1e400", QString("0"), true);
        row("below a float", "xmax_range_4", "1e-50", QString("1"), true);
        row("infinity is no number", "xmax_range_2", "infinity", QString("1"), true);
        row("a word for a number", "resistor_3", "abc", QString("100"), true);
        // An unquoted comma makes the value a list, and it is refused just like the quoted "1,5".
        row("decimal comma, read as a list", "xmin_range_3", "1,5", QString("0"), true);
        row("decimal comma, quoted", "ymax_range_1", "\"1,5\"", QString("1"), true);
        row("read only with a group separator", "resistor_4", "\"1,500\"", QString("100"), true);
        row("a fraction after a group separator", "xmax_range_3", "\"1,000.5\"", QString("1"),
            true);
        row("a gauge with a group separator", "gauge_2", "\"12,345\"", QString("1"), true);
        row("longer than any float needs", "gauge_3", "1.0000000000000000000000000000000001",
            QString("1"), true);
        // The six-digit form the device writes, and the half-typed texts of a number field, are
        // kept as they stand.
        row("six digits from the device", "xmax_range_1", "-1.23457e+06", QString("-1.23457e+06"),
            false);
        row("small gauge from the device", "gauge_4", "1e-05", QString("1e-05"), false);
        row("half typed", "xmin_range_4", "-", QString("-"), false);
        row("half typed exponent", "ymin_range_2", "2e-", QString("2e-"), false);
        row("cleared field", "ymin_range_3", "", QString(""), false);
        // Unquoted, the comma makes a list, so the name keeps "Channel 1"; quoted, the same text
        // loads as the name.
        row("a name read as a list", "an_in1_name", "Load, cell", QString("Channel 1"), true);
        row("a name quoted", "an_in1_name", "\"Load, cell\"", QString("Load, cell"), false);
    }

    void valuesThatDoNotReadAsTheirType()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QVariant, loaded);
        QFETCH(bool, refused);

        const QString path = freshPath();
        // Patches one key in a complete saved file. A short file would also be reported as
        // damaged, which would add a warning this row does not expect. The first freshPath holds
        // the saved defaults, the second the patched copy.
        writeFile(path, withValue(savedDefaults(freshPath()), name.toLatin1(), text));
        SettingsManager settings(path, nullptr);
        QTest::failOnWarning(QRegularExpression(".*"));
        // A refused value gives two warnings: one naming the key, and one for the file with its
        // .damaged copy.
        if (refused) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^Settings: %1=.* is not .*, "
                                                                   "default used$")
                                                        .arg(name)));
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Settings: .* holds values that could not be "
                                                    "read, their defaults used; a copy was kept "
                                                    "as .*\\.damaged$"));
        }
        settings.loadSettings();
        QCOMPARE(propertyOf(settings, name).read(&settings), loaded);
        // Named once, for the notice at start-up.
        QCOMPARE(settings.workingFileProblem().unreadableSettings,
                 refused ? QStringList{name} : QStringList{});
    }

    // A range code is a position in its input type's list, and a channel keeps the code of a
    // type the user has left for when it goes back: any code within some type's list reads,
    // whatever the type the file gives the channel. Only a code beyond every list (the longest
    // has nine) does not; the channel then takes the first range and is named for the notice.
    // A thermocouple's sub-type kept on an RTD channel reads the same way.
    void rangeCodeWithinSomeList_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("subType");
        QTest::addColumn<int>("range");
        QTest::addColumn<bool>("reads");

        // Type codes 0 to 4 are combined with range codes. Range 8 fits some list whatever the
        // type, while 9 and -1 fit no list.
        QTest::newRow("voltage 8") << 0 << 3 << 8 << true;
        QTest::newRow("voltage 9") << 0 << 0 << 9 << false;
        QTest::newRow("voltage -1") << 0 << 0 << -1 << false;
        QTest::newRow("bridge keeps voltage 8") << 2 << 0 << 8 << true;
        QTest::newRow("bridge 9") << 2 << 1 << 9 << false;
        QTest::newRow("thermocouple T keeps E's 5") << 3 << 3 << 5 << true;
        QTest::newRow("PT 100 keeps resistor 8") << 4 << 0 << 8 << true;
        QTest::newRow("RTD keeps thermocouple T, range 4") << 4 << 3 << 4 << true;
        QTest::newRow("RTD with thermocouple T, range -1") << 4 << 3 << -1 << false;
    }

    void rangeCodeWithinSomeList()
    {
        QFETCH(int, type);
        QFETCH(int, subType);
        QFETCH(int, range);
        QFETCH(bool, reads);

        // All three keys of channel 3 are patched in the same saved defaults, so the only
        // difference from a clean file is the combination under test.
        QByteArray ini = savedDefaults(freshPath());
        ini = withValue(ini, "ain_type_3", QByteArray::number(type));
        ini = withValue(ini, "rtd_type_3", QByteArray::number(subType));
        ini = withValue(ini, "ain_range_3", QByteArray::number(range));
        const QString path = freshPath();
        writeFile(path, ini);
        SettingsManager settings(path, nullptr);
        QTest::failOnWarning(QRegularExpression(".*"));
        if (!reads) {
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("Settings: ain_range_3=%1 is not a "
                                                           "whole number from 0 to 8, default "
                                                           "used")
                                                .arg(range)));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Settings: .* holds values "
                                                                  "that could not be read"));
        }
        settings.loadSettings();
        QCOMPARE(settings.ain_type_3(), type);
        QCOMPARE(settings.rtd_type_3(), subType);
        // A refused range takes 0, the first range, and the channel is named for the notice.
        QCOMPARE(settings.ain_range_3(), reads ? range : 0);
        QCOMPARE(settings.workingFileProblem().unreadableSettings,
                 reads ? QStringList{} : QStringList{"ain_range_3"});
    }

    // The user leaves a type, the program restarts, the user goes back: the range and the
    // sub-type kept meanwhile are the ones chosen before, and the file the program wrote reads
    // without a word.
    void rangeKeptFromAnotherTypeSurvivesARestart_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("subType");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("leftFor");

        QTest::newRow("DC 10 V, RTD meanwhile") << 0 << 0 << 8 << 4;
        QTest::newRow("current 7, bridge meanwhile") << 1 << 0 << 7 << 2;
        QTest::newRow("thermocouple T full, RTD meanwhile") << 3 << 3 << 4 << 4;
        QTest::newRow("resistor 100000 ohm, thermocouple meanwhile") << 4 << 2 << 8 << 3;
    }

    void rangeKeptFromAnotherTypeSurvivesARestart()
    {
        QFETCH(int, type);
        QFETCH(int, subType);
        QFETCH(int, range);
        QFETCH(int, leftFor);

        const QString path = freshPath();
        {
            SettingsManager settings(path, nullptr);
            // Type, sub-type and range are chosen in that order, then the channel is switched to
            // another type before saving. The file must still hold the first range, which is
            // checked on the next line.
            settings.set_ain_type_2(type);
            settings.set_rtd_type_2(subType);
            settings.set_ain_range_2(range);
            settings.set_ain_type_2(leftFor);
            QVERIFY(settings.saveSettings());
        }
        QCOMPARE(readRawIni(path).value("integer").value("ain_range_2"), QString::number(range));

        // Any warning fails here, so the file the program itself wrote must load without a
        // problem.
        QTest::failOnWarning(QRegularExpression(".*"));
        SettingsManager restarted(path, nullptr);
        restarted.loadSettings();
        QCOMPARE(int(restarted.workingFileProblem().kind),
                 int(SettingsManager::WorkingFileProblem::Kind::None));
        // Switching back must restore both the kept sub-type and the kept range.
        restarted.set_ain_type_2(type);
        QCOMPARE(restarted.rtd_type_2(), subType);
        QCOMPARE(restarted.ain_range_2(), range);
    }

    void damagedFileLoadsSafely_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("allDefaults");

        // Fixed seeds make the random rows the same on every run, with sizes from 1 to 8191 bytes.
        for (quint32 seed : {1u, 2u, 3u, 42u}) {
            QRandomGenerator random(seed);
            QByteArray bytes(int(random.bounded(1, 8192)), Qt::Uninitialized);
            for (char& b : bytes)
                b = char(random.bounded(256));
            // Random bytes and NUL bytes must give all defaults; cut and flipped files may keep
            // some of their values.
            QTest::addRow("random bytes %u", seed) << bytes << true;
        }
        QTest::newRow("nul bytes") << QByteArray(512, '\0') << true;

        QByteArray full;
        {
            const QString path = freshPath();
            SettingsManager source(path, nullptr);
            setAllNonDefault(source);
            source.saveSettings();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            full = file.readAll();
        }
        for (int percent : {1, 10, 33, 50, 77, 99})
            QTest::addRow("truncated to %d%%", percent)
                << full.left(full.size() * percent / 100) << false;
        QByteArray flipped = full;
        // XORs every thirteenth byte from index 7 (7, 20, 33 and so on) with 0x5a.
        for (qsizetype i = 7; i < flipped.size(); i += 13)
            flipped[i] = char(flipped[i] ^ 0x5a);
        QTest::newRow("bytes flipped") << flipped << false;
    }

    void damagedFileLoadsSafely()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, allDefaults);

        const QString path = freshPath();
        writeFile(path, bytes);
        SettingsManager settings(path, nullptr);
        settings.loadSettings();
        for (const ExpectedSetting& s : expectedSettings()) {
            const QVariant value = propertyOf(settings, s.name).read(&settings);
            // Whatever the file holds, codes must stay within their range and texts within their
            // limit.
            if (allDefaults)
                QCOMPARE(value, s.defaultValue);
            if (s.codes) {
                QVERIFY2(value.toInt() >= s.codes->first && value.toInt() <= s.codes->second,
                         qPrintable(s.name + "=" + value.toString()));
            }
            if (s.maxLength > 0)
                QVERIFY2(value.toString().size() <= s.maxLength, qPrintable(s.name));
        }
    }

    // Hostile working files at start-up: every text but a number is cut to the length the
    // program uses, with one warning per key; a file the settings class must not read is moved
    // aside unread, a file cut short is copied before the defaults fill it, and a folder in the
    // file's place is found before the settings are lost at the end. Either way the start stays
    // quick and small, and what the user will be told is known.
    void hostileWorkingFile_data()
    {
        using Kind = SettingsManager::WorkingFileProblem::Kind;
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("shape"); // "", "sparse 2 GB", "pipe" or "folder"
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("fileWarning"); // after "Settings: <path> "

        const QByteArray defaults = savedDefaults(freshPath());
        const auto row = [](const char* name, const QByteArray& content, const char* shape,
                            Kind problem, const QString& fileWarning) {
            QTest::newRow(name) << content << QString(shape) << int(problem) << fileWarning;
        };
        // Expected to be cut to 10 characters, with the cut warning computed in the test from the
        // content.
        row("300 kB channel name", withValue(defaults, "an_in1_name", QByteArray(300'000, 'x')), "",
            Kind::None, {});
        QByteArray everyText = defaults;
        for (const ExpectedSetting& s : expectedSettings()) {
            // Each non-number text is set one character over its limit, for example five 'y's for
            // a unit.
            if (s.maxLength > 0 && !s.number)
                everyText =
                    withValue(everyText, s.name.toLatin1(), QByteArray(s.maxLength + 1, 'y'));
        }
        row("every text one too long", everyText, "", Kind::None, {});
        const QString movedAside = QStringLiteral("; moved to .*\\.%1, defaults used");
        // The file warning follows "Settings: <path> ". The part after the size is what the
        // settings class reports for moving the file aside.
        row("2 GB sparse file", QByteArray(), "sparse 2 GB", Kind::Unreadable,
            "is 2147483648 bytes, above the limit of 1048576 bytes" + movedAside.arg("too-large"));
        row("named pipe", QByteArray(), "pipe", Kind::Unreadable,
            "is not a regular file" + movedAside.arg("too-large"));
        const QString binary = QStringLiteral("holds a binary value of %1 characters in "
                                              "\"%2\", above the limit of 1024") +
                               movedAside.arg("unreadable");
        // The expected character count is derived from the same depth used to build the value.
        const int depth = kolix::test::kStackExhaustingDepth;
        row("lists nested 50,000 deep", withValue(defaults, "freq_sel", nestedBinaryValue(depth)),
            "", Kind::Unreadable, binary.arg((depth + 1) * 8 + 1).arg("freq_sel"));
        row("the same spelled with escapes, after a list comma",
            withValue(defaults, "an_in2_unit", "V, " + nestedBinaryValue(depth, true)), "",
            Kind::Unreadable, binary.arg((depth + 1) * 8 + 1).arg("an_in2_unit"));
        // A short binary value for freq_sel loads without a problem; the None case checks freq_sel
        // is 5.
        row("a short binary value is read", withValue(defaults, "freq_sel", nestedBinaryValue(0)),
            "", Kind::None, {});
        // A file cut in half is copied to .damaged, and the missing settings take their defaults.
        row("cut in half", defaults.left(defaults.size() / 2), "", Kind::Damaged,
            "lacks settings, their defaults used; a copy was kept as .*\\.damaged");
        row("folder", QByteArray(), "folder", Kind::NotWritable,
            "cannot be written; the settings will not be saved");
    }

    void hostileWorkingFile()
    {
        using Kind = SettingsManager::WorkingFileProblem::Kind;
        QFETCH(QByteArray, content);
        QFETCH(QString, shape);
        QFETCH(int, problem);
        QFETCH(QString, fileWarning);

        const QString path = freshPath();
        if (shape == "pipe") {
            // mkfifo makes a named pipe at the path, so there is something there that is not a
            // regular file.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (shape == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else {
            writeFile(path, content);
            if (shape == "sparse 2 GB")
                QVERIFY(QFile::resize(path, qint64(2) << 30));
        }

        QTest::failOnWarning(QRegularExpression(".*"));
        if (!fileWarning.isEmpty()) {
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(QStringLiteral("^Settings: .*/%1 %2$")
                                       .arg(QFileInfo(path).fileName(), fileWarning)));
        }
        // Counts the texts over their limit and expects one cut warning for each. The length is
        // taken between '=' and the next newline. For example, the 300 kB row expects "Settings:
        // an_in1_name is 300000 characters long, cut to 10".
        int cut = 0;
        if (problem == int(Kind::None)) {
            for (const ExpectedSetting& s : expectedSettings()) {
                const QByteArray line = "\n" + s.name.toLatin1() + "=";
                const qsizetype at = content.indexOf(line);
                const qsizetype length = content.indexOf('\n', at + 1) - at - line.size();
                if (s.maxLength == 0 || s.number || at < 0 || length <= s.maxLength)
                    continue;
                QTest::ignoreMessage(QtWarningMsg,
                                     qPrintable(QStringLiteral("Settings: %1 is %2 characters "
                                                               "long, cut to %3")
                                                    .arg(s.name)
                                                    .arg(length)
                                                    .arg(s.maxLength)));
                ++cut;
            }
        }

        // Measures time and memory growth from here, covering only construction and load.
        const kolix::test::CostMeter cost;
        SettingsManager settings(path, nullptr);
        settings.loadSettings();
        QVERIFY2(cost.elapsedMs() < kolix::test::kHostileInputMaxMs,
                 qPrintable(QString::number(cost.elapsedMs())));
        QVERIFY2(cost.peakGrowthMb() < kolix::test::kHostileInputMaxMb,
                 qPrintable(QString::number(cost.peakGrowthMb())));

        const SettingsManager::WorkingFileProblem& found = settings.workingFileProblem();
        QCOMPARE(int(found.kind), problem);
        QCOMPARE(found.path, path);
        for (const ExpectedSetting& s : expectedSettings()) {
            const QVariant value = propertyOf(settings, s.name).read(&settings);
            // Texts stay within their limit in every case, and a file moved aside leaves every
            // setting at its default.
            if (s.maxLength > 0)
                QVERIFY2(value.toString().size() <= s.maxLength, qPrintable(s.name));
            if (problem == int(Kind::Unreadable))
                QCOMPARE(value, s.defaultValue);
        }
        switch (Kind(problem)) {
        case Kind::None:
            QVERIFY(found.keptAs.isEmpty());
            // Only the cut rows change the name; the short-binary row reads freq_sel instead.
            if (cut > 0)
                QCOMPARE(settings.an_in1_name().size(), 10);
            else
                QCOMPARE(settings.freq_sel(), 5); // the short binary value, read
            break;
        case Kind::Unreadable:
            // Kept for the user to look at; the working file starts afresh.
            QVERIFY(found.keptAs.startsWith(path + "."));
            QVERIFY(QFileInfo::exists(found.keptAs));
            // After a save, the working file is a small regular file again instead of the moved or
            // piped one.
            settings.saveSettings();
            QVERIFY(QFileInfo(path).isFile());
            QVERIFY(QFileInfo(path).size() < 10'000);
            break;
        case Kind::Damaged: {
            // The copy holds what the file held; the next save completes the file itself.
            QCOMPARE(found.keptAs, path + ".damaged");
            QFile copy(found.keptAs);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            // The copy must match the written bytes exactly.
            QCOMPARE(copy.readAll(), content);
            settings.saveSettings();
            QSettings saved(path, QSettings::IniFormat);
            // The next save must write every setting back into the file.
            QVERIFY(kolix::settings::holdsEverySetting(saved));
            break;
        }
        case Kind::NotWritable:
            QVERIFY(found.keptAs.isEmpty());
            // The folder is left in place and nothing is kept aside.
            QVERIFY(QFileInfo(path).isDir());
            break;
        }
    }

    void failedWriteIsReported()
    {
        // A regular file where the folder should be: nothing can be written below it.
        const QString blocker = freshPath();
        // A file stands where the folder should be, so nothing can be created below it.
        writeFile(blocker, "x");
        const QString path = blocker + "/KOLIX-9RX.ini";

        SettingsManager working(path, nullptr);
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("Failed to write settings file: \"" + path + "\""));
        working.saveSettings();

        SettingsManager exporter(QString(), nullptr);
        QTest::ignoreMessage(QtInfoMsg,
                             qPrintable("Saving configuration to file -->  \"" + path + "\""));
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("Failed to write settings file: \"" + path + "\""));
        // An export to the same path reports the same write failure as the working-file save.
        exporter.saveSettings(path, QSettings::IniFormat);
    }
};

// Q_OBJECT is declared in this .cpp file, so the generated moc file must be included here.
QTEST_GUILESS_MAIN(TestSettingsIni)
#include "tst_settings_ini.moc"
