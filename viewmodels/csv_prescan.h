#pragma once

#include "plot/csv_recording_reader.h"

#include <QIODevice>
#include <QString>
#include <array>

namespace kolix::viewmodels {

// What the post-processing page needs to know of a recording before it offers the channel
// selection: the four column titles and which channels hold a value in the first data row.
struct CsvChannelScan
{
    std::array<QString, 4> names;
    std::array<bool, 4> present{};
    // Why the file is no recording part, for the user; empty when it may be one.
    QString error;
};

// The pre-scan refuses what the load would: the reader's own limits.
inline constexpr qint64 kMaxRecordingFileBytes = kolix::plot::CsvRecordingReader::kMaxFileBytes;
inline constexpr qint64 kMaxRecordingLineBytes = kolix::plot::CsvRecordingReader::kMaxLineBytes;

// Reads the header block and the first data row of a recording from an open device. Short
// lines give empty names or absent channels; a file larger than any recording part, or a
// line longer than any the recorder writes, gives an error naming the file (`path`) and the
// limit.
CsvChannelScan scanCsvChannels(QIODevice& file, const QString& path = {});

} // namespace kolix::viewmodels
