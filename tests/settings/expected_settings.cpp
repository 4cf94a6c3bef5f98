/*
 * Builds, once, the list of every setting the tests expect, in declaration order, and gives each
 * one a value that differs from its default. build appends entries through two lambdas: one adds
 * four numbered keys from a pattern, the other adds a single key. A final pass then gives text
 * settings a length limit and marks those that hold numbers. expectedSettings keeps the list in a
 * function-local static. nonDefaultValue looks the setting's position up in that same list, so it
 * needs an entry taken from it.
 */
#include "expected_settings.h"

namespace {

using Codes = std::optional<std::pair<int, int>>;

// The order of the appends is the declaration order the header promises. Moving an entry shifts
// the positions that nonDefaultValue builds its texts from.
QList<ExpectedSetting> build()
{
    QList<ExpectedSetting> s;
    // Replaces %1 with 1 to 4, so "ain_type_%1" yields ain_type_1 to ain_type_4, all sharing one
    // type, default, group and code range.
    const auto family = [&](const QString& pattern, QMetaType::Type type, const QVariant& def,
                            const QString& group, Codes codes = std::nullopt) {
        for (int n = 1; n <= 4; ++n)
            s.append({pattern.arg(n), type, def, group, codes});
    };
    const auto one = [&](const QString& name, QMetaType::Type type, const QVariant& def,
                         const QString& group, Codes codes = std::nullopt) {
        s.append({name, type, def, group, codes});
    };
    const QString i = QStringLiteral("integer");
    const QString f = QStringLiteral("float");
    family("ain_type_%1", QMetaType::Int, 0, i, std::pair{0, 4});
    family("ain_enable_%1", QMetaType::Bool, false, i);
    family("ain_range_%1", QMetaType::Int, 0, i, std::pair{0, 8});
    // Names get a default per channel ("Channel 1" to "Channel 4"), which family cannot give
    // because it shares one default among all four.
    for (int n = 1; n <= 4; ++n)
        one(QStringLiteral("an_in%1_name").arg(n), QMetaType::QString,
            QStringLiteral("Channel %1").arg(n), f);
    family("an_in%1_unit", QMetaType::QString, "V", f);
    family("xmin_range_%1", QMetaType::QString, "0", f);
    family("xmax_range_%1", QMetaType::QString, "1", f);
    family("ymin_range_%1", QMetaType::QString, "0", f);
    family("ymax_range_%1", QMetaType::QString, "1", f);
    family("resistor_%1", QMetaType::QString, "100", f);
    family("rtd_type_%1", QMetaType::Int, 0, i, std::pair{0, 3});
    family("bridge_type_%1", QMetaType::Int, 0, i, std::pair{0, 1});
    one("record_enable", QMetaType::Bool, false, i);
    one("save_type", QMetaType::Bool, true, i);
    family("save_ain%1_enable", QMetaType::Bool, false, i);
    for (const char* name :
         {"save_din_enable", "save_dout_enable", "save_encoder_enable", "save_temperature_enable",
          "digital_in_enable", "digital_out_enable", "encoder_enable"})
        one(name, QMetaType::Bool, false, i);
    family("tare_status_%1", QMetaType::Bool, false, i);
    one("enable_10V", QMetaType::Bool, false, i);
    one("sensor_V", QMetaType::Int, 0, i, std::pair{0, 1});
    one("freq_sel", QMetaType::Int, 0, i, std::pair{0, 6});
    one("significant_digit", QMetaType::Int, 4, i, std::pair{1, 7});
    one("appLanguage", QMetaType::Int, 0, f, std::pair{0, 1});
    one("ui_fontSizeMultiplier", QMetaType::Int, 100, i, std::pair{80, 150});
    // keptWhenMissing is set on the last entry, so each such line must directly follow the one
    // call it marks.
    s.last().keptWhenMissing = true;
    one("ui_fontFamily", QMetaType::QString, "", f);
    s.last().keptWhenMissing = true;
    one("ui_themeIndex", QMetaType::Int, 0, i, std::pair{0, 1});
    s.last().keptWhenMissing = true;
    family("strain_type_%1", QMetaType::Int, 0, i, std::pair{0, 10});
    family("gauge_%1", QMetaType::QString, "1", i);
    family("traverse_%1", QMetaType::QString, "1", i);
    family("digital_filter_%1", QMetaType::Int, 0, i, std::pair{0, 3});
    // The lengths the pages' fields allow; a number is held as typed, whatever its length,
    // up to what no float needs.
    for (ExpectedSetting& setting : s) {
        // Only text settings get a limit and a number flag; the others keep maxLength 0, which the
        // tests read as no length to check.
        if (setting.type != QMetaType::QString)
            continue;
        const QString& n = setting.name;
        // For example, gauge_2 is a number with limit 32, an_in1_name has limit 10, an_in3_unit
        // has limit 4, and ui_fontFamily has limit 128.
        setting.number = !n.endsWith(QLatin1String("_name")) &&
                         !n.endsWith(QLatin1String("_unit")) && n != QLatin1String("ui_fontFamily");
        setting.maxLength = setting.number                       ? 32
                            : n.endsWith(QLatin1String("_name")) ? 10
                            : n.endsWith(QLatin1String("_unit")) ? 4
                                                                 : 128;
    }
    return s;
}

} // namespace

const QList<ExpectedSetting>& expectedSettings()
{
    // Built on the first call only; every later call returns the same list, so the references
    // callers keep stay valid.
    static const QList<ExpectedSetting> settings = build();
    return settings;
}

QVariant nonDefaultValue(const ExpectedSetting& setting)
{
    // Every Int entry in build is given a code range, which is why codes is dereferenced without a
    // check. For example, freq_sel gets 6 and significant_digit gets 7 (its default is 4).
    switch (setting.type) {
    case QMetaType::Bool:
        return !setting.defaultValue.toBool();
    case QMetaType::Int:
        // Current input: its range list holds every range code whatever the sub-type.
        if (setting.name.startsWith(QLatin1String("ain_type_")))
            return 1;
        // The highest valid code differs from every default.
        return setting.codes->second;
    default:
        break;
    }
    // Made distinct by the setting's position.
    int position = 0;
    // The position is the index in expectedSettings. For example, an_in1_name sits at 12, after
    // the twelve ain_type, ain_enable and ain_range keys.
    while (expectedSettings().at(position).name != setting.name)
        ++position;
    if (setting.number)
        return QStringLiteral("-%1.25e+3").arg(position);
    const QString text = QStringLiteral(" %1, \"q\" ;#=\\ Türkçe ").arg(setting.name);
    // Only a text that fits the limit is used as it is. The names (limit 10) and units (limit 4)
    // always take the shorter form below.
    if (text.size() <= setting.maxLength)
        return text;
    return QStringLiteral("%1;ü\"#=\\ T")
        .arg(position, 2, 10, QLatin1Char('0'))
        .left(setting.maxLength);
}
