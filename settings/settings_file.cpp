// Loading and saving the settings ini file.
#include "settings/settingsmanager.h"

#include "settings/settings_table.h"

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

void warnOutOfRange(const QString& key, int value)
{
    qWarning().nospace().noquote()
        << "Settings: " << key << "=" << value << " is out of range, default used";
}

// A value present in the file is converted, never replaced by the default: text that is not
// a number reads as 0. Only enumerated codes the device cannot know fall back to the default.
void loadOne(SettingsManager& settings, const QSettings& store, const SettingDescriptor& setting,
             const IntSetting& typed)
{
    const QString key = QString::fromLatin1(setting.key);
    const int fallback =
        setting.keepCurrentWhenMissing ? (settings.*typed.get)() : typed.defaultValue;
    int value = store.value(key, fallback).toInt();
    if (typed.validCodes && !typed.validCodes->contains(value)) {
        warnOutOfRange(key, value);
        value = typed.defaultValue;
    }
    (settings.*typed.set)(value);
}

void loadOne(SettingsManager& settings, const QSettings& store, const SettingDescriptor& setting,
             const BoolSetting& typed)
{
    const QString key = QString::fromLatin1(setting.key);
    (settings.*typed.set)(store.value(key, typed.defaultValue).toBool());
}

// A text longer than any page, header or command can use is cut to the usable length, so a
// damaged file cannot give a channel a name that fills the disk with every recording part.
void loadOne(SettingsManager& settings, const QSettings& store, const SettingDescriptor& setting,
             const TextSetting& typed)
{
    const QString key = QString::fromLatin1(setting.key);
    const QString fallback = setting.keepCurrentWhenMissing ? (settings.*typed.get)()
                                                            : QString::fromUtf8(typed.defaultValue);
    QString value = store.value(key, fallback).toString();
    if (value.size() > typed.maxLength) {
        qWarning().nospace().noquote() << "Settings: " << key << " is " << value.size()
                                       << " characters long, cut to " << typed.maxLength;
        value.truncate(typed.maxLength);
    }
    // The device takes no number that is not finite, and the pages would show it as text.
    if (typed.number && kolix::settings::readsAsNonFiniteNumber(value)) {
        qWarning().nospace().noquote()
            << "Settings: " << key << "=" << value << " is not a finite number, default used";
        value = QString::fromUtf8(typed.defaultValue);
    }
    (settings.*typed.set)(value);
}

} // namespace

void SettingsManager::loadSettings()
{
    loadSettings(m_settings);
    keepCopyIfDamaged();
}

// A working file that lost settings (cut short by a crash or a full disk) is kept as it was
// before the next save completes it with the defaults, so that what it still held can be
// looked at.
void SettingsManager::keepCopyIfDamaged()
{
    using Kind = WorkingFileProblem::Kind;
    if (m_workingFileProblem.kind != Kind::None || !m_workingFileExisted ||
        kolix::settings::holdsEverySetting(m_settings))
        return;
    const QString copy = m_workingFileProblem.path + QStringLiteral(".damaged");
    QFile::remove(copy);
    const bool copied = QFile::copy(m_workingFileProblem.path, copy);
    qWarning().nospace().noquote()
        << "Settings: " << m_workingFileProblem.path << " lacks settings, their defaults used; "
        << (copied ? QStringLiteral("a copy was kept as %1").arg(copy)
                   : QStringLiteral("no copy could be kept"));
    m_workingFileProblem.kind = Kind::Damaged;
    if (copied)
        m_workingFileProblem.keptAs = copy;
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
    // A file is taken as it stands: the recording selection it holds is not cleared by an
    // input it switches off on the way.
    const QScopedValueRollback loading(m_loading, true);
    const auto table = kolix::settings::settingsTable();
    for (IniGroup group : kGroupsInFileOrder) {
        store.beginGroup(kolix::settings::groupName(group));
        for (const SettingDescriptor& setting : table) {
            if (setting.group != group)
                continue;
            std::visit([&](const auto& typed) { loadOne(*this, store, setting, typed); },
                       setting.value);
        }
        store.endGroup();
    }
    // Only now are the input type and sub-type known that the range code must fit.
    for (const auto& channel : kolix::settings::channelRangeSettings()) {
        const int code = (this->*channel.rangeCode)();
        if (code < kolix::settings::rangeCodeCount((this->*channel.inputType)(),
                                                   (this->*channel.sensorSubType)()))
            continue;
        warnOutOfRange(QString::fromLatin1(channel.rangeKey), code);
        (this->*channel.setRangeCode)(0);
    }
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
