#include "controller/measurement_path.h"

#include "controller/record_filter.h"

namespace kolix::measurement {

namespace {

constexpr uchar kSummaryTicks = 40;

// Chunk ticks added per chunk so that a statistics summary falls due every 40 ticks:
// 0.8 s at 50 Hz and above, 1 s at 20 Hz and at 4 Hz.
uchar summaryTicksPerChunk(quint16 frequency)
{
    if (frequency == 20)
        return 2;
    if (frequency == 4)
        return 10;
    return 1;
}

} // namespace

using protocol::decodeRecord;
using protocol::expectedChunkBytes;
using protocol::kRecordSize;
using protocol::MeasurementRecord;

MeasurementPath::Summary MeasurementPath::processChunk(const char* data, qsizetype size,
                                                       quint16 frequency, bool shouldRefreshPlot,
                                                       uchar& ticks, Sink& sink)
{
    const qsizetype expected = expectedChunkBytes(frequency);
    for (qsizetype o = 0; o + kRecordSize <= size && o < expected; o += kRecordSize) {
        const MeasurementRecord record = decodeRecord(data + o);
        const double step = m_timebase.advance(record.deviceTimeMs, frequency);
        if (m_timebase.releasedHeld())
            releaseHeld(sink);
        const bool recordingOpen = sink.recordingOpen();
        const bool startsRecording = recordingOpen && !m_saveStarted;
        updateRecordingClock(step, recordingOpen);

        if (m_timebase.holding()) {
            m_held = {true, record.values, m_saveTime, startsRecording};
            continue;
        }
        hand(record.values, m_timebase.time(), m_timebase.timeMs(), m_saveTime, sink);
    }
    ticks = uchar(ticks + summaryTicksPerChunk(frequency));
    if (ticks < kSummaryTicks || !shouldRefreshPlot)
        return Summary::NotDue;
    if (m_statistics.count() == 0) {
        ticks = kSummaryTicks;
        return Summary::HeldNoData;
    }
    ticks = 0;
    return Summary::Due;
}

// Steps 4 and 5 of a record run whether it is accepted or not.
void MeasurementPath::updateRecordingClock(double step, bool recordingOpen)
{
    if (!recordingOpen) {
        m_saveTime = 0.0;
        m_saveStarted = false;
    } else if (!m_saveStarted) {
        m_saveTime = 0.0;
        m_saveStarted = true;
    } else {
        m_saveTime += step;
    }
}

void MeasurementPath::hand(const std::array<float, 4>& values, double time, qint64 timeMs,
                           double saveTime, Sink& sink)
{
    if (!recordIsAcceptable(values))
        return;
    m_statistics.add(values);
    sink.acceptedRecord(values, time, timeMs, saveTime);
}

// The held record goes first, at the stamp the record after it settled; the recording clock
// moves with it, unless the recording began with it.
void MeasurementPath::releaseHeld(Sink& sink)
{
    if (!m_held.waiting)
        return;
    m_held.waiting = false;
    if (!m_held.startedRecording && m_saveStarted) {
        m_held.saveTime += m_timebase.heldCorrectionMs() / 1000.0;
        m_saveTime = m_held.saveTime;
    }
    hand(m_held.values, m_timebase.heldTime(), m_timebase.heldTimeMs(), m_held.saveTime, sink);
}

} // namespace kolix::measurement
