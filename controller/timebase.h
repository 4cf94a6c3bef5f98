#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace kolix::measurement {

// The program's own clock for measurement records: seconds since the epoch, anchored to the
// wall clock at the first record after (re)arming and then advanced by the sample period,
// nudged towards the device's millisecond clock. Real gaps in the stream and device restarts
// are recognised from jumps of the device clock; a restarted device clock says nothing about
// how long the device was away, so the timebase then re-anchors to the wall clock.
class Timebase
{
public:
    enum class Event
    {
        None,
        Gap,         // a real pause in the stream, applied to the timebase
        DeviceReset, // the device clock restarted; the timebase re-anchored to the wall clock
    };

    // Milliseconds since the epoch; read at every (re)anchoring.
    using WallClock = std::function<qint64()>;

    Timebase();
    explicit Timebase(WallClock clock);

    // Start of a measurement: the next record re-anchors the timebase.
    void rearm();

    // Advances by one record with device time `deviceTimeMs`; returns the step in seconds.
    double advance(quint32 deviceTimeMs, quint16 frequency);

    // Seconds since the epoch, for the samples.
    double time() const { return (double(m_anchorMs) + m_elapsedMs) / 1000.0; }
    // Whole milliseconds since the epoch (truncated), for the recording's time column.
    qint64 timeMs() const;
    double carryMs() const { return m_carryMs; }
    quint32 gapEventCount() const { return m_gapEvents; }
    // The period the device's clock shows it runs at (two equal steps of a device rate), or 0
    // while it agrees with the requested rate or is not known yet.
    quint32 devicePeriodMs() const { return m_devicePeriodMs; }
    Event lastEvent() const { return m_lastEvent; }

    // The warning lines written for the two events.
    static QString gapLogLine(double gapMs, double pendingGapMs, quint32 eventCount);
    static QString deviceResetLogLine(double pendingGapMs);

private:
    double stepAfterPendingGap(double dts, quint32 dtsInt, double e);
    double periodMs(quint32 deviceTimeMs, quint16 frequency);
    double reanchorStepMs(double e);

    WallClock m_clock;
    // Kept as an anchor plus the milliseconds elapsed since it: adding periods to a double of
    // about 1.7e9 seconds would lose a fraction of every step (a quarter second an hour at
    // 1000 Hz, and repeated time stamps).
    qint64 m_anchorMs = 0;
    double m_elapsedMs = 0.0;
    bool m_started = false;
    bool m_gapPending = false;
    quint32 m_lastDeviceTime = 0;
    quint32 m_previousDeviceTime = 0; // of the record just before, also across jumps
    quint32 m_previousDts = 0;
    quint32 m_devicePeriodMs = 0;
    bool m_periodChanged = false;
    double m_heldStepMs = 0.0; // what the record held back by a jump was advanced by
    double m_pendingGapMs = 0.0;
    double m_carryMs = 0.0;
    quint32 m_gapEvents = 0;
    Event m_lastEvent = Event::None;
};

} // namespace kolix::measurement
