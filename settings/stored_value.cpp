/*
 * Checks each value a settings store holds against the shape its setting expects, and never
 * converts a value that does not fit. expectedOf derives the shape from the setting's descriptor.
 * Each read function accepts one shape and returns nullopt for anything else, and readsAs picks
 * between them. firstUnreadableValue walks the settings table in order and reports the first
 * stored value that fails, with shownValue giving a shortened spelling of it and expectedLogText
 * the wording of what was wanted.
 */
#include "settings/stored_value.h"

#include "protocol/configuration_block.h"
#include "protocol/device_number.h"

#include <QRegularExpression>
#include <QSettings>

#include <variant>

namespace kolix::settings {
namespace {

// Characters of a stored value kept for a message; shownValue marks anything longer with an
// ellipsis.
constexpr int kShownLength = 20;

// What the pages' number fields hold while a number is being typed ("-", ".", "1e-"): the
// program saves such a text as it stands and sends it as 0, so a file holding one is no
// damaged file.
bool isHalfTypedNumber(const QString& text)
{
    // PartialPreferCompleteMatch makes hasPartialMatch true only for the start of a number that is
    // not yet a whole one. "1e-" and "-" qualify, "1.5" matches completely and so gives false
    // here, and "abc" does not match at all.
    static const QRegularExpression number(
        QStringLiteral(R"(^-?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    return text.isEmpty() ||
           number.match(text, 0, QRegularExpression::PartialPreferCompleteMatch).hasPartialMatch();
}

} // namespace

// An int setting with a list of valid codes reads as Code with that range, and one without as
// WholeNumber. A bool reads as TrueOrFalse. Any other setting is taken as text, as Number when its
// descriptor marks it a number.
Expected expectedOf(const SettingDescriptor& setting)
{
    if (const auto* typed = std::get_if<IntSetting>(&setting.value)) {
        if (typed->validCodes)
            return {ValueShape::Code, *typed->validCodes};
        return {ValueShape::WholeNumber};
    }
    if (std::holds_alternative<BoolSetting>(setting.value))
        return {ValueShape::TrueOrFalse};
    return {std::get<TextSetting>(setting.value).number ? ValueShape::Number : ValueShape::Text};
}

std::optional<int> readWholeNumber(const QVariant& stored)
{
    bool ok = false;
    int value = 0;
    // Through the text, which refuses what does not fit 32 bits; the variant's own conversion
    // would cut 99999999999 to some other number.
    if (stored.metaType().id() == QMetaType::QString)
        value = stored.toString().toInt(&ok);
    else if (stored.metaType().id() == QMetaType::Int)
        value = stored.toInt(&ok);
    // Any other stored type, such as a double or a list, leaves ok false and is refused.
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<int> readCode(const QVariant& stored, CodeRange codes)
{
    const std::optional<int> value = readWholeNumber(stored);
    // A whole number outside the list's range is refused the same as a word: codes {0, 3} take "2"
    // but not "7".
    return value && codes.contains(*value) ? value : std::nullopt;
}

std::optional<bool> readTrueOrFalse(const QVariant& stored)
{
    if (stored.metaType().id() == QMetaType::Bool)
        return stored.toBool();
    if (stored.metaType().id() != QMetaType::QString)
        return std::nullopt;
    const QString text = stored.toString();
    // Empty, "0" and "false" in any case read as false, and "1" and "true" in any case as true;
    // "yes" or "2" is refused.
    if (text.isEmpty() || text == QLatin1String("0") ||
        text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    return std::nullopt;
}

std::optional<QString> readNumberText(const QVariant& stored)
{
    if (stored.metaType().id() != QMetaType::QString)
        return std::nullopt;
    const QString text = stored.toString();
    // The length is checked first, so an overlong text is refused without being parsed.
    if (text.size() > kLongestNumberText)
        return std::nullopt;
    // Read as the device will be sent it, which refuses what a float cannot hold (1e39).
    if (protocol::readDeviceNumber(text) || isHalfTypedNumber(text))
        return text;
    return std::nullopt;
}

std::optional<QString> readText(const QVariant& stored)
{
    if (stored.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

namespace {

bool readsAs(const Expected& expected, const QVariant& stored)
{
    switch (expected.shape) {
    case ValueShape::WholeNumber:
        return readWholeNumber(stored).has_value();
    case ValueShape::Code:
        return readCode(stored, expected.codes).has_value();
    case ValueShape::TrueOrFalse:
        return readTrueOrFalse(stored).has_value();
    case ValueShape::Number:
        return readNumberText(stored).has_value();
    case ValueShape::Text:
        return readText(stored).has_value();
    }
    return false;
}

} // namespace

std::optional<UnreadableValue> firstUnreadableValue(const QSettings& store)
{
    // Keys the store lacks are skipped, because their settings take their defaults and are not an
    // error. Only the first failing setting in table order is reported.
    for (const SettingDescriptor& setting : settingsTable()) {
        const QString key = storeKey(setting);
        if (!store.contains(key))
            continue;
        const QVariant stored = store.value(key);
        const Expected expected = expectedOf(setting);
        // The key reported is setting.key, not the store key used to look the value up.
        if (!readsAs(expected, stored))
            return UnreadableValue{QLatin1String(setting.key), shownValue(stored), expected};
    }
    return std::nullopt;
}

QString shownValue(const QVariant& stored)
{
    QString text;
    // A list is joined with commas so every item shows. A type with no text form is shown by its
    // type name in parentheses.
    if (stored.metaType().id() == QMetaType::QStringList)
        text = stored.toStringList().join(QLatin1Char(','));
    else if (stored.canConvert<QString>())
        text = stored.toString();
    else
        text = QStringLiteral("(%1)").arg(QLatin1String(stored.typeName()));
    QString shown = protocol::channelText(text, kShownLength);
    // If allowing two more characters gives a longer text, the value was cut at kShownLength, and
    // the ellipsis says so.
    if (protocol::channelText(text, kShownLength + 2).size() > shown.size())
        shown += QChar(0x2026); // …
    return shown;
}

QString expectedLogText(const Expected& expected)
{
    switch (expected.shape) {
    case ValueShape::WholeNumber:
        return QStringLiteral("a whole number");
    case ValueShape::Code:
        return QStringLiteral("a whole number from %1 to %2")
            .arg(expected.codes.lowest)
            .arg(expected.codes.highest);
    case ValueShape::TrueOrFalse:
        return QStringLiteral("true or false");
    case ValueShape::Number:
        return QStringLiteral("a number the device can take");
    case ValueShape::Text:
        return QStringLiteral("a single text");
    }
    return {};
}

} // namespace kolix::settings
