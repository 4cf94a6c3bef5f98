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

        if (!sink.recordingOpen()) {
            m_saveTime = 0.0;
            m_saveStarted = false;
        } else if (!m_saveStarted) {
            m_saveTime = 0.0;
            m_saveStarted = true;
        } else {
            m_saveTime += step;
        }

        if (!recordIsAcceptable(record.values))
            continue;
        m_statistics.add(record.values);
        sink.acceptedRecord(record.values, m_timebase.time(), m_timebase.timeMs(), m_saveTime);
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

} // namespace kolix::measurement
