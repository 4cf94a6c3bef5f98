#pragma once

#include <QByteArrayView>
#include <QLocale>

namespace kolix::plot {

// Reads the number fields of a recording the way QLocale::toDouble does (0 when the text
// does not parse), without building a QString for the plain decimals that make up nearly
// every field.
class LocaleNumberParser
{
public:
    explicit LocaleNumberParser(const QLocale& locale);

    double parse(QByteArrayView utf8) const;

private:
    QLocale locale;
    // The locale's decimal point and minus sign when each is one ASCII character, else 0
    // (such locales take the general path).
    char decimalPoint = 0;
    char minusSign = 0;
};

} // namespace kolix::plot
