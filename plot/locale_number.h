#pragma once

#include <QByteArrayView>
#include <QLocale>

#include <optional>

namespace kolix::plot {

// Reads the number fields of a recording. Recordings are written in the system locale of the
// machine that made them, without group separators, and files move between machines: with ";"
// between the fields a "." and a "," can only be the decimal sign, so both are read whatever
// the locale. The plain decimals that make up nearly every field are read without building a
// QString.
class LocaleNumberParser
{
public:
    explicit LocaleNumberParser(const QLocale& locale);

    // The value, or nothing for a field that holds no finite number (empty ones included).
    std::optional<double> parse(QByteArrayView utf8) const;

private:
    std::optional<double> parseGeneral(QByteArrayView utf8) const;

    // Both without group separators: a "1,234" from a machine with a decimal comma must not
    // read as 1234 on one with a decimal point.
    QLocale locale;
    QLocale cLocale;
};

} // namespace kolix::plot
