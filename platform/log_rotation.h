#pragma once

#include <QString>

// A log file keeps one previous copy of itself beside it, so that what led up to a crash is still
// there after the next start, and a log that is capped in size keeps what it held before.
namespace kolix::platform {

// Where the previous copy of the log at `path` is kept: ".1" before the file's extension
// ("komut.log" gives "komut.1.log").
QString previousLogPath(const QString& path);

// Moves the log at `path` over its previous copy, leaving the path free for a new log. Without
// a log there, nothing changes. False when a log was there and could not be moved.
bool keepAsPreviousLog(const QString& path);

} // namespace kolix::platform
