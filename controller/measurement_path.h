#pragma once

#include "controller/channel_statistics.h"
#include "controller/timebase.h"
#include "protocol/measurement_record.h"

#include <array>

namespace kolix::measurement {

// The per-chunk work while a measurement runs: timebase, recording clock, filter and
// statistics, with the accepted records handed to a sink. Nothing here allocates.
class MeasurementPath
{
public:
    class Sink
    {
    public:
        virtual ~Sink() = default;
        // Whether a recording file is open and taking rows right now.
        virtual bool recordingOpen() const = 0;
        // `time` in seconds and `timeMs` in whole milliseconds since the epoch; `saveTime`
        // is the recording clock in seconds.
        virtual void acceptedRecord(const std::array<float, 4>& values, double time, qint64 timeMs,
                                    double saveTime) = 0;
    };

    enum class Summary
    {
        NotDue,
        HeldNoData, // due, but nothing accepted since the last reset
        Due,
    };

    MeasurementPath() = default;
    explicit MeasurementPath(Timebase::WallClock clock) : m_timebase(std::move(clock)) {}

    // `ticks` is the chunk counter shared with the live-value path.
    Summary processChunk(const char* data, qsizetype size, quint16 frequency,
                         bool shouldRefreshPlot, uchar& ticks, Sink& sink);

    // Start of a measurement.
    void rearm()
    {
        m_timebase.rearm();
        m_statistics.requestReseed();
        m_held.waiting = false;
    }

    Timebase& timebase() { return m_timebase; }
    const Timebase& timebase() const { return m_timebase; }
    ChannelStatistics& statistics() { return m_statistics; }
    const ChannelStatistics& statistics() const { return m_statistics; }
    double saveTime() const { return m_saveTime; }

private:
    // A record the timebase holds back until the next one settles its stamp.
    struct HeldRecord
    {
        bool waiting = false;
        std::array<float, 4> values{};
        double saveTime = 0.0;
        bool startedRecording = false; // its recording clock stays 0 wherever it moves
    };

    void updateRecordingClock(double step, bool recordingOpen);
    void hand(const std::array<float, 4>& values, double time, qint64 timeMs, double saveTime,
              Sink& sink);
    void releaseHeld(Sink& sink);

    Timebase m_timebase;
    ChannelStatistics m_statistics;
    double m_saveTime = 0.0;
    bool m_saveStarted = false;
    HeldRecord m_held;
};

} // namespace kolix::measurement
