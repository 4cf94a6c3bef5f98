/*
 * Accumulates per-channel minimum, maximum, sum and count over four-channel records, and turns
 * them into the display text of a summary. add updates the running figures, or re-seeds them from
 * the record itself when a reseed is pending; reset and requestReseed only set that flag and leave
 * the work to the next add. makeStatisticsData reads the accessors and builds four parallel string
 * lists, one entry per channel.
 */
#include "controller/channel_statistics.h"

namespace {
// The summary travels in a signal and is read in QML by property.
void registerStatisticsData()
{
    // Registered when the library loads, so the type can travel in queued signals before any
    // summary is built.
    qRegisterMetaType<StatisticsData>("StatisticsData");
}
Q_CONSTRUCTOR_FUNCTION(registerStatisticsData)
} // namespace

namespace kolix::measurement {

void ChannelStatistics::add(const std::array<float, 4>& values)
{
    m_last = values;
    // With a reseed pending, the record becomes each channel's minimum, maximum and sum and the
    // count restarts at 1, so no value from before the reset is compared against.
    if (m_reseedPending) {
        for (int ch = 0; ch < 4; ++ch) {
            m_min[ch] = m_max[ch] = m_sum[ch] = values[ch];
        }
        m_count = 1;
        m_reseedPending = false;
        return;
    }
    for (int ch = 0; ch < 4; ++ch) {
        const double v = values[ch];
        if (v > m_max[ch])
            m_max[ch] = v;
        if (v < m_min[ch])
            m_min[ch] = v;
        m_sum[ch] += v;
    }
    ++m_count;
}

void ChannelStatistics::reset()
{
    m_sum = {};
    m_count = 0;
    m_reseedPending = true;
}

StatisticsData makeStatisticsData(const ChannelStatistics& stats, const ChannelDisplay& display,
                                  int decimals, const QLocale& locale)
{
    StatisticsData data;
    for (int ch = 0; ch < 4; ++ch) {
        // A disabled channel still adds an empty entry to each list, so entry i always stays
        // channel i.
        if (!display.enabled[ch]) {
            data.values << QString();
            data.maxs << QString();
            data.mins << QString();
            data.means << QString();
            continue;
        }
        const QString unit = QLatin1Char(' ') + display.units[ch];
        // Example: with the C locale, decimals 2 and unit "V", a last value of 1.5 gives "1.50 V".
        data.values << locale.toString(double(stats.last(ch)), 'f', decimals) + unit;
        data.maxs << locale.toString(stats.maximum(ch), 'f', decimals) + unit;
        data.mins << locale.toString(stats.minimum(ch), 'f', decimals) + unit;
        data.means << locale.toString(stats.mean(ch), 'f', decimals) + unit;
    }
    return data;
}

} // namespace kolix::measurement
