#pragma once

#include "local_time_key.h"
#include "locale_number.h"

#include <QVector>
#include <array>
#include <qcustomplot.h>

class QIODevice;

namespace kolix::plot {

inline constexpr int kRecordedChannels = 4;
using ChannelSelection = std::array<bool, kRecordedChannels>;

// The points of one recording part, per channel, ordered by key.
struct CsvRecording
{
    std::array<QVector<QCPGraphData>, kRecordedChannels> channels;
    qsizetype rows = 0;
    // Rows whose time field is no date-time (a line cut short, a hand-edited line). Keyed
    // at the epoch they would squeeze the whole recording into a sliver of the axis.
    qsizetype skippedRows = 0;
};

// Reads a recording part: five header lines, then rows "time;seconds;ch1;ch2;ch3;ch4" with
// the time as a local ISO date-time with milliseconds and the values in the given locale.
// Channel N of the selection fills channels[N-1]; a missing or unreadable value is 0.
class CsvRecordingReader
{
public:
    static constexpr int kHeaderLines = 5;

    CsvRecordingReader(const QLocale& locale, ChannelSelection selected);

    CsvRecording read(QIODevice& device);

    // One data row without its line end; exposed for the reader's tests and fuzzing.
    void addRow(QByteArrayView line, CsvRecording& into);

private:
    void addLine(QByteArrayView line, CsvRecording& into);
    static void sortByKey(QVector<QCPGraphData>& points);

    LocalTimeKeyDecoder timeKeys;
    LocaleNumberParser numbers;
    ChannelSelection selected;
    int headerLinesLeft = kHeaderLines;
};

} // namespace kolix::plot
