#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The settings class decodes a value written as "@Variant(...)" or "@DateTime(...)" from
// binary data, recursively and without a limit on the nesting: a list holding a list holding a
// list, some twenty thousand levels deep, exhausts the stack while it reads. The program writes
// only plain values (numbers, true or false, texts), so such a value never comes from it. A
// binary value cannot nest deeper than a quarter of its length, so one of a reasonable length
// is harmless; a longer one is looked for here, in the file's bytes, before the settings class
// reads them.
namespace kolix::settings {

// A binary value of this many characters nests at most 256 levels, far within any stack.
inline constexpr qsizetype kMaxBinaryValueChars = 1024;

struct LongBinaryValue
{
    QString key;     // as written in the file, cut to a readable length
    qsizetype chars; // the binary data's length after the settings class's unescaping
};

// The first value of an ini text that the settings class would decode from binary data longer
// than kMaxBinaryValueChars. Lines, quotes, escapes and list commas are taken the way the
// settings class takes them, so that no spelling of a value hides it.
std::optional<LongBinaryValue> findLongBinaryValue(QByteArrayView ini);

} // namespace kolix::settings
