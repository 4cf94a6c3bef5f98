#pragma once

#include <QByteArrayView>
#include <QTimeZone>
#include <QtGlobal>
#include <limits>
#include <optional>

namespace kolix::plot {

// Turns the local ISO date-times of a recording ("2026-12-05T17:30:00.125") into seconds
// since the epoch, with the same result as QDateTime::fromString(text, Qt::ISODateWithMs).
// Parsing that exact form directly and asking the time zone only once per local hour is
// what makes loading a large recording fast; any other form goes through QDateTime.
//
// The times carry no offset, so where the clocks go back an hour of local times happens twice.
// Rows come in the order they were recorded: a time of the repeated hour is read as its first
// occurrence until the times step back, and as its later occurrence from then on (of the two,
// the one nearer the row before it).
class LocalTimeKeyDecoder
{
public:
    std::optional<double> secondsSinceEpoch(QByteArrayView text);

private:
    // What the zone does around one local hour.
    struct HourRule
    {
        enum class Kind
        {
            Uniform,    // one offset for the whole hour
            Transition, // one change of offset near it
            Unknown,    // left to QDateTime row by row
        };
        Kind kind = Kind::Unknown;
        qint64 offsetMs = 0;      // before the transition, or the only one
        qint64 laterOffsetMs = 0; // after the transition
        qint64 transitionUtcMs = 0;
    };
    HourRule ruleOfHour(qint64 hourStartWallMs) const;
    std::optional<qint64> resolve(qint64 wallMs) const;

    QTimeZone zone = QTimeZone::systemTimeZone();
    qint64 cachedHour = std::numeric_limits<qint64>::min();
    HourRule cachedRule;
    // The key of the row before, to tell the two passes through a repeated hour apart.
    std::optional<qint64> previousKeyMs;
};

} // namespace kolix::plot
