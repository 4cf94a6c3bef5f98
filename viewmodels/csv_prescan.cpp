#include "viewmodels/csv_prescan.h"

#include "plot/recording_open.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <optional>

namespace kolix::viewmodels {

namespace {

// Line 4 is the column header, line 6 the first data row; the time takes the first two
// columns, so channel N sits in field N + 1.
constexpr int kLinesBeforeHeader = 3;
constexpr int kFirstChannelField = 2;

// One line without its end, or none when it runs past the longest line a recording has.
std::optional<QString> readLine(QIODevice& file)
{
    const QByteArray bytes = file.readLine(kMaxRecordingLineBytes + 2);
    if (bytes.size() - (bytes.endsWith('\n') ? 1 : 0) > kMaxRecordingLineBytes)
        return std::nullopt;
    QString line = QString::fromUtf8(bytes);
    while (line.endsWith(u'\n') || line.endsWith(u'\r')) {
        line.chop(1);
    }
    return line;
}

} // namespace

CsvChannelScan scanCsvChannels(QIODevice& file, const QString& path)
{
    CsvChannelScan scan;
    if (!file.isSequential() && file.size() > kMaxRecordingFileBytes) {
        scan.error =
            kolix::plot::RecordingRefusal::tooLarge(path, file.size(), kMaxRecordingFileBytes);
        return scan;
    }
    std::array<QString, 6> lines;
    for (int i = 0; i < int(lines.size()); ++i) {
        const std::optional<QString> line = readLine(file);
        if (!line) {
            scan.error =
                QCoreApplication::translate(
                    "MainWindowVM", "%1 is not a recording: line %2 is longer than %3 bytes.")
                    .arg(QDir::toNativeSeparators(path))
                    .arg(i + 1)
                    .arg(kMaxRecordingLineBytes);
            return scan;
        }
        lines[size_t(i)] = *line;
    }
    const QStringList header = lines[kLinesBeforeHeader].split(u';', Qt::KeepEmptyParts);
    const QStringList firstRow = lines[kLinesBeforeHeader + 2].split(u';', Qt::KeepEmptyParts);
    for (int ch = 0; ch < 4; ++ch) {
        const int field = kFirstChannelField + ch;
        scan.names[ch] = header.value(field);
        scan.present[ch] = field < firstRow.size() && !firstRow[field].isEmpty();
    }
    return scan;
}

} // namespace kolix::viewmodels
