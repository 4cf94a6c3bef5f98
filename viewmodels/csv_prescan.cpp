#include "viewmodels/csv_prescan.h"

#include <QStringList>

namespace kolix::viewmodels {

namespace {

// Line 4 is the column header, line 6 the first data row; the time takes the first two
// columns, so channel N sits in field N + 1.
constexpr int kLinesBeforeHeader = 3;
constexpr int kFirstChannelField = 2;

QString readLine(QIODevice& file)
{
    QString line = QString::fromUtf8(file.readLine());
    while (line.endsWith(u'\n') || line.endsWith(u'\r')) {
        line.chop(1);
    }
    return line;
}

} // namespace

CsvChannelScan scanCsvChannels(QIODevice& file)
{
    CsvChannelScan scan;
    for (int i = 0; i < kLinesBeforeHeader; ++i) {
        readLine(file);
    }
    const QStringList header = readLine(file).split(u';', Qt::KeepEmptyParts);
    readLine(file);
    const QStringList firstRow = readLine(file).split(u';', Qt::KeepEmptyParts);
    for (int ch = 0; ch < 4; ++ch) {
        const int field = kFirstChannelField + ch;
        scan.names[ch] = header.value(field);
        scan.present[ch] = field < firstRow.size() && !firstRow[field].isEmpty();
    }
    return scan;
}

} // namespace kolix::viewmodels
