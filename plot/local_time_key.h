#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <limits>
#include <optional>

namespace kolix::plot {

// Turns the local ISO date-times of a recording ("2026-12-05T17:30:00.125") into seconds
// since the epoch, with the same result as QDateTime::fromString(text, Qt::ISODateWithMs).
// Parsing that exact form directly and asking the time zone only once per local hour is
// what makes loading a large recording fast; any other form goes through QDateTime.
class LocalTimeKeyDecoder
{
public:
    std::optional<double> secondsSinceEpoch(QByteArrayView text);

private:
    // Offset of the local hour last looked up, or none when that hour holds a zone
    // transition (its rows then go through QDateTime one by one).
    qint64 cachedHour = std::numeric_limits<qint64>::min();
    std::optional<qint64> cachedOffsetMs;
};

} // namespace kolix::plot
