// The measurement data path at full rate: 1,000,000 records in 800-byte chunks through
// MainWindow::read_from_uart while measuring at 1000 Hz, first without and then with a
// recording of every channel. Prints "name value" lines.
#include "controller/mainwindow.h"
#include "platform/timescale.h"
#include "settings/settingsmanager.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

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

qint64 folderBytes(const QString& path)
{
    qint64 total = 0;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// Seconds spent pushing the whole stream through the controller; 0 when recording fails.
double run(MainWindow& window, const QByteArray& stream, bool record)
{
    // Start: the measurement begins once the (scaled) 1 s pause has passed.
    window.on_start_pushbutton_clicked();
    QElapsedTimer pause;
    pause.start();
    while (!window.isMeasurementBackendActive() && pause.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (record) {
        window.onSaveFilePushButtonClicked(QStringLiteral("benchmark"));
        if (!window.isRecordingInProgress())
            return 0.0;
    }

    QElapsedTimer timer;
    const long long allocationsBefore = g_allocations;
    timer.start();
    for (qsizetype o = 0; o < stream.size(); o += kChunkBytes) {
        window.read_from_uart(kChunkBytes, kChunkBytes,
                              QByteArray::fromRawData(stream.constData() + o, kChunkBytes));
        // Once per second of data the event loop runs, as it would between chunks.
        if ((o / kChunkBytes) % 50 == 49)
            QCoreApplication::processEvents();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "%s: %.4f allocations per record\n", record ? "recording" : "plain",
                 double(g_allocations - allocationsBefore) / kRecords);
    if (record)
        window.onStopSavePushButtonClicked();
    window.on_stop_pushbutton_clicked();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Short pauses and a save tick about once per second of data.
    kolix::platform::setTimeScale(0.001);

    MainWindow window(&app);
    SettingsManager& settings = *window.getSettingsManager();
    settings.set_freq_sel(kRateIndex1000Hz);
    settings.set_save_ain1_enable(true);
    settings.set_save_ain2_enable(true);
    settings.set_save_ain3_enable(true);
    settings.set_save_ain4_enable(true);

    double checksum = 0.0;
    QObject::connect(&window, &MainWindow::newValueReceived, &window,
                     [&](const DeviceStreamData& d) { checksum += d.analogData[0]; });

    const QByteArray plain = makeStream(1000);
    const double plainSeconds = run(window, plain, false);

    const QByteArray recorded = makeStream(5000000);
    const double recordingSeconds = run(window, recorded, true);
    if (recordingSeconds <= 0.0) {
        std::fprintf(stderr, "recording did not start\n");
        return 1;
    }
    const qint64 bytes =
        folderBytes(home.path() + "/Documents/Dunvarik_Measurement_Technologies/Data");

    std::printf("us_per_record %.4f\n", plainSeconds * 1e6 / kRecords);
    std::printf("us_per_record_recording %.4f\n", recordingSeconds * 1e6 / kRecords);
    std::printf("csv_mb_per_s %.1f\n", bytes / 1e6 / recordingSeconds);
    std::fprintf(stderr, "checksum %.1f, csv bytes %lld\n", checksum,
                 static_cast<long long>(bytes));
    return checksum != 0.0 ? 0 : 1;
}
