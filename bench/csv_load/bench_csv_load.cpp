// Loading one full recording part (just past the 51,100,000-byte roll-over, 1 ms rows, four
// channels) into the post-processing item. Set KOLIX_KEEP_CSV=path to keep the generated file
// (for a side-by-side run of another reader).
#include "plot/customplotitem.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <qcustomplot.h>

namespace {

// The size the generated file must just pass; writeRecording succeeds only when more bytes than
// this were written.
constexpr qint64 kPartLimit = 51'100'000;

bool writeRecording(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Decimal marks follow the system locale, with no grouping: under a German locale 1234.5678
    // prints as 1234,5678, not 1.234,5678.
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // A UTF-8 byte-order mark, save time and notes, a blank line, the column heading with each
    // channel's unit, then one more blank line before the rows.
    QByteArray out = "\xEF\xBB\xBFSave time: 05.12.2026 17.30.00\nNotes: benchmark\n\n"
                     "Time;Sample;Channel 1 [V];Channel 2 [mA];Channel 3 [mV/V];Channel 4 [°C]\n\n";
    const qint64 start = QDateTime(QDate(2026, 12, 5), QTime(17, 30)).toMSecsSinceEpoch();
    qint64 written = 0;
    // Checked before each row is added, so the row that crosses the limit is still written and the
    // total ends just past it.
    for (qint64 i = 0; written + out.size() <= kPartLimit; ++i) {
        const double t = double(i) / 1000.0;
        // Row i lies i ms after the start, as ISO time and as seconds: i = 1500 gives 17:30:01.500
        // and 1.500.
        out += QDateTime::fromMSecsSinceEpoch(start + i).toString(Qt::ISODateWithMs).toLatin1();
        out += ';';
        out += locale.toString(t, 'f', 3).toUtf8();
        const double values[4] = {10 * std::sin(t), 20 * std::cos(t * 3) + 4, std::fmod(t, 2.5),
                                  21.5 + 0.01 * double(i % 300)};
        for (double v : values) {
            out += ';';
            out += locale.toString(v, 'f', 4).toUtf8();
        }
        out += '\n';
        // The buffer is flushed once it passes 1 MiB (1,048,576 bytes); written adds up what each
        // write returned.
        if (out.size() > (1 << 20)) {
            written += file.write(out);
            out.clear();
        }
    }
    written += file.write(out);
    return written > kPartLimit;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString keep = qEnvironmentVariable("KOLIX_KEEP_CSV");
    const QString path = keep.isEmpty() ? QDir::temp().filePath("bench_recording.csv") : keep;
    if (!writeRecording(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    CustomPlotItem item;
    item.setSize(QSizeF(1280, 720));
    item.setGraphName(QStringLiteral("postProcessing"));
    item.set_shouldRefreshPlot(false);

    const auto t0 = std::chrono::steady_clock::now();
    // Only the loading call is timed; generating the file stays outside the measurement.
    item.processCSVFile(path, "Channel 1", "Channel 2", "Channel 3", "Channel 4", true, true, true,
                        true);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - t0;

    std::printf("load_s %.3f\n", spent.count());
    std::printf("rows %d\n", item.customPlot()->graph(0)->dataCount());
    if (keep.isEmpty())
        QFile::remove(path);
    return 0;
}
