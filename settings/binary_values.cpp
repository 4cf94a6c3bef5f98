#include "settings/binary_values.h"

#include <QStringList>

namespace kolix::settings {
namespace {

constexpr QLatin1StringView kBinaryMarkers[] = {QLatin1StringView("@Variant("),
                                                QLatin1StringView("@DateTime(")};
constexpr qsizetype kShownKeyLength = 64;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char16_t hexValue(char c)
{
    if (c <= '9')
        return char16_t(c - '0');
    return char16_t((c | 0x20) - 'a' + 10);
}

// The one-character escapes of the settings class's ini reader; 0 when `c` is none of them.
char simpleEscape(char c)
{
    switch (c) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case '"':
    case '?':
    case '\'':
    case '\\':
        return c;
    default:
        return 0;
    }
}

struct IniLine
{
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1;
};

// One logical line from `pos` on, split where the settings class splits: at a line end outside
// quotes, after a backslash that escapes the line end, and at a ';' that starts a comment.
IniLine readLine(QByteArrayView data, qsizetype& pos)
{
    IniLine line;
    bool inQuotes = false;
    line.start = pos;
    while (line.start < data.size() && isSpace(data[line.start]))
        ++line.start;
    qsizetype i = line.start;
    while (i < data.size()) {
        while (i < data.size() && !isSpecial(data[i]))
            ++i;
        if (i == data.size())
            break;
        const char ch = data[i++];
        if (ch == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (isLineEnd(ch)) {
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < data.size()) {
                const char escaped = data[i++];
                if (i < data.size() && isLineEnd(escaped) && isLineEnd(data[i]) &&
                    data[i] != escaped)
                    ++i;
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (i == line.start + 1) { // ';' first on the line: a comment to the line end
            while (i < data.size() && !isLineEnd(data[i]))
                ++i;
            while (i < data.size() && isSpace(data[i]))
                ++i;
            line.start = i;
        } else if (!inQuotes) {
            --i;
            break;
        }
    }
    pos = i;
    line.length = i - line.start;
    return line;
}

// A value as the settings class unescapes it: quotes removed, escapes resolved, and split into
// list elements at the commas outside quotes. Plain bytes are taken one character each, which
// never makes an element shorter or hides its start.
QStringList unescapedElements(QByteArrayView value)
{
    QStringList elements;
    QString current;
    bool inQuotes = false;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
            ++i;
    };
    skipBlanks();
    while (i < value.size()) {
        const char ch = value[i];
        if (ch == '\\') {
            if (++i >= value.size())
                break;
            const char escaped = value[i++];
            if (const char simple = simpleEscape(escaped)) {
                current += QLatin1Char(simple);
            } else if (escaped == 'x') {
                if (i < value.size() && isHexDigit(value[i])) {
                    char16_t code = 0;
                    while (i < value.size() && isHexDigit(value[i]))
                        code = char16_t((code << 4) + hexValue(value[i++]));
                    current += QChar(code);
                }
            } else if (escaped >= '0' && escaped <= '7') {
                auto code = char16_t(escaped - '0');
                while (i < value.size() && value[i] >= '0' && value[i] <= '7')
                    code = char16_t((code << 3) + (value[i++] - '0'));
                current += QChar(code);
            } else if (isLineEnd(escaped)) {
                if (i < value.size() && isLineEnd(value[i]) && value[i] != escaped)
                    ++i;
            } // any other escaped character is dropped
        } else if (ch == '"') {
            ++i;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (ch == ',' && !inQuotes) {
            elements << current;
            current.clear();
            ++i;
            skipBlanks();
        } else {
            qsizetype end = i + 1;
            while (end < value.size() && value[end] != '\\' && value[end] != '"' &&
                   value[end] != ',')
                ++end;
            current += QLatin1StringView(value.sliced(i, end - i));
            i = end;
        }
    }
    elements << current;
    return elements;
}

// Length of the binary data the settings class would decode from `element`, or -1.
qsizetype binaryLength(const QString& element)
{
    for (const QLatin1StringView marker : kBinaryMarkers) {
        if (element.startsWith(marker))
            return element.size() - marker.size();
    }
    return -1;
}

} // namespace

std::optional<LongBinaryValue> findLongBinaryValue(QByteArrayView ini)
{
    qsizetype pos = 0;
    while (pos < ini.size()) {
        const qsizetype before = pos;
        const IniLine line = readLine(ini, pos);
        if (pos == before) // nothing consumed: only possible at the end, kept safe anyway
            ++pos;
        if (line.equals < 0)
            continue;
        const qsizetype valueStart = line.equals + 1;
        const QByteArrayView value = ini.sliced(valueStart, line.start + line.length - valueStart);
        // Cheap first look: without '@' or an escape nothing in the value can become a marker.
        if (!value.contains('@') && !value.contains('\\'))
            continue;
        for (const QString& element : unescapedElements(value)) {
            const qsizetype length = binaryLength(element);
            if (length > kMaxBinaryValueChars) {
                const QByteArrayView key = ini.sliced(line.start, line.equals - line.start);
                return LongBinaryValue{
                    QString::fromLatin1(key.first(std::min(key.size(), kShownKeyLength))).trimmed(),
                    length};
            }
        }
    }
    return std::nullopt;
}

} // namespace kolix::settings
