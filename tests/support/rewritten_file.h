#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <algorithm>

namespace kolix::test {

// Replaces a file's content and moves its modification time past every time stamp the file
// system has given so far. The settings class keeps each file it has read in a cache of its
// process and reads it again only when its size or its time stamp differs: a rewrite of the
// same size within one tick of the file system's clock would be read as what the file held
// before. Every raw rewrite of a file that its process may have read through the settings
// class goes through here.
inline bool rewriteFile(const QString& path, const QByteArray& bytes)
{
    // The stamps given are later than the clock, so the next one is counted on from the last.
    static QDateTime lastStamp;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        return false;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime stamp = std::max(now, lastStamp.isValid() ? lastStamp : now).addSecs(1);
    if (!file.setFileTime(stamp, QFileDevice::FileModificationTime))
        return false;
    lastStamp = stamp;
    return true;
}

} // namespace kolix::test
