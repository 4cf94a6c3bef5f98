#pragma once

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
};

// Reads the header block and the first data row of a recording from an open device. Short
// lines give empty names or absent channels, never an error.
CsvChannelScan scanCsvChannels(QIODevice& file);

} // namespace kolix::viewmodels
