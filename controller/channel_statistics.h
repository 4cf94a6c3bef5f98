#pragma once

#include "controller/statisticsdata.h"

#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <array>

namespace kolix::measurement {

// Running statistics of the accepted records since the last reset. Adding a record does
// arithmetic only; the display text is built when a summary is due.
class ChannelStatistics
{
public:
    void add(const std::array<float, 4>& values);

    // The reset button: sums and count cleared; the next record re-seeds minimum and maximum.
    void reset();
    // Start of a measurement: only the next record re-seeds.
    void requestReseed() { m_reseedPending = true; }

    quint32 count() const { return m_count; }
    bool reseedPending() const { return m_reseedPending; }
    float last(int ch) const { return m_last[ch]; }
    double minimum(int ch) const { return m_min[ch]; }
    double maximum(int ch) const { return m_max[ch]; }
    double mean(int ch) const { return m_count ? m_sum[ch] / m_count : 0.0; }

private:
    std::array<double, 4> m_sum{};
    std::array<double, 4> m_min{};
    std::array<double, 4> m_max{};
    std::array<float, 4> m_last{};
    quint32 m_count = 0;
    bool m_reseedPending = true;
};

// What a summary needs besides the numbers: per channel whether it is enabled and its unit.
struct ChannelDisplay
{
    std::array<bool, 4> enabled{};
    std::array<QString, 4> units;
};

// `locale` is the C locale without group separators; entries of disabled channels are empty.
StatisticsData makeStatisticsData(const ChannelStatistics& stats, const ChannelDisplay& display,
                                  int decimals, const QLocale& locale);

} // namespace kolix::measurement
