/*
 * Rotates a log by one generation: the current log is moved to its ".1" name, replacing any older
 * copy.
 */
#include "platform/log_rotation.h"

#include <QFile>
#include <QFileInfo>

namespace kolix::platform {

QString previousLogPath(const QString& path)
{
    const QFileInfo log(path);
    const QString suffix = log.suffix();
    // Without an extension, ".1" is appended, so "run" gives "run.1".
    const QString base = suffix.isEmpty() ? path : path.chopped(suffix.size() + 1);
    return suffix.isEmpty() ? base + QStringLiteral(".1") : base + QStringLiteral(".1.") + suffix;
}

bool keepAsPreviousLog(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return true;
    const QString previous = previousLogPath(path);
    // QFile::rename() does not overwrite, so the old copy must go first.
    QFile::remove(previous);
    return QFile::rename(path, previous);
}

} // namespace kolix::platform
