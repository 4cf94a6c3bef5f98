#include "locale_number.h"

#include <array>
#include <optional>

namespace kolix::plot {
namespace {

char singleAscii(const QString& s)
{
    return s.size() == 1 && s.at(0).unicode() < 0x80 ? char(s.at(0).unicode()) : 0;
}

// Up to 15 significant digits fit a double exactly, as does 10^k for k <= 22, so one
// division gives the correctly rounded value, which is also what the locale returns.
constexpr int kMaxExactDigits = 15;

constexpr std::array<double, 16> kPowersOfTen{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

} // namespace

LocaleNumberParser::LocaleNumberParser(const QLocale& l)
    : locale(l), decimalPoint(singleAscii(l.decimalPoint())),
      minusSign(singleAscii(l.negativeSign()))
{
}

double LocaleNumberParser::parse(QByteArrayView t) const
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    const bool negative = n > 0 && minusSign != 0 && t[0] == minusSign;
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
    if (i < n && decimalPoint != 0 && t[i] == decimalPoint) {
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
    // Leading zeros, exponents, group separators and the rest keep the locale's own rules.
    const bool plain = i == n && intDigits > 0 && digits <= kMaxExactDigits &&
                       !(intDigits > 1 && t[intStart] == '0');
    if (plain) {
        const double magnitude = double(mantissa) / kPowersOfTen[fractionDigits];
        return negative ? -magnitude : magnitude;
    }
    return locale.toDouble(QString::fromUtf8(t));
}

} // namespace kolix::plot
