// The measurement data path at full rate: 1,000,000 records in 800-byte chunks through
// MainWindow::read_from_uart while measuring at 1000 Hz, first without and then with a
// recording of every channel, on the program's own timings (a scaled connection watchdog
// would close the link between two chunks and leave one record per chunk). Then `dd` writes
// as many bytes as the recording with an fsync into the same folder, for comparison.
// Prints "name value" lines; fails unless every record fed went through the path and, while
// recording, became a row.
#include "bench/load_average.h"
#include "controller/mainwindow.h"
#include "platform/timescale.h"
#include "settings/settingsmanager.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

// Every allocation of the process is counted, to show what a record costs beyond time.
static std::atomic<long long> g_allocations{0};

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

constexpr int kRecords = 1000000;
constexpr int kChunkRecords = 20;
constexpr int kChunkBytes = 40 * kChunkRecords;
constexpr int kRateIndex1000Hz = 0;
constexpr int kHeaderLines = 5;
constexpr int kStartTimeoutMs = 10000;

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

QStringList filesIn(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext())
        files << it.next();
    return files;
}

struct Recorded
{
    qint64 bytes = 0;
    qint64 rows = 0;
};

// Bytes and data rows (lines after each part's header) of the recording's parts.
Recorded countRows(const QStringList& parts)
{
    Recorded total;
    for (const QString& path : parts) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        total.bytes += content.size();
        total.rows += content.count('\n') - kHeaderLines;
    }
    return total;
}

// Pushes what the recording wrote onto the disk, as dd's conv=fsync does for its file.
bool syncFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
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

// MB/s of `dd if=/dev/zero bs=1M conv=fsync` writing `megabytes` into `folder`, as dd reports
// its time; 0 when it failed.
double ddFsyncMbPerS(const QString& folder, int megabytes)
{
    const QString target = folder + QStringLiteral("/dd.bin");
    QProcess dd;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    dd.setProcessEnvironment(environment);
    dd.start(QStringLiteral("dd"),
             {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + target,
              QStringLiteral("bs=1M"), QStringLiteral("count=%1").arg(megabytes),
              QStringLiteral("conv=fsync")});
    const bool finished = dd.waitForFinished(300000);
    QFile::remove(target);
    if (!finished || dd.exitStatus() != QProcess::NormalExit || dd.exitCode() != 0)
        return 0.0;
    // "67108864 bytes (67 MB, 64 MiB) copied, 0.2 s, 335 MB/s"
    static const QRegularExpression report(QStringLiteral("^(\\d+) bytes .* copied, ([0-9.e-]+) s"),
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m =
        report.match(QString::fromLocal8Bit(dd.readAllStandardError()));
    const double seconds = m.hasMatch() ? m.captured(2).toDouble() : 0.0;
    return seconds > 0.0 ? m.captured(1).toDouble() / 1e6 / seconds : 0.0;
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
    const long long allocationsBefore = g_allocations;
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
                 double(g_allocations - allocationsBefore) / kRecords);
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
    const int ddMegabytes = int(recorded.bytes / (1024 * 1024)) + 1;
    const double ddMbPerS = ddFsyncMbPerS(dataFolder, ddMegabytes);

    std::printf("us_per_record %.4f\n", plain.feedSeconds * 1e6 / kRecords);
    std::printf("us_per_record_recording %.4f\n", recording.feedSeconds * 1e6 / kRecords);
    std::printf("csv_rows %lld\n", static_cast<long long>(recorded.rows));
    std::printf("csv_parts %lld\n", static_cast<long long>(parts.size()));
    std::printf("csv_mb_per_s %.1f\n", recording.writtenSeconds > 0
                                           ? recorded.bytes / 1e6 / recording.writtenSeconds
                                           : 0.0);
    std::printf("dd_fsync_mb_per_s %.1f\n", ddMbPerS);
    std::printf("load_avg_1min %.2f\n", kolix::bench::loadAverage());
    std::fprintf(stderr, "samples %lld plain, %lld recording; csv bytes %lld; dd %d MiB\n",
                 plain.samples, recording.samples, static_cast<long long>(recorded.bytes),
                 ddMegabytes);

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
    if (ddMbPerS <= 0.0) {
        std::fprintf(stderr, "dd did not write its comparison file\n");
        complete = false;
    }
    return complete ? 0 : 1;
}
