#include "controller/timebase.h"

#include "protocol/device_command.h"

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

// The period of one of the device's rates (each divides a second).
bool isDevicePeriod(quint32 ms)
{
    return std::ranges::any_of(protocol::kRateTable,
                               [ms](std::uint16_t hz) { return quint64(ms) * hz == 1000; });
}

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
    m_heldAfterSilence = false;
    m_released = false;
    m_resumePending = false;
    m_carryMs = 0.0;
    m_previousDts = 0;
    m_devicePeriodMs = 0;
    m_periodChanged = false;
}

void Timebase::resumedAfterSilence(qint64 arrivalMs, int recordsInRead)
{
    m_resumePending = true;
    m_resumeArrivalMs = arrivalMs;
    m_resumeRecords = std::max(recordsInRead, 1);
}

double Timebase::advance(quint32 deviceTimeMs, quint16 frequency)
{
    m_lastEvent = Event::None;
    m_released = false;
    if (!m_started) {
        m_started = true;
        m_resumePending = false;
        m_anchorMs = m_clock();
        m_elapsedMs = 0.0;
        m_lastDeviceTime = deviceTimeMs;
        m_previousDeviceTime = deviceTimeMs;
        return 0.0;
    }

    const double e = periodMs(deviceTimeMs, frequency);
    const quint32 dtsInt = deviceTimeMs - m_lastDeviceTime; // wraps when the clock goes back
    const double dts = double(dtsInt);
    double stepMs;
    if (m_gapPending) {
        m_gapPending = false;
        m_lastDeviceTime = deviceTimeMs;
        stepMs = stepAfterPendingGap(dts, dtsInt, deviceTimeMs, e);
    } else if (dts <= kGapPeriods * e) {
        m_lastDeviceTime = deviceTimeMs;
        const double x = m_carryMs + (dts - e);
        // Drift gathered against a period the device did not run at is caught up at once,
        // as far as that does not step back; the rest goes the usual way.
        const double correction =
            m_periodChanged ? std::max(x, -e) : std::clamp(x, -0.1 * e, 0.1 * e);
        m_carryMs = x - correction;
        stepMs = e + correction;
    } else {
        // Held: the next record tells a real gap from a bad stamp. The last device time stays,
        // so that the next record measures from before the jump.
        m_gapPending = true;
        m_pendingGapMs = dts;
        m_heldDeviceTime = deviceTimeMs;
        // Most likely a restarted device clock (confirmed or not by the next record): the
        // device was away for a time its clock cannot tell, so the wall clock does.
        stepMs = dtsInt > kDeviceResetJumpMs ? reanchorStepMs(e) : e;
        m_heldStepMs = stepMs;
    }

    if (m_resumePending) {
        m_resumePending = false;
        const double target = resumeTargetMs(e);
        m_heldAfterSilence = m_gapPending;
        if (m_gapPending)
            m_heldWallTargetMs = target; // weighed once the held record's stamp is settled
        else
            stepMs += behindWallClock(target, m_elapsedMs + stepMs);
    }
    m_elapsedMs += stepMs;
    return stepMs / 1000.0;
}

// Two equal steps of the device clock at one of the device's own periods say what rate it
// really runs at, whatever rate was asked for (a device that restarted comes back at its
// power-up rate until it is told otherwise).
double Timebase::periodMs(quint32 deviceTimeMs, quint16 frequency)
{
    const quint32 dts = deviceTimeMs - m_previousDeviceTime;
    m_previousDeviceTime = deviceTimeMs;
    const double nominal = frequency > 0 ? 1000.0 / frequency : 1000.0;
    const double current = m_devicePeriodMs > 0 ? double(m_devicePeriodMs) : nominal;
    // Slower steps need a second one to tell a slower device from a lost record; a faster
    // step can only mean a faster device, and waiting would stamp it ahead of time.
    if (isDevicePeriod(dts) && (dts == m_previousDts || double(dts) < current)) {
        const quint32 period = double(dts) == nominal ? 0 : dts;
        m_periodChanged = period != m_devicePeriodMs;
        m_devicePeriodMs = period;
    } else {
        m_periodChanged = false;
    }
    m_previousDts = dts;
    return m_devicePeriodMs > 0 ? double(m_devicePeriodMs) : nominal;
}

// The later of the wall clock and one period after the previous stamp: never backwards. The
// arrival after a silence is the better wall clock: the record may wait to be processed.
double Timebase::reanchorStepMs(double e)
{
    m_carryMs = 0.0;
    const double wallMs = m_resumePending ? resumeTargetMs(e) : double(m_clock() - m_anchorMs);
    return std::max(wallMs - m_elapsedMs, e);
}

// When the first record after a silence was sampled, on the elapsed scale: its read arrived at
// the reported time, the records after it in that read one period apart.
double Timebase::resumeTargetMs(double e) const
{
    return double(m_resumeArrivalMs - m_anchorMs) - double(m_resumeRecords - 1) * e;
}

// How far a stamp must move forward to reach the wall clock, when it lags by more than the
// tolerance; never backwards.
double Timebase::behindWallClock(double targetMs, double stampMs)
{
    const double behind = targetMs - stampMs;
    if (behind <= kWallToleranceMs)
        return 0.0;
    m_carryMs = 0.0;
    qWarning().noquote() << wallClockLogLine(behind);
    return behind;
}

qint64 Timebase::toWholeMs(double elapsedMs) const
{
    return m_anchorMs + qint64(std::floor(elapsedMs + kWholeMsTolerance));
}

// Settles the held record and returns this record's step from it.
double Timebase::stepAfterPendingGap(double dts, quint32 dtsInt, quint32 deviceTimeMs, double e)
{
    const double d = dts - 2.0 * e;
    double correction = 0.0;
    double stepMs;
    if (std::fabs(d) > 2.0 * e && dtsInt > kDeviceResetJumpMs) {
        // Re-anchored with the record before; this one confirms the restart.
        m_carryMs = 0.0;
        m_lastEvent = Event::DeviceReset;
        qWarning().noquote() << deviceResetLogLine(m_pendingGapMs);
        stepMs = e;
    } else if (std::fabs(d) > 2.0 * e) {
        ++m_gapEvents;
        m_lastEvent = Event::Gap;
        qWarning().noquote() << gapLogLine(d, m_pendingGapMs, m_gapEvents);
        // A real gap: the held record was sampled on its far side, and this one follows it by
        // the device's own step.
        const double fromHeld = std::max(double(qint32(deviceTimeMs - m_heldDeviceTime)), 0.0);
        const double advanceMs = std::max(dts - m_heldStepMs, fromHeld);
        stepMs = std::min(fromHeld, advanceMs);
        correction = advanceMs - stepMs;
    } else {
        // A single bad time stamp: the two records together advance by the real distance.
        stepMs = std::max(dts - m_heldStepMs, 0.0);
    }
    if (m_heldAfterSilence) {
        m_heldAfterSilence = false;
        correction += behindWallClock(m_heldWallTargetMs, m_elapsedMs + correction);
    }
    m_elapsedMs += correction;
    m_released = true;
    m_heldElapsedMs = m_elapsedMs;
    m_heldCorrectionMs = correction;
    return stepMs;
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

QString Timebase::wallClockLogLine(double behindMs)
{
    return QStringLiteral("12e TS_WALL_CLOCK: after a silence the stamps lagged the wall clock by "
                          "ms=%1; re-anchored to it")
        .arg(behindMs, 0, 'f', 0);
}

} // namespace kolix::measurement
