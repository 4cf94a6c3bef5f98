// Loading and saving the settings ini file.
#include "settings/settingsmanager.h"

#include "protocol/configuration_block.h"
#include "settings/settings_table.h"
#include "settings/stored_value.h"

#include <QDebug>
#include <QFile>
#include <QScopedValueRollback>

#include <variant>

using kolix::settings::BoolSetting;
using kolix::settings::IniGroup;
using kolix::settings::IntSetting;
using kolix::settings::SettingDescriptor;
using kolix::settings::TextSetting;

namespace {

constexpr IniGroup kGroupsInFileOrder[] = {IniGroup::Integer, IniGroup::Float};

bool flushToDisk(QSettings& store)
{
    store.sync();
    if (store.status() == QSettings::NoError)
        return true;
    // A file read with lines the settings class could not parse keeps reporting that after a
    // write that went through; the file now on disk tells.
    if (store.status() == QSettings::FormatError) {
        const QSettings onDisk(store.fileName(), QSettings::IniFormat);
        if (onDisk.status() == QSettings::NoError && kolix::settings::holdsEverySetting(onDisk))
            return true;
    }
    qWarning() << "Failed to write settings file:" << store.fileName();
    return false;
}

void warnUnreadable(const QString& key, const QString& shown,
                    const kolix::settings::Expected& expected)
{
    qWarning().nospace().noquote()
        << "Settings: " << key << "=" << shown << " is not "
        << kolix::settings::expectedLogText(expected) << ", default used";
}

// The value the file holds for the setting, read by `read`; a missing key gives the fallback.
// A value that does not read as its setting's shape is not converted into another (a word into
// 0, a list into an empty text, an unknown code into the default): the setting takes its
// fallback, and its key is noted.
template <typename T, typename Read>
T storedOr(const QSettings& store, const SettingDescriptor& setting, const T& fallback, Read read,
           QStringList& unreadable)
{
    const QString key = QString::fromLatin1(setting.key);
    if (!store.contains(key))
        return fallback;
    const QVariant stored = store.value(key);
    if (const std::optional<T> value = read(stored))
        return *value;
    warnUnreadable(key, kolix::settings::shownValue(stored), kolix::settings::expectedOf(setting));
    unreadable << key;
    return fallback;
}

void loadOne(SettingsManager& settings, const QSettings& store, const SettingDescriptor& setting,
             const IntSetting& typed, QStringList& unreadable)
{
    const int fallback =
        setting.keepCurrentWhenMissing ? (settings.*typed.get)() : typed.defaultValue;
    const auto read = [&typed](const QVariant& stored) {
        return typed.validCodes ? kolix::settings::readCode(stored, *typed.validCodes)
                                : kolix::settings::readWholeNumber(stored);
    };
    (settings.*typed.set)(storedOr(store, setting, fallback, read, unreadable));
}

void loadOne(SettingsManager& settings, const QSettings& store, const SettingDescriptor& setting,
             const BoolSetting& typed, QStringList& unreadable)
{
    (settings.*typed.set)(
        storedOr(store, setting, typed.defaultValue, kolix::settings::readTrueOrFalse, unreadable));
}

// A text longer than any page, header or command can use is cut to the usable length, so a
// damaged file cannot give a channel a name that fills the disk with every recording part; it
// is cut by the rule the pages and the device's block keep to. A number is never cut, which
// would make it another number.
void loadOne(SettingsManager& settings, const QSettings& store, const SettingDescriptor& setting,
             const TextSetting& typed, QStringList& unreadable)
{
    const QString fallback = setting.keepCurrentWhenMissing ? (settings.*typed.get)()
                                                            : QString::fromUtf8(typed.defaultValue);
    if (typed.number) {
        (settings.*typed.set)(
            storedOr(store, setting, fallback, kolix::settings::readNumberText, unreadable));
        return;
    }
    const QString value = storedOr(store, setting, fallback, kolix::settings::readText, unreadable);
    if (value.size() > typed.maxLength)
        qWarning().nospace().noquote() << "Settings: " << setting.key << " is " << value.size()
                                       << " characters long, cut to " << typed.maxLength;
    (settings.*typed.set)(kolix::protocol::channelText(value, typed.maxLength));
}

} // namespace

void SettingsManager::loadSettings()
{
    keepCopyIfDamaged(loadFrom(m_settings));
}

// A working file that lost settings (cut short by a crash or a full disk) or holds values that
// could not be read is kept as it was before the next save completes it with the defaults, so
// that what it held can be looked at.
void SettingsManager::keepCopyIfDamaged(const QStringList& unreadable)
{
    using Kind = WorkingFileProblem::Kind;
    WorkingFileProblem& problem = m_workingFileProblem;
    problem.unreadableSettings = unreadable;
    if (problem.kind != Kind::None)
        return;
    problem.settingsMissing =
        m_workingFileExisted && !kolix::settings::holdsEverySetting(m_settings);
    if (!problem.settingsMissing && unreadable.isEmpty())
        return;
    const QString copy = problem.path + QStringLiteral(".damaged");
    QFile::remove(copy);
    const bool copied = QFile::copy(problem.path, copy);
    QStringList faults;
    if (problem.settingsMissing)
        faults << QStringLiteral("lacks settings");
    if (!unreadable.isEmpty())
        faults << QStringLiteral("holds values that could not be read");
    qWarning().nospace().noquote()
        << "Settings: " << problem.path << " " << faults.join(QLatin1String(" and "))
        << ", their defaults used; "
        << (copied ? QStringLiteral("a copy was kept as %1").arg(copy)
                   : QStringLiteral("no copy could be kept"));
    problem.kind = Kind::Damaged;
    if (copied)
        problem.keptAs = copy;
}

bool SettingsManager::saveSettings()
{
    saveSettings(m_settings);
    return flushToDisk(m_settings);
}

void SettingsManager::loadSettings(const QString& path)
{
    qInfo() << "Loading configuration from file --> " << path;
    QSettings store(path, QSettings::IniFormat);
    loadSettings(store);
}

bool SettingsManager::saveSettings(const QString& path, QSettings::Format format)
{
    qInfo() << "Saving configuration to file --> " << path;
    QSettings store(path, format);
    saveSettings(store);
    return flushToDisk(store);
}

void SettingsManager::loadSettings(QSettings& store)
{
    loadFrom(store);
}

QStringList SettingsManager::loadFrom(QSettings& store)
{
    // A file is taken as it stands: the recording selection it holds is not cleared by an
    // input it switches off on the way.
    const QScopedValueRollback loading(m_loading, true);
    QStringList unreadable;
    const auto table = kolix::settings::settingsTable();
    for (IniGroup group : kGroupsInFileOrder) {
        store.beginGroup(kolix::settings::groupName(group));
        for (const SettingDescriptor& setting : table) {
            if (setting.group != group)
                continue;
            std::visit(
                [&](const auto& typed) { loadOne(*this, store, setting, typed, unreadable); },
                setting.value);
        }
        store.endGroup();
    }
    return unreadable;
}

void SettingsManager::saveSettings(QSettings& store)
{
    store.setValue(QString::fromLatin1(kolix::settings::kSchemaKey),
                   kolix::settings::kSchemaVersion);
    const auto table = kolix::settings::settingsTable();
    for (IniGroup group : kGroupsInFileOrder) {
        store.beginGroup(kolix::settings::groupName(group));
        for (const SettingDescriptor& setting : table) {
            if (setting.group != group)
                continue;
            std::visit(
                [&](const auto& typed) {
                    store.setValue(QString::fromLatin1(setting.key), (this->*typed.get)());
                },
                setting.value);
        }
        store.endGroup();
    }
}
