#pragma once

#include <QString>
#include <QStringList>

namespace kolix::bench {

// The files a recording left in `folder`.
QStringList filesIn(const QString& folder);

struct Recorded
{
    qint64 bytes = 0;
    qint64 rows = 0;
};

// Bytes and data rows (lines after each part's header) of a recording's parts.
Recorded countRows(const QStringList& parts);

// Pushes what was written onto the disk, as dd's conv=fsync does for its file.
bool syncFiles(const QStringList& paths);

// Leaves the folder empty for the next run, so each run writes to a disk as full as the last.
void removeFiles(const QStringList& paths);

// MB/s of `dd if=/dev/zero bs=1M conv=fsync` writing exactly `bytes` into `folder`, as dd
// reports its time; 0 when it failed.
double ddFsyncMbPerS(const QString& folder, qint64 bytes);

} // namespace kolix::bench
