/*
 * Lists each persisted SettingsManager setting once, with its ini key, its ini group, whether a
 * missing key keeps the current value, and its typed getter, setter, default and limit. Loading
 * and saving walk this table group by group, so a setting is stored only if it has a row here. The
 * free functions return the table, a group's section name, a setting's full key, an integer
 * setting by key, and whether a store holds every key.
 */
#include "settings/settings_table.h"

#include "protocol/configuration_block.h"
#include "protocol/range_codes.h"
#include "settings/settingsmanager.h"
#include "settings/stored_value.h"

#include <QSettings>

#include <array>

namespace kolix::settings {
namespace {

// Codes offered by the pages and understood by the device.
constexpr CodeRange kInputTypes{0, 4};            // DC voltage, current, bridge, thermocouple, RTD
constexpr CodeRange kSensorSubTypes{0, 3};        // thermocouple E/J/K/T, RTD PT100/PT1000/resistor
constexpr CodeRange kBridgeModes{0, 1};           // ratiometric, strain gauge
constexpr CodeRange kStrainConfigurations{0, 10}; // the eleven bridge configurations
constexpr CodeRange kFilters{0, 3};     // off, 50 Hz rejection, FIR low pass, moving average
constexpr CodeRange kExcitations{0, 1}; // 5 V, 2.5 V
constexpr CodeRange kRateCodes{0, 6};   // 1000 ... 4 samples per second
// Digit counts start at 1; the default of 4 for significant_digit lies inside this range.
constexpr CodeRange kDigits{1, 7};
constexpr CodeRange kLanguages{0, 1}; // English, Turkish
// A range within any input type's list: one kept from a type the user has left reads back.
constexpr CodeRange kRangeCodes{0, protocol::kLongestRangeCount - 1};

// Names and units as every path keeps them: the pages, the files and the device's block.
constexpr int kNameLength = protocol::kChannelNameLength;
constexpr int kUnitLength = protocol::kChannelUnitLength;
constexpr int kFontFamilyLength = 128;

using SM = SettingsManager;

// clang-format off
#define INT(group, name, def, codes) \
    SettingDescriptor{#name, IniGroup::group, false, IntSetting{&SM::name, &SM::set_##name, def, codes}}
// Each macro stringizes name into the ini key and pastes set_ in front of it for the setter, so
// the key, getter and setter share one spelling; a row whose name lacks matching SettingsManager
// members does not compile. KEEP_INT marks the row keep-current and gives no code list, so any
// whole number is accepted.
#define KEEP_INT(group, name, def) \
    SettingDescriptor{#name, IniGroup::group, true, IntSetting{&SM::name, &SM::set_##name, def, std::nullopt}}
#define BOOL(group, name, def) \
    SettingDescriptor{#name, IniGroup::group, false, BoolSetting{&SM::name, &SM::set_##name, def}}
// TEXT values are cut to length when they are loaded. KEEP_TEXT differs only in keeping the
// current value when the key is missing.
#define TEXT(group, name, def, length) \
    SettingDescriptor{#name, IniGroup::group, false, TextSetting{&SM::name, &SM::set_##name, def, length}}
#define KEEP_TEXT(group, name, def, length) \
    SettingDescriptor{#name, IniGroup::group, true, TextSetting{&SM::name, &SM::set_##name, def, length}}
// NUMBER rows are texts flagged as numbers: they are read as number texts and are never cut, with
// kLongestNumberText as their length.
#define NUMBER(group, name, def) \
    SettingDescriptor{#name, IniGroup::group, false, TextSetting{&SM::name, &SM::set_##name, def, kLongestNumberText, true}}

// std::array deduces the element type and the row count from the initialisers. The group picks the
// ini section, not the kind of value: [integer] also holds booleans and number texts such as
// gauge_1, and [float] holds names, units and appLanguage. Within a group, rows are read and
// written in this order.
const std::array kTable{
    INT(Integer, ain_type_1, 0, kInputTypes),
    INT(Integer, ain_type_2, 0, kInputTypes),
    INT(Integer, ain_type_3, 0, kInputTypes),
    INT(Integer, ain_type_4, 0, kInputTypes),
    BOOL(Integer, ain_enable_1, false),
    BOOL(Integer, ain_enable_2, false),
    BOOL(Integer, ain_enable_3, false),
    BOOL(Integer, ain_enable_4, false),
    INT(Integer, ain_range_1, 0, kRangeCodes),
    INT(Integer, ain_range_2, 0, kRangeCodes),
    INT(Integer, ain_range_3, 0, kRangeCodes),
    INT(Integer, ain_range_4, 0, kRangeCodes),
    INT(Integer, rtd_type_1, 0, kSensorSubTypes),
    INT(Integer, rtd_type_2, 0, kSensorSubTypes),
    INT(Integer, rtd_type_3, 0, kSensorSubTypes),
    INT(Integer, rtd_type_4, 0, kSensorSubTypes),
    INT(Integer, bridge_type_1, 0, kBridgeModes),
    INT(Integer, bridge_type_2, 0, kBridgeModes),
    INT(Integer, bridge_type_3, 0, kBridgeModes),
    INT(Integer, bridge_type_4, 0, kBridgeModes),
    BOOL(Integer, record_enable, false),
    BOOL(Integer, save_type, true),
    BOOL(Integer, save_ain1_enable, false),
    BOOL(Integer, save_ain2_enable, false),
    BOOL(Integer, save_ain3_enable, false),
    BOOL(Integer, save_ain4_enable, false),
    BOOL(Integer, save_din_enable, false),
    BOOL(Integer, save_dout_enable, false),
    BOOL(Integer, save_encoder_enable, false),
    BOOL(Integer, save_temperature_enable, false),
    BOOL(Integer, digital_in_enable, false),
    BOOL(Integer, digital_out_enable, false),
    BOOL(Integer, encoder_enable, false),
    BOOL(Integer, tare_status_1, false),
    BOOL(Integer, tare_status_2, false),
    BOOL(Integer, tare_status_3, false),
    BOOL(Integer, tare_status_4, false),
    BOOL(Integer, enable_10V, false),
    INT(Integer, sensor_V, 0, kExcitations),
    INT(Integer, freq_sel, 0, kRateCodes),
    INT(Integer, significant_digit, 4, kDigits),
    KEEP_INT(Integer, ui_fontSizeMultiplier, 100),
    KEEP_INT(Integer, ui_themeIndex, 0),
    INT(Integer, strain_type_1, 0, kStrainConfigurations),
    INT(Integer, strain_type_2, 0, kStrainConfigurations),
    INT(Integer, strain_type_3, 0, kStrainConfigurations),
    INT(Integer, strain_type_4, 0, kStrainConfigurations),
    NUMBER(Integer, gauge_1, "1"),
    NUMBER(Integer, gauge_2, "1"),
    NUMBER(Integer, gauge_3, "1"),
    NUMBER(Integer, gauge_4, "1"),
    NUMBER(Integer, traverse_1, "1"),
    NUMBER(Integer, traverse_2, "1"),
    NUMBER(Integer, traverse_3, "1"),
    NUMBER(Integer, traverse_4, "1"),
    INT(Integer, digital_filter_1, 0, kFilters),
    INT(Integer, digital_filter_2, 0, kFilters),
    INT(Integer, digital_filter_3, 0, kFilters),
    INT(Integer, digital_filter_4, 0, kFilters),
    TEXT(Float, an_in1_name, "Channel 1", kNameLength),
    TEXT(Float, an_in2_name, "Channel 2", kNameLength),
    TEXT(Float, an_in3_name, "Channel 3", kNameLength),
    TEXT(Float, an_in4_name, "Channel 4", kNameLength),
    TEXT(Float, an_in1_unit, "V", kUnitLength),
    TEXT(Float, an_in2_unit, "V", kUnitLength),
    TEXT(Float, an_in3_unit, "V", kUnitLength),
    TEXT(Float, an_in4_unit, "V", kUnitLength),
    NUMBER(Float, xmin_range_1, "0"),
    NUMBER(Float, xmin_range_2, "0"),
    NUMBER(Float, xmin_range_3, "0"),
    NUMBER(Float, xmin_range_4, "0"),
    NUMBER(Float, xmax_range_1, "1"),
    NUMBER(Float, xmax_range_2, "1"),
    NUMBER(Float, xmax_range_3, "1"),
    NUMBER(Float, xmax_range_4, "1"),
    NUMBER(Float, ymin_range_1, "0"),
    NUMBER(Float, ymin_range_2, "0"),
    NUMBER(Float, ymin_range_3, "0"),
    NUMBER(Float, ymin_range_4, "0"),
    NUMBER(Float, ymax_range_1, "1"),
    NUMBER(Float, ymax_range_2, "1"),
    NUMBER(Float, ymax_range_3, "1"),
    NUMBER(Float, ymax_range_4, "1"),
    NUMBER(Float, resistor_1, "100"),
    NUMBER(Float, resistor_2, "100"),
    NUMBER(Float, resistor_3, "100"),
    NUMBER(Float, resistor_4, "100"),
    INT(Float, appLanguage, 0, kLanguages),
    KEEP_TEXT(Float, ui_fontFamily, "", kFontFamilyLength),
};
// clang-format on

#undef INT
#undef KEEP_INT
#undef BOOL
#undef TEXT
#undef KEEP_TEXT
#undef NUMBER

} // namespace

std::span<const SettingDescriptor> settingsTable()
{
    // The span views the static array, so it stays valid for the whole run.
    return kTable;
}

QString groupName(IniGroup group)
{
    // Any group other than Integer is named float.
    return group == IniGroup::Integer ? QStringLiteral("integer") : QStringLiteral("float");
}

QString storeKey(const SettingDescriptor& setting)
{
    // For ain_type_1 this gives integer/ain_type_1, the path under which a store read without
    // beginGroup finds it.
    return groupName(setting.group) + QLatin1Char('/') + QLatin1String(setting.key);
}

const IntSetting* intSettingNamed(const QString& key)
{
    // Keys are compared exactly and case-sensitively. A key that names a bool or text setting,
    // such as record_enable, gives null, just like an unknown key.
    for (const SettingDescriptor& setting : kTable) {
        if (key == QLatin1String(setting.key))
            return std::get_if<IntSetting>(&setting.value);
    }
    return nullptr;
}

bool holdsEverySetting(const QSettings& store)
{
    // Stops at the first key the store lacks; a single missing setting makes the whole answer
    // false.
    for (const SettingDescriptor& setting : kTable) {
        if (!store.contains(storeKey(setting)))
            return false;
    }
    return true;
}

} // namespace kolix::settings
