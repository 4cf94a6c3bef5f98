#include "settings/settingsmanager.h"

#include "protocol/configuration_block.h"
#include "settings/settings_file_check.h"
#include "settings/settings_table.h"

#include <QDebug>
#include <QFile>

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

// Where a working file that is not read is kept for the user to look at.
QString asidePath(const QString& iniPath, kolix::settings::SettingsFileCheck::Verdict verdict)
{
    using Verdict = kolix::settings::SettingsFileCheck::Verdict;
    return iniPath + (verdict == Verdict::LongBinaryValue ? QStringLiteral(".unreadable")
                                                          : QStringLiteral(".too-large"));
}

} // namespace

// The settings class reads its whole file as soon as it opens it, and decodes binary values
// without a limit on their nesting. A working file it must not read (far larger than any
// settings file, not a regular file, or holding a long binary value) is moved aside before
// that, kept for the user to look at, and the program starts with its defaults.
SettingsManager::WorkingFile SettingsManager::inspectWorkingFile(const QString& iniPath)
{
    using Kind = WorkingFileProblem::Kind;
    using Verdict = kolix::settings::SettingsFileCheck::Verdict;
    WorkingFile working;
    working.storePath = iniPath;
    working.problem.path = iniPath;
    if (iniPath.isEmpty())
        return working;
    const kolix::settings::SettingsFileCheck check = kolix::settings::checkSettingsFile(iniPath);
    working.existed = check.exists;
    if (check.verdict == Verdict::Folder ||
        (check.readable() &&
         !kolix::settings::canWriteSettingsFile(iniPath, kolix::settings::MissingFolders::Made))) {
        qWarning().nospace().noquote()
            << "Settings: " << iniPath << " cannot be written; the settings will not be saved";
        working.problem.kind = Kind::NotWritable;
        return working;
    }
    if (check.readable())
        return working;

    const QString aside = asidePath(iniPath, check.verdict);
    QFile::remove(aside);
    const bool moved = QFile::rename(iniPath, aside);
    qWarning().nospace().noquote()
        << "Settings: " << iniPath << " " << check.logText() << "; "
        << (moved ? QStringLiteral("moved to %1, defaults used").arg(aside)
                  : QStringLiteral("it could not be moved aside"));
    if (moved) {
        working.problem.kind = Kind::Unreadable;
        working.problem.keptAs = aside;
    } else {
        // Still in the way: neither read nor written over, so the settings are not saved.
        working.storePath.clear();
        working.problem.kind = Kind::NotWritable;
    }
    return working;
}

SettingsManager::SettingsManager(const QString& iniPath, QObject* parent)
    : SettingsManager(inspectWorkingFile(iniPath), parent)
{
}

SettingsManager::SettingsManager(const WorkingFile& inspected, QObject* parent)
    : QObject(parent), m_workingFileProblem(inspected.problem),
      m_workingFileExisted(inspected.existed), m_settings(inspected.storePath, QSettings::IniFormat)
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
// A channel's name and unit keep to one rule whoever writes them (a page, a file, the device's
// block), so that an upload never sends what the next download would cut.
#define KOLIX_CHANNEL_TEXT_SETTING(name, length) \
    QString SettingsManager::name() const { return m_##name; } \
    void SettingsManager::set_##name(const QString& value) \
    { \
        if (assignIfChanged(m_##name, kolix::protocol::channelText(value, length))) \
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
KOLIX_CHANNEL_TEXT_SETTING(an_in1_name, kolix::protocol::kChannelNameLength)
KOLIX_CHANNEL_TEXT_SETTING(an_in2_name, kolix::protocol::kChannelNameLength)
KOLIX_CHANNEL_TEXT_SETTING(an_in3_name, kolix::protocol::kChannelNameLength)
KOLIX_CHANNEL_TEXT_SETTING(an_in4_name, kolix::protocol::kChannelNameLength)
KOLIX_CHANNEL_TEXT_SETTING(an_in1_unit, kolix::protocol::kChannelUnitLength)
KOLIX_CHANNEL_TEXT_SETTING(an_in2_unit, kolix::protocol::kChannelUnitLength)
KOLIX_CHANNEL_TEXT_SETTING(an_in3_unit, kolix::protocol::kChannelUnitLength)
KOLIX_CHANNEL_TEXT_SETTING(an_in4_unit, kolix::protocol::kChannelUnitLength)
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
#undef KOLIX_CHANNEL_TEXT_SETTING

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
