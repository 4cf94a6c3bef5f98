// The measurement data path at full rate: 1,000,000 records in 800-byte chunks through
// MainWindow::read_from_uart while measuring at 1000 Hz, first without and then with a
// recording of every channel, on the program's own timings (a scaled connection watchdog
// would close the link between two chunks and leave one record per chunk). Then the recording
// writer alone takes the same rows, turn about with `dd` writing as many bytes with an fsync
// into the same folder. Prints "name value" lines; fails unless every record fed went through
// the path and, while recording, became a row, and unless the writer wrote every row.
#include "bench/data_path/csv_writer_run.h"
#include "bench/data_path/recorded_files.h"
#include "bench/load_average.h"
#include "bench/median.h"
#include "controller/mainwindow.h"
#include "platform/timescale.h"
#include "settings/settingsmanager.h"
// Every allocation of the process is counted, to show what a record costs beyond time.
#include "tests/support/allocation_counter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace kolix::bench;

constexpr int kRecords = 1000000;
constexpr int kChunkRecords = 20;
constexpr int kChunkBytes = 40 * kChunkRecords;
constexpr int kRateIndex1000Hz = 0;
constexpr int kStartTimeoutMs = 10000;
// The controller's decimals at their default, as in the recording run.
constexpr int kDecimals = 4;
constexpr int kWriterRounds = 3;

// Records as the device sends them at 1000 Hz: device time 1 ms apart, varying values.
QByteArray makeStream(quint32 firstDeviceTime)
{
    QByteArray stream(qsizetype(kRecords) * 40, '\0');
    for (int i = 0; i < kRecords; ++i) {
        char* p = stream.data() + qsizetype(i) * 40;
        for (int ch = 0; ch < 4; ++ch) {
            const float v = float(i % 5000) * 0.01f - 12.5f * float(ch);
            std::memcpy(p + 4 * ch, &v, 4);
        }
        const quint32 t = firstDeviceTime + quint32(i);
        p[23] = char(t >> 24);
        p[24] = char(t >> 16);
        p[25] = char(t >> 8);
        p[26] = char(t);
        p[38] = char(0xAA);
        p[39] = char(0x55);
    }
    return stream;
}

struct Run
{
    double feedSeconds = 0.0;    // pushing the stream through the controller
    double writtenSeconds = 0.0; // until the recording's bytes are on the disk
    long long samples = 0;       // records that came out as samples
};

// Pushes the whole stream through the controller; samples 0 when the measurement or the
// recording did not start.
Run run(MainWindow& window, const QByteArray& stream, const QString& dataFolder, bool record,
        const long long& samples)
{
    Run result;
    window.on_start_pushbutton_clicked();
    QElapsedTimer pause;
    pause.start();
    while (!window.isMeasurementBackendActive() && pause.elapsed() < kStartTimeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!window.isMeasurementBackendActive())
        return result;
    if (record) {
        window.onSaveFilePushButtonClicked(QStringLiteral("benchmark"));
        if (!window.isRecordingInProgress())
            return result;
    }

    const long long samplesBefore = samples;
    const long long allocationsBefore = kolix::test::allocations();
    QElapsedTimer timer;
    timer.start();
    for (qsizetype o = 0; o < stream.size(); o += kChunkBytes) {
        window.read_from_uart(kChunkBytes, kChunkBytes,
                              QByteArray::fromRawData(stream.constData() + o, kChunkBytes));
        // Once per second of data the event loop runs, as it would between chunks.
        if ((o / kChunkBytes) % 50 == 49)
            QCoreApplication::processEvents();
    }
    result.feedSeconds = double(timer.nsecsElapsed()) / 1e9;
    result.samples = samples - samplesBefore;
    std::fprintf(stderr, "%s: %.4f allocations per record\n", record ? "recording" : "plain",
                 double(kolix::test::allocations() - allocationsBefore) / kRecords);
    if (record) {
        window.onStopSavePushButtonClicked();
        if (!syncFiles(filesIn(dataFolder)))
            std::fprintf(stderr, "the recording's files could not be synced\n");
        result.writtenSeconds = double(timer.nsecsElapsed()) / 1e9;
    }
    window.on_stop_pushbutton_clicked();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the program runs: whatever the environment says for tests.
    kolix::platform::setTimeScale(1.0);

    MainWindow window(&app);
    SettingsManager& settings = *window.getSettingsManager();
    settings.set_freq_sel(kRateIndex1000Hz);
    settings.set_save_ain1_enable(true);
    settings.set_save_ain2_enable(true);
    settings.set_save_ain3_enable(true);
    settings.set_save_ain4_enable(true);
    const QString dataFolder = home.path() + "/Documents/Dunvarik_Measurement_Technologies/Data";

    long long samples = 0;
    QObject::connect(&window, &MainWindow::newValueReceived, &window,
                     [&samples](const DeviceStreamData&) { ++samples; });

    const Run plain = run(window, makeStream(1000), dataFolder, false, samples);
    const Run recording = run(window, makeStream(5000000), dataFolder, true, samples);
    const QStringList parts = filesIn(dataFolder);
    const Recorded recorded = countRows(parts);
    removeFiles(parts);

    // The writer alone and dd, turn about, into the same folder with the same byte count; the
    // medians go out, so one stall of a shared disk moves neither.
    std::vector<double> writerMbPerS;
    std::vector<double> ddMbPerS;
    bool writerComplete = true;
    for (int round = 0; round < kWriterRounds && writerComplete; ++round) {
        const long long allocationsBefore = kolix::test::allocations();
        const WriterRun writer =
            runCsvWriter(dataFolder, QDateTime::currentDateTime(), kRecords, kDecimals);
        const double allocationsPerRow =
            double(kolix::test::allocations() - allocationsBefore) / kRecords;
        removeFiles(filesIn(dataFolder));
        std::fprintf(
            stderr, "writer round %d: %lld rows, %lld bytes, %.3f s, %.4f allocations per row\n",
            round, static_cast<long long>(writer.recorded.rows),
            static_cast<long long>(writer.recorded.bytes), writer.seconds, allocationsPerRow);
        writerComplete =
            writer.complete && writer.recorded.rows == kRecords && writer.seconds > 0.0;
        if (!writerComplete)
            break;
        writerMbPerS.push_back(double(writer.recorded.bytes) / 1e6 / writer.seconds);
        ddMbPerS.push_back(ddFsyncMbPerS(dataFolder, writer.recorded.bytes));
    }
    const double writeMedian = median(writerMbPerS);
    const double ddMedian = median(ddMbPerS);
    const double formatNs = formatNsPerRow(QDateTime::currentDateTime(), kRecords, kDecimals);

    std::printf("us_per_record %.4f\n", plain.feedSeconds * 1e6 / kRecords);
    std::printf("us_per_record_recording %.4f\n", recording.feedSeconds * 1e6 / kRecords);
    std::printf("csv_rows %lld\n", static_cast<long long>(recorded.rows));
    std::printf("csv_parts %lld\n", static_cast<long long>(parts.size()));
    std::printf("csv_mb_per_s %.1f\n", recording.writtenSeconds > 0
                                           ? recorded.bytes / 1e6 / recording.writtenSeconds
                                           : 0.0);
    std::printf("csv_write_mb_per_s %.1f\n", writeMedian);
    std::printf("dd_fsync_mb_per_s %.1f\n", ddMedian);
    std::printf("csv_write_share_of_dd %.2f\n", ddMedian > 0.0 ? writeMedian / ddMedian : 0.0);
    std::printf("csv_format_ns_per_row %.1f\n", formatNs);
    std::printf("load_avg_1min %.2f\n", kolix::bench::loadAverage());
    std::fprintf(stderr, "samples %lld plain, %lld recording; csv bytes %lld\n", plain.samples,
                 recording.samples, static_cast<long long>(recorded.bytes));

    bool complete = true;
    if (plain.samples != kRecords) {
        std::fprintf(stderr, "the plain run handled %lld of %d records\n", plain.samples, kRecords);
        complete = false;
    }
    if (recording.samples != kRecords || recorded.rows != kRecords) {
        std::fprintf(stderr,
                     "while recording %lld of %d records were handled and %lld rows written\n",
                     recording.samples, kRecords, static_cast<long long>(recorded.rows));
        complete = false;
    }
    if (formatNs <= 0.0) {
        std::fprintf(stderr, "the formatter alone did not format every row\n");
        complete = false;
    }
    if (!writerComplete) {
        std::fprintf(stderr, "the recording writer alone did not write every row\n");
        complete = false;
    }
    if (ddMbPerS.empty() || std::find(ddMbPerS.begin(), ddMbPerS.end(), 0.0) != ddMbPerS.end()) {
        std::fprintf(stderr, "dd did not write its comparison file\n");
        complete = false;
    }
    return complete ? 0 : 1;
}
