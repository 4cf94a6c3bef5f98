#include "controller/fixed_number.h"

#include <cmath>
#include <cstring>

namespace kolix::measurement {

namespace {

constexpr int kMaxFastDecimals = 10;
// Keeps value * 10^decimals below 2^63 for every fast case.
constexpr double kMaxFastMagnitude = 1e8;

constexpr quint64 kPow10[] = {1ULL,         10ULL,         100ULL,        1000ULL,
                              10000ULL,     100000ULL,     1000000ULL,    10000000ULL,
                              100000000ULL, 1000000000ULL, 10000000000ULL};

// round(|value| * 10^decimals), halves away from zero, computed on the exact binary value.
quint64 scaledMagnitude(double value, int decimals)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int((bits >> 52) & 0x7FF);
    quint64 mantissa = bits & ((1ULL << 52) - 1);
    int exponent;
    if (biased == 0) {
        exponent = -1074; // subnormal
    } else {
        mantissa |= 1ULL << 52;
        exponent = biased - 1075;
    }
    // |value| = mantissa * 2^exponent; below kMaxFastMagnitude the exponent is negative.
    const unsigned __int128 n = static_cast<unsigned __int128>(mantissa) * kPow10[decimals];
    const int shift = -exponent;
    if (shift <= 0)
        return quint64(n << -shift);
    if (shift > 120)
        return 0; // far below half a unit of the last decimal
    const unsigned __int128 q = n >> shift;
    const unsigned __int128 rest = n - (q << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    return quint64(q) + (rest >= half ? 1 : 0);
}

void appendDigits(QString& out, quint64 v, int minDigits)
{
    char buf[24];
    int i = sizeof buf;
    do {
        buf[--i] = char('0' + v % 10);
        v /= 10;
        --minDigits;
    } while (v != 0 || minDigits > 0);
    out += QLatin1String(buf + i, qsizetype(sizeof buf) - i);
}

} // namespace

FixedNumberFormatter::FixedNumberFormatter(const QLocale& locale)
    : m_locale(locale), m_point(locale.decimalPoint()), m_minus(locale.negativeSign()),
      m_asciiDigits(locale.zeroDigit() == QLatin1String("0"))
{
}

void FixedNumberFormatter::append(QString& out, double value, int decimals) const
{
    if (!m_asciiDigits || decimals < 0 || decimals > kMaxFastDecimals || !std::isfinite(value) ||
        std::fabs(value) >= kMaxFastMagnitude) {
        out += m_locale.toString(value, 'f', decimals);
        return;
    }
    const quint64 scaled = scaledMagnitude(value, decimals);
    if (value < 0)
        out += m_minus;
    appendDigits(out, scaled / kPow10[decimals], 1);
    if (decimals > 0) {
        out += m_point;
        appendDigits(out, scaled % kPow10[decimals], decimals);
    }
}

} // namespace kolix::measurement
