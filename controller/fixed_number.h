#pragma once

#include <QLocale>
#include <QString>

namespace kolix::measurement {

// Appends QLocale::toString(value, 'f', decimals) without the locale machinery on every
// call: the same text (rounding half away from zero on the exact binary value, a sign only
// for values below zero), built from the locale's decimal point and minus sign taken once.
// Locales with other digits, and values outside the common range, take Qt's own path.
class FixedNumberFormatter
{
public:
    explicit FixedNumberFormatter(const QLocale& locale);

    void append(QString& out, double value, int decimals) const;

    const QLocale& locale() const { return m_locale; }

private:
    QLocale m_locale;
    QString m_point;
    QString m_minus;
    bool m_asciiDigits = false;
};

} // namespace kolix::measurement
