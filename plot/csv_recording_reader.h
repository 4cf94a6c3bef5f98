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
    // Rows left out: those whose time field is no date-time (a line cut short, a hand-edited
    // line; keyed at the epoch they would squeeze the whole recording into a sliver of the
    // axis) and those longer than any row the recorder writes. Blank lines are no rows.
    qsizetype skippedRows = 0;
    qsizetype longRows = 0; // of the skipped rows
    // Values of chosen channels that hold no number: each is a point without a value, a gap
    // in its line, never a 0 that looks like a measurement.
    qsizetype unreadableValues = 0;
    // A file larger than any part is not read at all, nor is UTF-16 text, whose every other
    // byte is zero: nothing in it would read.
    bool tooLarge = false;
    bool utf16 = false;
};

// Reads a recording part: five header lines, then rows "time;seconds;ch1;ch2;ch3;ch4" with
// the time as a local ISO date-time with milliseconds and the values in the given locale or
// with the other decimal sign. Channel N of the selection fills channels[N-1].
class CsvRecordingReader
{
public:
    static constexpr int kHeaderLines = 5;
    // A part is closed soon after it passes 51,100,000 bytes; a file far larger is not one.
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
    // Far longer than any header or row the recorder writes.
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    CsvRecordingReader(const QLocale& locale, ChannelSelection selected);

    CsvRecording read(QIODevice& device);

    // One data row without its line end; exposed for the reader's tests and fuzzing.
    void addRow(QByteArrayView line, CsvRecording& into);

private:
    // True, counting it off, while the line is one of the header's.
    bool passHeaderLine();
    void addLine(QByteArrayView line, CsvRecording& into);
    void skipLongLine(CsvRecording& into);
    static void sortByKey(QVector<QCPGraphData>& points);

    LocalTimeKeyDecoder timeKeys;
    LocaleNumberParser numbers;
    ChannelSelection selected;
    int headerLinesLeft = kHeaderLines;
};

} // namespace kolix::plot
