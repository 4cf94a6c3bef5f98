/*
 * Helpers that inspect and tidy a recording's output folder: list its files, total their bytes and
 * data rows, fsync them and delete them. A dd write of a given size with fsync gives a disk
 * baseline to compare against.
 */
#include "bench/data_path/recorded_files.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

namespace kolix::bench {

namespace {
constexpr int kHeaderLines = 5;
constexpr int kDdTimeoutMs = 300000;
} // namespace

QStringList filesIn(const QString& folder)
{
    QStringList files;
    // Only regular files directly in the folder are listed; sorting by path keeps the parts in a
    // stable order.
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

Recorded countRows(const QStringList& parts)
{
    Recorded total;
    for (const QString& path : parts) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        total.bytes += content.size();
        // Each part's five header lines are taken off its newline count; a file that cannot be
        // opened adds nothing.
        total.rows += content.count('\n') - kHeaderLines;
    }
    return total;
}

bool syncFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        // A read-only descriptor is enough for fsync; the loop stops at the first file that cannot
        // be opened or synced, and an empty list counts as synced.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        if (!synced)
            return false;
    }
    return true;
}

void removeFiles(const QStringList& paths)
{
    for (const QString& path : paths)
        QFile::remove(path);
}

double ddFsyncMbPerS(const QString& folder, qint64 bytes)
{
    const QString target = folder + QStringLiteral("/dd.bin");
    QProcess dd;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The C locale keeps dd's report in the English, dot-decimal form the regular expression below
    // expects.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    dd.setProcessEnvironment(environment);
    // iflag=count_bytes makes count a byte count, so dd writes exactly `bytes` even when that is
    // not a multiple of bs.
    dd.start(QStringLiteral("dd"),
             {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + target,
              QStringLiteral("bs=1M"), QStringLiteral("count=%1").arg(bytes),
              QStringLiteral("iflag=count_bytes"), QStringLiteral("conv=fsync")});
    const bool finished = dd.waitForFinished(kDdTimeoutMs);
    QFile::remove(target);
    if (!finished || dd.exitStatus() != QProcess::NormalExit || dd.exitCode() != 0)
        return 0.0;
    // "67108864 bytes (67 MB, 64 MiB) copied, 0.2 s, 335 MB/s"
    static const QRegularExpression report(QStringLiteral("^(\\d+) bytes .* copied, ([0-9.e-]+) s"),
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m =
        report.match(QString::fromLocal8Bit(dd.readAllStandardError()));
    const double seconds = m.hasMatch() ? m.captured(2).toDouble() : 0.0;
    if (seconds <= 0.0 || m.captured(1).toLongLong() != bytes)
        return 0.0;
    // Megabytes of 10^6 bytes: 67108864 bytes in 0.2 s give 335.5 MB/s.
    return double(bytes) / 1e6 / seconds;
}

} // namespace kolix::bench
