#include "controller/measurement_path.h"

#include "controller/record_filter.h"

namespace kolix::measurement {

namespace {
constexpr uchar kSummaryTicks = 40;
}

MeasurementPath::Summary MeasurementPath::processChunk(const char* data, qsizetype size,
                                                       quint16 frequency, bool shouldRefreshPlot,
                                                       uchar& ticks, Sink& sink)
{
    const qsizetype expected = expectedChunkBytes(frequency);
    for (qsizetype o = 0; o + kRecordBytes <= size && o < expected; o += kRecordBytes) {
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
