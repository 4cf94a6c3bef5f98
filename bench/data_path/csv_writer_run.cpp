/*
 * Times the recording path on the same synthetic rows two ways. runCsvWriter drives a
 * CsvRecordingFile through start, one writeRow per row, a tick every 1000 rows and stop, then
 * fsyncs and counts the parts it left. formatNsPerRow runs only the CsvRowFormatter into a reused
 * memory buffer. In both, row i is stamped start plus i ms with a save time of i ms.
 */
#include "bench/data_path/csv_writer_run.h"

#include "controller/csv_recording_file.h"

#include <QElapsedTimer>

#include <vector>

namespace kolix::bench {

namespace {
// A tick per second of data at 1000 Hz, as the save timer gives them.
constexpr int kRowsPerTick = 1000;
constexpr double kRowPeriodS = 0.001;
constexpr std::array<bool, 4> kAllSaved{true, true, true, true};

// The values the data path decodes from the benchmark's stream.
std::array<float, 4> rowValues(int i)
{
    std::array<float, 4> values{};
    for (int ch = 0; ch < 4; ++ch)
        values[ch] = float(i % 5000) * 0.01f - 12.5f * float(ch);
    return values;
}
} // namespace

WriterRun runCsvWriter(const QString& folder, const QDateTime& start, int rows, int decimals)
{
    using measurement::ChannelTitles;
    ChannelTitles titles;
    for (int ch = 0; ch < 4; ++ch) {
        titles.names[ch] = QStringLiteral("Channel %1").arg(ch + 1);
        titles.units[ch] = QStringLiteral("V");
    }
    const qint64 startMs = start.toMSecsSinceEpoch();

    WriterRun run;
    QElapsedTimer timer;
    // The clock starts before start(), so opening the file is timed; a failed start returns a run
    // with complete false and zero seconds.
    timer.start();
    measurement::CsvRecordingFile file;
    if (!file.start(folder, start, QStringLiteral("benchmark"), titles))
        return run;
    bool ticked = true;
    double saveTime = 0.0;
    for (int i = 0; i < rows; ++i) {
        file.writeRow(startMs + i, saveTime, rowValues(i), kAllSaved, decimals);
        saveTime += kRowPeriodS;
        if (i % kRowsPerTick == kRowsPerTick - 1)
            ticked = file.tick(titles) && ticked;
    }
    const bool stopped = file.stop();
    const QStringList parts = filesIn(folder);
    const bool synced = syncFiles(parts);
    // The time covers the stop and the fsync of every part, but not the row count below.
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.recorded = countRows(parts);
    run.complete = ticked && stopped && synced;
    return run;
}

double formatNsPerRow(const QDateTime& start, int rows, int decimals)
{
    const QLocale locale = [] {
        QLocale system = QLocale::system();
        system.setNumberOptions(QLocale::OmitGroupSeparator);
        return system;
    }();
    measurement::CsvRowFormatter formatter(locale);
    // As much as the writer holds before a push.
    std::vector<char> buffer(size_t(measurement::CsvRecordingFile::kPushBytes +
                                    measurement::CsvRowFormatter::kFastRowRoom));
    const qint64 startMs = start.toMSecsSinceEpoch();
    size_t used = 0;
    int formatted = 0;
    double saveTime = 0.0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rows; ++i) {
        const char* end = formatter.writeFastRow(buffer.data() + used, startMs + i, saveTime,
                                                 rowValues(i), kAllSaved, decimals);
        saveTime += kRowPeriodS;
        if (!end)
            continue;
        ++formatted;
        used = size_t(end - buffer.data());
        // Wrapping to the start once kPushBytes is reached means a row that begins just below that
        // mark still has kFastRowRoom bytes of buffer after it.
        if (used >= size_t(measurement::CsvRecordingFile::kPushBytes))
            used = 0;
    }
    const double ns = double(timer.nsecsElapsed());
    return formatted == rows ? ns / rows : 0.0;
}

} // namespace kolix::bench
