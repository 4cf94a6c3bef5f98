#include "bench/data_path/csv_writer_run.h"

#include "controller/csv_recording_file.h"

#include <QElapsedTimer>

namespace kolix::bench {

namespace {
// A tick per second of data at 1000 Hz, as the save timer gives them.
constexpr int kRowsPerTick = 1000;
constexpr double kRowPeriodS = 0.001;
} // namespace

WriterRun runCsvWriter(const QString& folder, const QDateTime& start, int rows, int decimals)
{
    using measurement::ChannelTitles;
    ChannelTitles titles;
    for (int ch = 0; ch < 4; ++ch) {
        titles.names[ch] = QStringLiteral("Channel %1").arg(ch + 1);
        titles.units[ch] = QStringLiteral("V");
    }
    const std::array<bool, 4> saved{true, true, true, true};
    const qint64 startMs = start.toMSecsSinceEpoch();

    WriterRun run;
    QElapsedTimer timer;
    timer.start();
    measurement::CsvRecordingFile file;
    if (!file.start(folder, start, QStringLiteral("benchmark"), titles))
        return run;
    bool ticked = true;
    double saveTime = 0.0;
    std::array<float, 4> values{};
    for (int i = 0; i < rows; ++i) {
        // The values the data path decodes from the benchmark's stream.
        for (int ch = 0; ch < 4; ++ch)
            values[ch] = float(i % 5000) * 0.01f - 12.5f * float(ch);
        file.writeRow(startMs + i, saveTime, values, saved, decimals);
        saveTime += kRowPeriodS;
        if (i % kRowsPerTick == kRowsPerTick - 1)
            ticked = file.tick(titles) && ticked;
    }
    const bool stopped = file.stop();
    const QStringList parts = filesIn(folder);
    const bool synced = syncFiles(parts);
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.recorded = countRows(parts);
    run.complete = ticked && stopped && synced;
    return run;
}

} // namespace kolix::bench
