#include "controller/fixed_number.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kolix::measurement {

namespace {

constexpr int kMaxFastDecimals = 10;
// Keeps value * 10^decimals below 2^63 for every fast case.
constexpr double kMaxFastMagnitude = 1e8;
// Eight digits, the point included, take one 64-bit block.
constexpr int kMaxBlockDecimals = 7;
constexpr quint64 kEightDigits = 100000000ULL;
constexpr quint64 kSixteenDigits = kEightDigits * kEightDigits;
constexpr quint64 kAsciiZeros = 0x3030303030303030ULL;
// Below this a double holds every integer and every half.
constexpr double kExactHalves = 0x1p52;

constexpr quint64 kPow10[] = {1ULL,         10ULL,         100ULL,        1000ULL,
                              10000ULL,     100000ULL,     1000000ULL,    10000000ULL,
                              100000000ULL, 1000000000ULL, 10000000000ULL};
constexpr double kPow10Double[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};

struct Rounded
{
    quint64 scaled = 0;
    bool sure = false;
};

// round(|value| * 10^decimals), halves away from zero, from the double product: below 2^52 a
// double holds every half, so rounding the product to a double never carries it across one,
// and the product alone settles every case but one that lands on a half itself.
Rounded roundedProduct(double magnitude, int decimals)
{
    const double scaled = magnitude * kPow10Double[decimals];
    if (!(scaled < kExactHalves))
        return {};
    const auto whole = qint64(scaled);
    const double fraction = scaled - double(whole);
    return {quint64(whole) + (fraction > 0.5 ? 1 : 0), fraction != 0.5};
}

// The same on the exact binary value, for the few the product leaves unsure.
quint64 exactScaled(double value, int decimals)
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
    // |value| = mantissa * 2^exponent, and below kMaxFastMagnitude the shift is at least 26.
    const unsigned __int128 n = static_cast<unsigned __int128>(mantissa) * kPow10[decimals];
    const int shift = -exponent;
    if (shift > 120)
        return 0; // far below half a unit of the last decimal
    // Counted in halves of the last decimal: the lowest bit says whether the rest reaches one.
    const auto halves = quint64(n >> (shift - 1));
    return (halves >> 1) + (halves & 1);
}

// The four decimal digits of 0 to 9999 as values, one a byte, the first in the lowest byte.
constexpr auto kFourDigits = [] {
    struct Table
    {
        quint32 digits[10000];
    } table{};
    for (quint32 n = 0; n < 10000; ++n)
        table.digits[n] = n / 1000 | (n / 100 % 10) << 8 | (n / 10 % 10) << 16 | (n % 10) << 24;
    return table;
}();

// The eight decimal digits of n < 10^8 likewise: one division and two look-ups, where digit
// by digit would take eight divisions in a row.
quint64 eightDigits(quint32 n)
{
    return quint64(kFourDigits.digits[n / 10000]) | quint64(kFourDigits.digits[n % 10000]) << 32;
}

// Digits in a block of eight without the zeros in front, and at least the last one.
int significantDigits(quint64 digits)
{
    return 8 - int(unsigned(__builtin_ctzll(digits | 1ULL << 56)) / 8);
}

using SixteenDigits = unsigned __int128;
using Signs = FixedNumberFormatter::Signs;

char* writeSign(char* p, double value, const Signs& signs)
{
    if (!(value < 0))
        return p;
    std::memcpy(p, signs.minus, Signs::kRoom);
    return p + signs.minusSize;
}

// The digits' text (the first digit in the lowest byte, with leading zeros) after the sign:
// the integer digits, at least one, then the point and the decimals. Every part is written as
// a whole block, the next part over its surplus, so no part takes a loop or a call.
template <typename Block>
char* writeDigits(char* p, Block text, int significant, int decimals, const Signs& signs)
{
    constexpr int kBlockDigits = int(sizeof(Block));
    // At least one digit before the point.
    const int shown = std::max(significant, decimals + 1);
    const Block integer = text >> (8 * (kBlockDigits - shown));
    std::memcpy(p, &integer, sizeof integer);
    p += shown - decimals;
    if (decimals > 0) {
        std::memcpy(p, signs.point, Signs::kRoom);
        p += signs.pointSize;
        const Block fraction = text >> (8 * (kBlockDigits - decimals));
        std::memcpy(p, &fraction, sizeof fraction);
        p += decimals;
    }
    return p;
}

// The text as UTF-8 into a fixed slot; false when it does not fit.
bool takeBytes(const QString& text, char* slot, int& size, int room)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > room)
        return false;
    std::memcpy(slot, bytes.constData(), size_t(bytes.size()));
    size = int(bytes.size());
    return true;
}

} // namespace

FixedNumberFormatter::FixedNumberFormatter(const QLocale& locale) : m_locale(locale)
{
    m_fast = locale.zeroDigit() == QLatin1String("0") &&
             takeBytes(locale.decimalPoint(), m_signs.point, m_signs.pointSize, Signs::kRoom) &&
             takeBytes(locale.negativeSign(), m_signs.minus, m_signs.minusSize, Signs::kRoom);
}

char* FixedNumberFormatter::writeFast(char* out, double value, int decimals) const
{
    // The negated comparison also sends NaN to Qt's path.
    if (!m_fast || decimals < 0 || decimals > kMaxFastDecimals ||
        !(std::fabs(value) < kMaxFastMagnitude))
        return nullptr;
    const Rounded product = roundedProduct(std::fabs(value), decimals);
    const quint64 scaled = product.sure ? product.scaled : exactScaled(value, decimals);
    if (scaled >= kSixteenDigits)
        return nullptr;
    char* p = writeSign(out, value, m_signs);
    if (scaled < kEightDigits && decimals <= kMaxBlockDecimals) {
        const quint64 digits = eightDigits(quint32(scaled));
        return writeDigits(p, digits + kAsciiZeros, significantDigits(digits), decimals, m_signs);
    }
    const quint64 first = eightDigits(quint32(scaled / kEightDigits));
    const quint64 second = eightDigits(quint32(scaled % kEightDigits));
    const int significant = first != 0 ? 8 + significantDigits(first) : significantDigits(second);
    return writeDigits(
        p, SixteenDigits(second + kAsciiZeros) << 64 | SixteenDigits(first + kAsciiZeros),
        significant, decimals, m_signs);
}

char* FixedNumberFormatter::writeFields(char* out, std::span<const NumberField> fields) const
{
    if (!m_fast || fields.size() > size_t(kMaxFields))
        return nullptr;
    const size_t count = fields.size();
    // First every number's digits, none waiting for another; those that do not fit one block
    // (or are unsure, NaN, or beyond the range) go the whole way below.
    quint64 digits[kMaxFields];
    bool inBlock[kMaxFields];
    for (size_t i = 0; i < count; ++i) {
        const double magnitude = std::fabs(fields[i].value);
        const int decimals = fields[i].decimals;
        const bool inRange =
            unsigned(decimals) <= kMaxBlockDecimals && magnitude < kMaxFastMagnitude;
        const Rounded product = roundedProduct(inRange ? magnitude : 0.0, inRange ? decimals : 0);
        inBlock[i] = inRange && product.sure && product.scaled < kEightDigits;
        digits[i] = eightDigits(quint32(inBlock[i] ? product.scaled : 0));
    }
    // A copy the compiler may keep at hand: writes through a char pointer could reach a member.
    const Signs signs = m_signs;
    char* p = out;
    for (size_t i = 0; i < count; ++i) {
        *p++ = ';';
        const NumberField& field = fields[i];
        if (!field.present)
            continue;
        if (!inBlock[i]) {
            p = writeFast(p, field.value, field.decimals);
            if (!p)
                return nullptr;
            continue;
        }
        p = writeDigits(writeSign(p, field.value, signs), digits[i] + kAsciiZeros,
                        significantDigits(digits[i]), field.decimals, signs);
    }
    return p;
}

void FixedNumberFormatter::append(QByteArray& out, double value, int decimals) const
{
    const qsizetype used = out.size();
    out.resize(used + kFastRoom);
    if (char* end = writeFast(out.data() + used, value, decimals)) {
        out.resize(end - out.constData());
        return;
    }
    out.resize(used);
    out += m_locale.toString(value, 'f', decimals).toUtf8();
}

} // namespace kolix::measurement
