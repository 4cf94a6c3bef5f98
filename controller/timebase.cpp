#include "controller/timebase.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kolix::measurement {

namespace {
// Device clock restarts show up as a jump of about an hour or more.
constexpr quint32 kDeviceResetJumpMs = 3599999;
// A jump above this many periods is held back one record to see whether it was real.
constexpr double kGapPeriods = 10.0;
// Sums of fractional steps land a hair below the whole millisecond they add up to.
constexpr double kWholeMsTolerance = 1e-6;

qint64 localNowMs()
{
    return QDateTime::currentDateTime().toMSecsSinceEpoch();
}
} // namespace

Timebase::Timebase() : m_clock(localNowMs) {}

Timebase::Timebase(WallClock clock) : m_clock(std::move(clock)) {}

void Timebase::rearm()
{
    m_started = false;
    m_gapPending = false;
    m_carryMs = 0.0;
}

double Timebase::advance(quint32 deviceTimeMs, quint16 frequency)
{
    m_lastEvent = Event::None;
    if (!m_started) {
        m_started = true;
        m_anchorMs = m_clock();
        m_elapsedMs = 0.0;
        m_lastDeviceTime = deviceTimeMs;
        return 0.0;
    }

    const double e = frequency > 0 ? 1000.0 / frequency : 1000.0;
    const quint32 dtsInt = deviceTimeMs - m_lastDeviceTime; // wraps when the clock goes back
    const double dts = double(dtsInt);
    double stepMs;
    if (m_gapPending) {
        m_gapPending = false;
        m_lastDeviceTime = deviceTimeMs;
        stepMs = stepAfterPendingGap(dts, dtsInt, e);
    } else if (dts <= kGapPeriods * e) {
        m_lastDeviceTime = deviceTimeMs;
        const double x = m_carryMs + (dts - e);
        const double correction = std::clamp(x, -0.1 * e, 0.1 * e);
        m_carryMs = x - correction;
        stepMs = e + correction;
    } else {
        // Keep the last device time: the next record measures from before the jump.
        m_gapPending = true;
        m_pendingGapMs = dts;
        stepMs = e;
    }
    m_elapsedMs += stepMs;
    return stepMs / 1000.0;
}

qint64 Timebase::timeMs() const
{
    return m_anchorMs + qint64(std::floor(m_elapsedMs + kWholeMsTolerance));
}

double Timebase::stepAfterPendingGap(double dts, quint32 dtsInt, double e)
{
    const double d = dts - 2.0 * e;
    if (std::fabs(d) > 2.0 * e && dtsInt > kDeviceResetJumpMs) {
        m_carryMs = 0.0;
        m_lastEvent = Event::DeviceReset;
        qWarning().noquote() << deviceResetLogLine(m_pendingGapMs);
        return e;
    }
    if (std::fabs(d) > 2.0 * e) {
        ++m_gapEvents;
        m_lastEvent = Event::Gap;
        qWarning().noquote() << gapLogLine(d, m_pendingGapMs, m_gapEvents);
        return dts - e;
    }
    // A single bad time stamp: the two records together advance by the real distance.
    return std::max(dts - e, 0.0);
}

QString Timebase::gapLogLine(double gapMs, double pendingGapMs, quint32 eventCount)
{
    return QStringLiteral("12e TS_GAP: gercek zaman boslugu uygulandi ms=%1 dts1=%2 toplam_olay=%3")
        .arg(gapMs, 0, 'g', 12)
        .arg(pendingGapMs, 0, 'g', 12)
        .arg(eventCount);
}

QString Timebase::deviceResetLogLine(double pendingGapMs)
{
    return QStringLiteral(
               "12e DEVICE_TS_RESET: ts sicramasi (dts1=%1), yeniden capalandi, kayda devam")
        .arg(pendingGapMs, 0, 'g', 12);
}

} // namespace kolix::measurement
