#pragma once

#include <QString>

#include <optional>
#include <span>
#include <variant>

class QSettings;
class SettingsManager;

// The settings declared as data: one row per setting gives its ini group and key (the key is
// also the property name), its type with getter and setter, its default and, for enumerated
// settings, the codes the program understands. Defaults, load and save all walk this table.
namespace kolix::settings {

// The group names are historical and do not describe the value types.
enum class IniGroup
{
    Integer,
    Float
};

inline constexpr const char* kSchemaKey = "meta/config_schema";
inline constexpr int kSchemaVersion = 1;
// A full settings file is a few kilobytes; a file far larger than that is damaged or hostile,
// and the settings class would hold all of it in memory.
inline constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

struct CodeRange
{
    int lowest;
    int highest;
    bool contains(int value) const { return value >= lowest && value <= highest; }
};

struct IntSetting
{
    int (SettingsManager::*get)() const;
    void (SettingsManager::*set)(int);
    int defaultValue;
    // The codes the pages offer and the device understands: a code outside them in a file does
    // not read, like a word, so that no unknown code reaches the device.
    std::optional<CodeRange> validCodes;
};

struct BoolSetting
{
    bool (SettingsManager::*get)() const;
    void (SettingsManager::*set)(bool);
    bool defaultValue;
};

struct TextSetting
{
    QString (SettingsManager::*get)() const;
    void (SettingsManager::*set)(const QString&);
    const char* defaultValue; // UTF-8
    // The longest text the pages take and the recording header, plot legends and device
    // commands are laid out for; a longer text from a file is cut to it. A number is never
    // cut, which would make it another number: a longer one is refused.
    int maxLength;
    // A number the user types, held as the text typed and sent to the device as a float.
    bool number = false;
};

struct SettingDescriptor
{
    const char* key;
    IniGroup group;
    // A missing key keeps the current value instead of resetting to the default
    // (the user-interface font and theme survive an imported device configuration).
    bool keepCurrentWhenMissing;
    std::variant<IntSetting, BoolSetting, TextSetting> value;
};

// Every setting once, in ini file order: group integer first, then group float.
std::span<const SettingDescriptor> settingsTable();

QString groupName(IniGroup group);
// The setting's key in a settings store: "group/key".
QString storeKey(const SettingDescriptor& setting);

// The row of the int setting with this key (its property name); nullptr for another key.
const IntSetting* intSettingNamed(const QString& key);

// Whether the store holds every setting the program writes: a copy cut short anywhere lacks
// some, and loading it would give the settings it lost their defaults.
bool holdsEverySetting(const QSettings& store);

} // namespace kolix::settings
