// Loading and saving the settings ini file.
#include "settingsmanager.h"

#include "settings_table.h"

#include <QDebug>

#include <type_traits>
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
    qWarning() << "Failed to write settings file:" << store.fileName();
    return false;
}

} // namespace

void SettingsManager::loadSettings()
{
    loadSettings(m_settings);
}

void SettingsManager::saveSettings()
{
    saveSettings(m_settings);
    flushToDisk(m_settings);
}

void SettingsManager::loadSettings(const QString& path)
{
    qInfo() << "Loading configuration from file --> " << path;
    QSettings store(path, QSettings::IniFormat);
    loadSettings(store);
}

void SettingsManager::saveSettings(const QString& path, QSettings::Format format)
{
    qInfo() << "Saving configuration to file --> " << path;
    QSettings store(path, format);
    saveSettings(store);
    flushToDisk(store);
}

void SettingsManager::loadSettings(QSettings& store)
{
    const auto table = kolix::settings::settingsTable();
    for (IniGroup group : kGroupsInFileOrder) {
        store.beginGroup(kolix::settings::groupName(group));
        for (const SettingDescriptor& setting : table) {
            if (setting.group != group)
                continue;
            const QString key = QString::fromLatin1(setting.key);
            std::visit(
                [&](const auto& typed) {
                    using Typed = std::decay_t<decltype(typed)>;
                    if constexpr (std::is_same_v<Typed, IntSetting>) {
                        const int fallback = setting.keepCurrentWhenMissing ? (this->*typed.get)()
                                                                            : typed.defaultValue;
                        int value = store.value(key, fallback).toInt();
                        if (typed.validCodes && !typed.validCodes->contains(value)) {
                            qWarning().nospace().noquote() << "Settings: " << key << "=" << value
                                                           << " is out of range, default used";
                            value = typed.defaultValue;
                        }
                        (this->*typed.set)(value);
                    } else if constexpr (std::is_same_v<Typed, BoolSetting>) {
                        (this->*typed.set)(store.value(key, typed.defaultValue).toBool());
                    } else {
                        const QString fallback = setting.keepCurrentWhenMissing
                                                     ? (this->*typed.get)()
                                                     : QString::fromUtf8(typed.defaultValue);
                        (this->*typed.set)(store.value(key, fallback).toString());
                    }
                },
                setting.value);
        }
        store.endGroup();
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
