#pragma once

#include <QByteArray>
#include <QLocale>

#include <span>

namespace kolix::measurement {

// One number of a row: written with `decimals` decimals, or left out (an empty field).
struct NumberField
{
    double value = 0.0;
    int decimals = 0;
    bool present = false;
};

// Writes QLocale::toString(value, 'f', decimals) as UTF-8 without the locale machinery on every
// call: the same text (rounding half away from zero on the exact binary value, a sign only for
// values below zero), built from the locale's decimal point and minus sign taken once as bytes.
// Locales with other digits, and values outside the common range, take Qt's own path.
class FixedNumberFormatter
{
public:
    // The room writeFast() needs at `out`. It writes in whole blocks and keeps fewer bytes.
    static constexpr int kFastRoom = 64;
    static constexpr int kMaxFields = 8;

    explicit FixedNumberFormatter(const QLocale& locale);

    // Writes the number at `out`, which has kFastRoom bytes of room, and returns its end; or
    // keeps nothing and returns nullptr when the number takes Qt's path.
    char* writeFast(char* out, double value, int decimals) const;

    // Writes the fields, each after a ";", at `out`, which has kFastRoom + 1 bytes of room for
    // each, and returns the end; or nullptr when one of them takes Qt's path, or there are more
    // than kMaxFields. The numbers of a row are converted side by side before any is written,
    // so that the processor overlaps their work.
    char* writeFields(char* out, std::span<const NumberField> fields) const;

    // Any number: writeFast() where it can, else Qt's own text.
    void append(QByteArray& out, double value, int decimals) const;

    const QLocale& locale() const { return m_locale; }

    // The locale's decimal point and minus sign as UTF-8, each in a block of its own.
    struct Signs
    {
        static constexpr int kRoom = 16;
        char point[kRoom] = {};
        char minus[kRoom] = {};
        int pointSize = 0;
        int minusSize = 0;
    };

private:
    QLocale m_locale;
    Signs m_signs;
    bool m_fast = false;
};

} // namespace kolix::measurement
