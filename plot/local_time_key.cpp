#include "local_time_key.h"

#include <QDateTime>

namespace kolix::plot {
namespace {

constexpr qint64 kMsPerHour = 3'600'000;
constexpr qint64 kMsPerDay = 24 * kMsPerHour;

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's days_from_civil).
qint64 daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = int(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool digitsAt(QByteArrayView t, int pos, int count, int& value)
{
    value = 0;
    for (int i = pos; i < pos + count; ++i) {
        const char c = t[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

struct LocalFields
{
    int year, month, day, hour, minute, second, ms;
};

// Only the fixed form the recorder writes; everything else is left to QDateTime.
std::optional<LocalFields> parseFixedForm(QByteArrayView t)
{
    if (t.size() != 23 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
        t[16] != ':' || t[19] != '.')
        return std::nullopt;
    LocalFields f{};
    if (!digitsAt(t, 0, 4, f.year) || !digitsAt(t, 5, 2, f.month) || !digitsAt(t, 8, 2, f.day) ||
        !digitsAt(t, 11, 2, f.hour) || !digitsAt(t, 14, 2, f.minute) ||
        !digitsAt(t, 17, 2, f.second) || !digitsAt(t, 20, 3, f.ms))
        return std::nullopt;
    // Hour 24 and the like are left to QDateTime's own rules.
    if (f.month < 1 || f.month > 12 || f.day < 1 ||
        f.day > QDate(f.year, f.month, 1).daysInMonth() || f.hour > 23 || f.minute > 59 ||
        f.second > 59)
        return std::nullopt;
    return f;
}

std::optional<double> viaQDateTime(QByteArrayView text)
{
    const QDateTime dt = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    return double(dt.toMSecsSinceEpoch()) / 1000.0;
}

// The offset that holds for the whole local hour, or none when it changes inside it
// (or the hour falls into a gap).
std::optional<qint64> uniformOffsetOfHour(const LocalFields& f)
{
    const QDate date(f.year, f.month, f.day);
    const QDateTime first(date, QTime(f.hour, 0, 0, 0), Qt::LocalTime);
    const QDateTime last(date, QTime(f.hour, 59, 59, 999), Qt::LocalTime);
    if (!first.isValid() || !last.isValid() || first.offsetFromUtc() != last.offsetFromUtc())
        return std::nullopt;
    const qint64 wallStart =
        daysFromCivil(f.year, f.month, f.day) * kMsPerDay + f.hour * kMsPerHour;
    const qint64 offsetMs = wallStart - first.toMSecsSinceEpoch();
    if (wallStart + 3'599'999 - last.toMSecsSinceEpoch() != offsetMs)
        return std::nullopt;
    return offsetMs;
}

} // namespace

std::optional<double> LocalTimeKeyDecoder::secondsSinceEpoch(QByteArrayView text)
{
    const std::optional<LocalFields> f = parseFixedForm(text);
    if (!f)
        return viaQDateTime(text);
    const qint64 wallMs = daysFromCivil(f->year, f->month, f->day) * kMsPerDay +
                          f->hour * kMsPerHour + f->minute * 60'000 + f->second * 1000 + f->ms;
    const qint64 hour = wallMs / kMsPerHour - (wallMs % kMsPerHour < 0 ? 1 : 0);
    if (hour != cachedHour) {
        cachedHour = hour;
        cachedOffsetMs = uniformOffsetOfHour(*f);
    }
    if (!cachedOffsetMs)
        return viaQDateTime(text);
    return double(wallMs - *cachedOffsetMs) / 1000.0;
}

} // namespace kolix::plot
