#include "local_time_key.h"

#include <QDateTime>

#include <algorithm>
#include <cstdlib>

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

// Times long before any recording are left to QDateTime: a zone given by a rule alone (a TZ
// of the POSIX form) never finishes looking for its next transition near the year 1.
constexpr int kFirstZoneYear = 1900;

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
    if (f.year < kFirstZoneYear || f.month < 1 || f.month > 12 || f.day < 1 ||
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

// No zone is ahead of or behind UTC by more than this.
constexpr qint64 kMaxOffsetMs = 14 * kMsPerHour;

QDateTime utcAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

// Every reading of a local time of the hour lies within the offset bounds around it; with
// at most one transition there, two offsets and the instant of the change say it all.
LocalTimeKeyDecoder::HourRule LocalTimeKeyDecoder::ruleOfHour(qint64 hourStartWallMs) const
{
    HourRule rule;
    if (!zone.isValid())
        return rule;
    const qint64 from = hourStartWallMs - kMaxOffsetMs;
    const qint64 to = hourStartWallMs + kMsPerHour + kMaxOffsetMs;
    const QTimeZone::OffsetData next =
        zone.hasTransitions() ? zone.nextTransition(utcAt(from - 1)) : QTimeZone::OffsetData{};
    if (!next.atUtc.isValid() || next.atUtc.toMSecsSinceEpoch() >= to) {
        rule.kind = HourRule::Kind::Uniform;
        rule.offsetMs = qint64(zone.offsetFromUtc(utcAt(from))) * 1000;
        return rule;
    }
    const QTimeZone::OffsetData after = zone.nextTransition(next.atUtc);
    if (after.atUtc.isValid() && after.atUtc.toMSecsSinceEpoch() < to)
        return rule; // two changes within a day: rare enough for QDateTime
    rule.kind = HourRule::Kind::Transition;
    rule.transitionUtcMs = next.atUtc.toMSecsSinceEpoch();
    rule.offsetMs = qint64(zone.offsetFromUtc(utcAt(rule.transitionUtcMs - 1))) * 1000;
    rule.laterOffsetMs = qint64(next.offsetFromUtc) * 1000;
    return rule;
}

// The instant of a local time, or none where the local time does not exist (the hour the
// clocks skip) or the zone is not known well enough.
std::optional<qint64> LocalTimeKeyDecoder::resolve(qint64 wallMs) const
{
    switch (cachedRule.kind) {
    case HourRule::Kind::Uniform:
        return wallMs - cachedRule.offsetMs;
    case HourRule::Kind::Unknown:
        return std::nullopt;
    case HourRule::Kind::Transition:
        break;
    }
    const qint64 beforeReading = wallMs - cachedRule.offsetMs;
    const qint64 afterReading = wallMs - cachedRule.laterOffsetMs;
    const bool beforeHolds = beforeReading < cachedRule.transitionUtcMs;
    const bool afterHolds = afterReading >= cachedRule.transitionUtcMs;
    if (beforeHolds && afterHolds) {
        const qint64 earlier = std::min(beforeReading, afterReading);
        const qint64 later = std::max(beforeReading, afterReading);
        if (previousKeyMs && std::abs(later - *previousKeyMs) < std::abs(earlier - *previousKeyMs))
            return later;
        return earlier;
    }
    if (beforeHolds)
        return beforeReading;
    if (afterHolds)
        return afterReading;
    return std::nullopt;
}

std::optional<double> LocalTimeKeyDecoder::secondsSinceEpoch(QByteArrayView text)
{
    const auto remembered = [this](std::optional<double> key) {
        if (key)
            previousKeyMs = qint64(*key * 1000.0);
        return key;
    };
    const std::optional<LocalFields> f = parseFixedForm(text);
    if (!f)
        return remembered(viaQDateTime(text));
    const qint64 wallMs = daysFromCivil(f->year, f->month, f->day) * kMsPerDay +
                          f->hour * kMsPerHour + f->minute * 60'000 + f->second * 1000 + f->ms;
    const qint64 hour = wallMs / kMsPerHour - (wallMs % kMsPerHour < 0 ? 1 : 0);
    if (hour != cachedHour) {
        cachedHour = hour;
        cachedRule = ruleOfHour(hour * kMsPerHour);
    }
    const std::optional<qint64> utcMs = resolve(wallMs);
    if (!utcMs)
        return remembered(viaQDateTime(text));
    previousKeyMs = *utcMs;
    return double(*utcMs) / 1000.0;
}

} // namespace kolix::plot
