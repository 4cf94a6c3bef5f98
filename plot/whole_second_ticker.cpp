/*
 * An axis ticker for date-time keys. It rounds steps under a minute up to whole seconds and writes
 * mm:ss labels in UTC directly instead of through QDateTime. Any other format, zone, digit set or
 * key range uses the library's labels.
 */
#include "plot/whole_second_ticker.h"

#include <algorithm>
#include <cmath>

namespace kolix::plot {

double WholeSecondTicker::getTickStep(const QCPRange& range)
{
    constexpr double kMinute = 60.0;
    const double step = QCPAxisTickerDateTime::getTickStep(range);
    // Example: a library step of 0.5 s becomes 1 s and 2.5 s becomes 3 s, while a step of a minute
    // or more is kept.
    return step < kMinute ? std::max(1.0, std::ceil(step)) : step;
}

QString WholeSecondTicker::getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                                        int precision)
{
    // The library takes the key's whole milliseconds; keys before 1970, past year 9999 or in
    // another numbering system take its own way.
    constexpr double kLastKey = 253402300799.0;
    if (dateTimeSpec() != Qt::UTC || dateTimeFormat() != QLatin1String("mm:ss") ||
        !(tick >= 0.0 && tick <= kLastKey) || locale.zeroDigit() != QLatin1String("0"))
        return QCPAxisTickerDateTime::getTickLabel(tick, locale, formatChar, precision);
    // Truncating to whole milliseconds and then dividing gives the whole second. Minutes wrap at
    // the hour, so 3725 s shows as 02:05.
    const qint64 seconds = qint64(tick * 1000.0) / 1000;
    const int minute = int(seconds / 60 % 60);
    const int second = int(seconds % 60);
    const QChar text[] = {QChar(u'0' + minute / 10), QChar(u'0' + minute % 10), QChar(u':'),
                          QChar(u'0' + second / 10), QChar(u'0' + second % 10)};
    return QString(text, 5);
}

} // namespace kolix::plot
