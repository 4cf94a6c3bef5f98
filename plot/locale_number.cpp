#include "locale_number.h"

#include <QString>

#include <array>
#include <cmath>

namespace kolix::plot {
namespace {

// Up to 15 significant digits fit a double exactly, as does 10^k for k <= 22, so one
// division gives the correctly rounded value, which is also what the locale returns.
constexpr int kMaxExactDigits = 15;

constexpr std::array<double, 16> kPowersOfTen{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

QLocale withoutGroups(QLocale locale)
{
    locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

LocaleNumberParser::LocaleNumberParser(const QLocale& l)
    : locale(withoutGroups(l)), cLocale(withoutGroups(QLocale::c()))
{
}

std::optional<double> LocaleNumberParser::parse(QByteArrayView t) const
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    const bool negative = n > 0 && t[0] == '-';
    if (negative)
        ++i;
    const qsizetype intStart = i;
    qint64 mantissa = 0;
    int digits = 0;
    while (i < n && t[i] >= '0' && t[i] <= '9') {
        if (++digits <= kMaxExactDigits)
            mantissa = mantissa * 10 + (t[i] - '0');
        ++i;
    }
    const qsizetype intDigits = i - intStart;
    int fractionDigits = 0;
    if (i < n && (t[i] == '.' || t[i] == ',')) {
        ++i;
        while (i < n && t[i] >= '0' && t[i] <= '9') {
            if (++digits <= kMaxExactDigits)
                mantissa = mantissa * 10 + (t[i] - '0');
            ++fractionDigits;
            ++i;
        }
        if (fractionDigits == 0)
            i = -1;
    }
    const bool plain = i == n && intDigits > 0 && digits <= kMaxExactDigits;
    if (plain) {
        const double magnitude = double(mantissa) / kPowersOfTen[size_t(fractionDigits)];
        return negative ? -magnitude : magnitude;
    }
    return parseGeneral(t);
}

// Exponents, white space, the locale's own digits and signs: the locale's rules first, then
// the other decimal sign.
std::optional<double> LocaleNumberParser::parseGeneral(QByteArrayView t) const
{
    QString text = QString::fromUtf8(t);
    // Direction marks around a minus sign (Arabic locales write one) are not read back by the
    // locale's own parser.
    text.remove(QChar(0x061C));
    text.remove(QChar(0x200E));
    text.remove(QChar(0x200F));
    bool ok = false;
    double value = locale.toDouble(text, &ok);
    if (!ok) {
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        text.replace(QChar(0x2212), QLatin1Char('-')); // the minus sign some locales write
        value = cLocale.toDouble(text, &ok);
    }
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace kolix::plot
