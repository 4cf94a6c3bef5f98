#include "settings/settingsmanager.h"

#include "settings/settings_table.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <type_traits>
#include <variant>

using kolix::settings::SettingDescriptor;
using kolix::settings::TextSetting;

namespace {

constexpr int kFontSizeLowest = 80;
constexpr int kFontSizeHighest = 150;

template <typename T> bool assignIfChanged(T& member, const T& value)
{
    // QString's == treats a null and an empty text as equal, as the setters must.
    if (member == value)
        return false;
    member = value;
    return true;
}

int clampFontSize(int percent)
{
    return std::clamp(percent, kFontSizeLowest, kFontSizeHighest);
}

int normaliseThemeIndex(int index)
{
    return index > 0 ? 1 : 0;
}

// The settings class reads its whole file as soon as it opens it. A working file far larger
// than any settings file is moved aside (kept for the user to look at) before that, and the
// program starts with its defaults.
const QString& setAsideIfOversized(const QString& iniPath)
{
    const QFileInfo info(iniPath);
    const bool special = info.exists() && !info.isFile() && !info.isDir();
    if (!special && (!info.isFile() || info.size() <= kolix::settings::kMaxSettingsFileBytes))
        return iniPath;
    const QString aside = iniPath + QStringLiteral(".too-large");
    QFile::remove(aside);
    const bool moved = QFile::rename(iniPath, aside);
    const QString what = special ? QStringLiteral("is not a regular file")
                                 : QStringLiteral("is %1 bytes, above the limit of %2 bytes")
                                       .arg(info.size())
                                       .arg(kolix::settings::kMaxSettingsFileBytes);
    qWarning().nospace().noquote()
        << "Settings: " << iniPath << " " << what << "; "
        << (moved ? QStringLiteral("moved to %1, defaults used").arg(aside)
                  : QStringLiteral("it could not be moved aside"));
    return iniPath;
}

} // namespace

SettingsManager::SettingsManager(const QString& iniPath, QObject* parent)
    : QObject(parent), m_settings(setAsideIfOversized(iniPath), QSettings::IniFormat)
{
    // Nobody can listen yet, so going through the setters only stores the defaults.
    for (const SettingDescriptor& setting : kolix::settings::settingsTable()) {
        std::visit(
            [this](const auto& typed) {
                using Typed = std::decay_t<decltype(typed)>;
                if constexpr (std::is_same_v<Typed, TextSetting>)
                    (this->*typed.set)(QString::fromUtf8(typed.defaultValue));
                else
                    (this->*typed.set)(typed.defaultValue);
            },
            setting.value);
    }
    clearRecordingSelectionOfInputsSwitchedOff();
}

SettingsManager::~SettingsManager() = default;

// An input switched off takes its recording selection with it, so that a recording never
// holds a channel that is off, whichever page (if any) has been opened. A loaded file is
// taken as it stands.
void SettingsManager::clearRecordingSelectionOfInputsSwitchedOff()
{
    using Changed = void (SettingsManager::*)();
    using Gate = bool (SettingsManager::*)() const;
    using Clear = void (SettingsManager::*)(bool);
    const auto follow = [this](Changed changed, Gate gate, Clear clear) {
        connect(this, changed, this, [this, gate, clear] {
            if (!m_loading && !(this->*gate)())
                (this->*clear)(false);
        });
    };
    follow(&SettingsManager::ain_enable_1Changed, &SettingsManager::ain_enable_1,
           &SettingsManager::set_save_ain1_enable);
    follow(&SettingsManager::ain_enable_2Changed, &SettingsManager::ain_enable_2,
           &SettingsManager::set_save_ain2_enable);
    follow(&SettingsManager::ain_enable_3Changed, &SettingsManager::ain_enable_3,
           &SettingsManager::set_save_ain3_enable);
    follow(&SettingsManager::ain_enable_4Changed, &SettingsManager::ain_enable_4,
           &SettingsManager::set_save_ain4_enable);
    follow(&SettingsManager::digital_in_enableChanged, &SettingsManager::digital_in_enable,
           &SettingsManager::set_save_din_enable);
    follow(&SettingsManager::digital_out_enableChanged, &SettingsManager::digital_out_enable,
           &SettingsManager::set_save_dout_enable);
    follow(&SettingsManager::encoder_enableChanged, &SettingsManager::encoder_enable,
           &SettingsManager::set_save_encoder_enable);
}

// clang-format off
#define KOLIX_INT_SETTING(name) \
    int SettingsManager::name() const { return m_##name; } \
    void SettingsManager::set_##name(int value) \
    { \
        if (assignIfChanged(m_##name, value)) \
            emit name##Changed(); \
    }
#define KOLIX_BOOL_SETTING(name) \
    bool SettingsManager::name() const { return m_##name; } \
    void SettingsManager::set_##name(bool value) \
    { \
        if (assignIfChanged(m_##name, value)) \
            emit name##Changed(); \
    }
#define KOLIX_TEXT_SETTING(name) \
    QString SettingsManager::name() const { return m_##name; } \
    void SettingsManager::set_##name(const QString& value) \
    { \
        if (assignIfChanged(m_##name, value)) \
            emit name##Changed(); \
    }

KOLIX_INT_SETTING(ain_type_1)
KOLIX_INT_SETTING(ain_type_2)
KOLIX_INT_SETTING(ain_type_3)
KOLIX_INT_SETTING(ain_type_4)
KOLIX_BOOL_SETTING(ain_enable_1)
KOLIX_BOOL_SETTING(ain_enable_2)
KOLIX_BOOL_SETTING(ain_enable_3)
KOLIX_BOOL_SETTING(ain_enable_4)
KOLIX_INT_SETTING(ain_range_1)
KOLIX_INT_SETTING(ain_range_2)
KOLIX_INT_SETTING(ain_range_3)
KOLIX_INT_SETTING(ain_range_4)
KOLIX_TEXT_SETTING(an_in1_name)
KOLIX_TEXT_SETTING(an_in2_name)
KOLIX_TEXT_SETTING(an_in3_name)
KOLIX_TEXT_SETTING(an_in4_name)
KOLIX_TEXT_SETTING(an_in1_unit)
KOLIX_TEXT_SETTING(an_in2_unit)
KOLIX_TEXT_SETTING(an_in3_unit)
KOLIX_TEXT_SETTING(an_in4_unit)
KOLIX_TEXT_SETTING(xmin_range_1)
KOLIX_TEXT_SETTING(xmin_range_2)
KOLIX_TEXT_SETTING(xmin_range_3)
KOLIX_TEXT_SETTING(xmin_range_4)
KOLIX_TEXT_SETTING(xmax_range_1)
KOLIX_TEXT_SETTING(xmax_range_2)
KOLIX_TEXT_SETTING(xmax_range_3)
KOLIX_TEXT_SETTING(xmax_range_4)
KOLIX_TEXT_SETTING(ymin_range_1)
KOLIX_TEXT_SETTING(ymin_range_2)
KOLIX_TEXT_SETTING(ymin_range_3)
KOLIX_TEXT_SETTING(ymin_range_4)
KOLIX_TEXT_SETTING(ymax_range_1)
KOLIX_TEXT_SETTING(ymax_range_2)
KOLIX_TEXT_SETTING(ymax_range_3)
KOLIX_TEXT_SETTING(ymax_range_4)
KOLIX_TEXT_SETTING(resistor_1)
KOLIX_TEXT_SETTING(resistor_2)
KOLIX_TEXT_SETTING(resistor_3)
KOLIX_TEXT_SETTING(resistor_4)
KOLIX_INT_SETTING(rtd_type_1)
KOLIX_INT_SETTING(rtd_type_2)
KOLIX_INT_SETTING(rtd_type_3)
KOLIX_INT_SETTING(rtd_type_4)
KOLIX_INT_SETTING(bridge_type_1)
KOLIX_INT_SETTING(bridge_type_2)
KOLIX_INT_SETTING(bridge_type_3)
KOLIX_INT_SETTING(bridge_type_4)
KOLIX_BOOL_SETTING(record_enable)
KOLIX_BOOL_SETTING(save_type)
KOLIX_BOOL_SETTING(save_ain1_enable)
KOLIX_BOOL_SETTING(save_ain2_enable)
KOLIX_BOOL_SETTING(save_ain3_enable)
KOLIX_BOOL_SETTING(save_ain4_enable)
KOLIX_BOOL_SETTING(save_din_enable)
KOLIX_BOOL_SETTING(save_dout_enable)
KOLIX_BOOL_SETTING(save_encoder_enable)
KOLIX_BOOL_SETTING(save_temperature_enable)
KOLIX_BOOL_SETTING(digital_in_enable)
KOLIX_BOOL_SETTING(digital_out_enable)
KOLIX_BOOL_SETTING(encoder_enable)
KOLIX_BOOL_SETTING(tare_status_1)
KOLIX_BOOL_SETTING(tare_status_2)
KOLIX_BOOL_SETTING(tare_status_3)
KOLIX_BOOL_SETTING(tare_status_4)
KOLIX_BOOL_SETTING(enable_10V)
KOLIX_INT_SETTING(sensor_V)
KOLIX_INT_SETTING(freq_sel)
KOLIX_INT_SETTING(significant_digit)
KOLIX_INT_SETTING(appLanguage)
KOLIX_TEXT_SETTING(ui_fontFamily)
KOLIX_INT_SETTING(strain_type_1)
KOLIX_INT_SETTING(strain_type_2)
KOLIX_INT_SETTING(strain_type_3)
KOLIX_INT_SETTING(strain_type_4)
KOLIX_TEXT_SETTING(gauge_1)
KOLIX_TEXT_SETTING(gauge_2)
KOLIX_TEXT_SETTING(gauge_3)
KOLIX_TEXT_SETTING(gauge_4)
KOLIX_TEXT_SETTING(traverse_1)
KOLIX_TEXT_SETTING(traverse_2)
KOLIX_TEXT_SETTING(traverse_3)
KOLIX_TEXT_SETTING(traverse_4)
KOLIX_INT_SETTING(digital_filter_1)
KOLIX_INT_SETTING(digital_filter_2)
KOLIX_INT_SETTING(digital_filter_3)
KOLIX_INT_SETTING(digital_filter_4)
// clang-format on

#undef KOLIX_INT_SETTING
#undef KOLIX_BOOL_SETTING
#undef KOLIX_TEXT_SETTING

int SettingsManager::ui_fontSizeMultiplier() const
{
    return m_ui_fontSizeMultiplier;
}

void SettingsManager::set_ui_fontSizeMultiplier(int value)
{
    if (assignIfChanged(m_ui_fontSizeMultiplier, clampFontSize(value)))
        emit ui_fontSizeMultiplierChanged();
}

int SettingsManager::ui_themeIndex() const
{
    return m_ui_themeIndex;
}

void SettingsManager::set_ui_themeIndex(int value)
{
    if (assignIfChanged(m_ui_themeIndex, normaliseThemeIndex(value)))
        emit ui_themeIndexChanged();
}
