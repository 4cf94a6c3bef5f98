#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace kolix::measurement {

// The program's own clock for measurement records: seconds since the epoch, anchored to the
// wall clock at the first record after (re)arming and then advanced by the sample period,
// nudged towards the device's millisecond clock. Real gaps in the stream and device restarts
// are recognised from jumps of the device clock; a restarted device clock says nothing about
// how long the device was away, so the timebase then re-anchors to the wall clock. Neither
// does a device clock that counts samples, which stands still while the device is silent: the
// first record after a silence of the line is held against the wall clock of its arrival, and
// when the stamps lag it by more than a small tolerance they move forward to it.
//
// A record whose device time jumps ahead is held back: whether the jump was a real gap or one
// bad time stamp shows only with the next record. The caller keeps the held record and hands
// it on when the next advance releases it, with the stamp it then has (on the far side of a
// real gap).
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

    // How far the stamps may lag the wall clock after a silence before they move forward.
    static constexpr double kWallToleranceMs = 250.0;

    Timebase();
    explicit Timebase(WallClock clock);

    // Start of a measurement: the next record re-anchors the timebase; a held record is
    // dropped.
    void rearm();

    // The line was silent, and the next record arrived at `arrivalMs` (milliseconds since the
    // epoch) in one read with `recordsInRead` - 1 later ones.
    void resumedAfterSilence(qint64 arrivalMs, int recordsInRead);

    // Advances by one record with device time `deviceTimeMs`; returns the step in seconds
    // from the record before (the held one's final stamp, when this advance released it).
    double advance(quint32 deviceTimeMs, quint16 frequency);

    // The record just advanced is held back (see above).
    bool holding() const { return m_gapPending; }
    // This advance released the record held before it; its final stamp and how far that moved
    // it from the stamp it had while held.
    bool releasedHeld() const { return m_released; }
    double heldTime() const { return toSeconds(m_heldElapsedMs); }
    qint64 heldTimeMs() const { return toWholeMs(m_heldElapsedMs); }
    double heldCorrectionMs() const { return m_heldCorrectionMs; }

    // Seconds since the epoch, for the samples.
    double time() const { return toSeconds(m_elapsedMs); }
    // Whole milliseconds since the epoch (truncated), for the recording's time column.
    qint64 timeMs() const { return toWholeMs(m_elapsedMs); }
    double carryMs() const { return m_carryMs; }
    quint32 gapEventCount() const { return m_gapEvents; }
    // The period the device's clock shows it runs at (two equal steps of a device rate), or 0
    // while it agrees with the requested rate or is not known yet.
    quint32 devicePeriodMs() const { return m_devicePeriodMs; }
    Event lastEvent() const { return m_lastEvent; }

    // The warning lines written for the events.
    static QString gapLogLine(double gapMs, double pendingGapMs, quint32 eventCount);
    static QString deviceResetLogLine(double pendingGapMs);
    static QString wallClockLogLine(double behindMs);

private:
    double stepAfterPendingGap(double dts, quint32 dtsInt, quint32 deviceTimeMs, double e);
    double periodMs(quint32 deviceTimeMs, quint16 frequency);
    double reanchorStepMs(double e);
    double resumeTargetMs(double e) const;
    double behindWallClock(double targetMs, double stampMs);
    double toSeconds(double elapsedMs) const { return (double(m_anchorMs) + elapsedMs) / 1000.0; }
    qint64 toWholeMs(double elapsedMs) const;

    WallClock m_clock;
    // Kept as an anchor plus the milliseconds elapsed since it: adding periods to a double of
    // about 1.7e9 seconds would lose a fraction of every step (a quarter second an hour at
    // 1000 Hz, and repeated time stamps).
    qint64 m_anchorMs = 0;
    double m_elapsedMs = 0.0;
    bool m_started = false;
    bool m_gapPending = false; // the last record is held
    quint32 m_lastDeviceTime = 0;
    quint32 m_previousDeviceTime = 0; // of the record just before, also across jumps
    quint32 m_previousDts = 0;
    quint32 m_devicePeriodMs = 0;
    bool m_periodChanged = false;
    double m_heldStepMs = 0.0; // what the held record was advanced by
    quint32 m_heldDeviceTime = 0;
    bool m_heldAfterSilence = false; // the held record came first after a silence
    double m_heldWallTargetMs = 0.0;
    bool m_released = false;
    double m_heldElapsedMs = 0.0;
    double m_heldCorrectionMs = 0.0;
    bool m_resumePending = false;
    qint64 m_resumeArrivalMs = 0;
    int m_resumeRecords = 1;
    double m_pendingGapMs = 0.0;
    double m_carryMs = 0.0;
    quint32 m_gapEvents = 0;
    Event m_lastEvent = Event::None;
};

} // namespace kolix::measurement
