// Fuzz entry point for the settings ini loader: whatever bytes a configuration file holds, the
// loaded settings keep their invariants (codes in range, every number setting a number the device
// can take), and saving then loading them again gives them back.
#include "settings/settings_table.h"
#include "settings/settingsmanager.h"
#include "settings/stored_value.h"
#include "tests/support/rewritten_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaProperty>

#include <cstdint>
#include <cstdlib>
#include <variant>

namespace {

struct CodeRange
{
    const char* name;
    int lowest;
    int highest;
};

// Ranges every loaded value must respect, whatever the file says.
constexpr CodeRange kRanges[] = {
    {"ain_type_", 0, 4},
    {"ain_range_", 0, 8},
    {"rtd_type_", 0, 3},
    {"bridge_type_", 0, 1},
    {"strain_type_", 0, 10},
    {"digital_filter_", 0, 3},
    {"sensor_V", 0, 1},
    {"freq_sel", 0, 6},
    {"significant_digit", 1, 7},
    {"appLanguage", 0, 1},
    {"ui_fontSizeMultiplier", 80, 150},
    {"ui_themeIndex", 0, 1},
};

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QString scratchPath(const char* name)
{
    return QDir::tempPath() + QStringLiteral("/kolix-fuzz-%1-%2.ini")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QLatin1String(name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler(quiet);
    const QString input = scratchPath("in");
    const QString output = scratchPath("out");
    // One scratch file for every input: read through the settings class's cache, a next input
    // of the same size would otherwise be taken for the one before.
    check(kolix::test::rewriteFile(
        input, QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size))));

    SettingsManager loaded(input, nullptr);
    loaded.loadSettings();
    const QMetaObject* meta = loaded.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        for (const CodeRange& range : kRanges) {
            if (QByteArray(property.name()).startsWith(range.name)) {
                const int value = property.read(&loaded).toInt();
                check(value >= range.lowest && value <= range.highest);
            }
        }
    }

    for (const kolix::settings::SettingDescriptor& setting : kolix::settings::settingsTable()) {
        const auto* text = std::get_if<kolix::settings::TextSetting>(&setting.value);
        if (text && text->number)
            check(kolix::settings::readNumberText((loaded.*text->get)()).has_value());
    }

    QFile::remove(output);
    loaded.saveSettings(output, QSettings::IniFormat);
    SettingsManager reloaded(output, nullptr);
    reloaded.loadSettings();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        check(property.read(&loaded) == property.read(&reloaded));
    }
    return 0;
}
