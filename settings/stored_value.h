#pragma once

#include "settings/settings_table.h"

#include <QString>
#include <QVariant>

#include <optional>

class QSettings;

// What a value found in a settings file must read as for the setting it feeds. A value that
// does not is never turned into something else (a word into 0, a list into an empty text, a
// code the device does not know into the default): an import that holds one is refused whole,
// and in the working file the setting takes its default and the user is told.
namespace kolix::settings {

enum class ValueShape
{
    WholeNumber, // an int setting: a decimal integer that fits 32 bits
    Code,        // an enumerated int setting: a whole number among the codes of its list
    TrueOrFalse, // a bool setting: true or false (also 1 or 0, or empty for false)
    Number,      // a number typed as text: a float the device can take, or a number half typed
    Text         // a name, a unit, a font family: one text, not a list or a binary value
};

// What a value must read as: its shape and, for a code, the codes of its list.
struct Expected
{
    ValueShape shape = ValueShape::Text;
    CodeRange codes{0, 0};
};

Expected expectedOf(const SettingDescriptor& setting);

// A number text is kept as it stands, never cut: a shorter text is another number. The
// longest text of a float the program writes back from the device is 12 characters.
inline constexpr int kLongestNumberText = 32;

std::optional<int> readWholeNumber(const QVariant& stored);
std::optional<int> readCode(const QVariant& stored, CodeRange codes);
std::optional<bool> readTrueOrFalse(const QVariant& stored);
std::optional<QString> readNumberText(const QVariant& stored);
std::optional<QString> readText(const QVariant& stored);

struct UnreadableValue
{
    QString key;   // without its group, as the pages and the user know the setting
    QString shown; // the value as the file spells it, shortened
    Expected expected;
};

// The first setting the store holds whose value does not read as the setting's shape.
std::optional<UnreadableValue> firstUnreadableValue(const QSettings& store);

// A stored value as the user finds it in the file, short enough for a message or a log line
// and without control characters.
QString shownValue(const QVariant& stored);

// What the value should be, as the log writes it after "is not ".
QString expectedLogText(const Expected& expected);

} // namespace kolix::settings
