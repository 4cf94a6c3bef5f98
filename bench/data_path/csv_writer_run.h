#pragma once

#include "bench/data_path/recorded_files.h"

#include <QDateTime>
#include <QString>

namespace kolix::bench {

struct WriterRun
{
    double seconds = 0.0; // from the start of the recording until its files are on the disk
    Recorded recorded;
    bool complete = false; // started, every tick and the stop succeeded, the files synced
};

// The recording writer alone: `rows` rows at 1000 Hz, values already decoded as the data path
// hands them, with a tick every second of data, the stop and an fsync of every part.
WriterRun runCsvWriter(const QString& folder, const QDateTime& start, int rows, int decimals);

// The same rows formatted into memory only, as the writer formats them: ns per row, or 0 unless
// every row was formatted.
double formatNsPerRow(const QDateTime& start, int rows, int decimals);

} // namespace kolix::bench
