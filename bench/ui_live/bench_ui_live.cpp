// The measurement page as users run it: the program's own start-up (ProgramShell: controller,
// view models, main window, and the renderer the program chooses) in a window on a virtual X
// server of our own, fed by the device emulator (a separate process, so that its work is not
// counted) at 1000 samples per second on four channels. Prints, per phase, the process's CPU
// seconds (user + system) per wall second after a warm-up, its resident memory, the samples that
// reached the page and the frames the window drew per second:
//   ai1         the first channel's tab, following the data
//   all         the "All" tab, following
//   paused      the "All" tab, paused with the play/pause button
//   other_page  another page shown (the measurement stops there)
// The phases run at the size the window opens with when no window manager maximises it
// (1200x719, names without a suffix) and then maximised on a 1920x1080 screen (names ending in
// _1920x1080). Then, in a fresh process per size, every live graph is filled to its point cap
// without real time and the resident memory printed as ui_rss_mb_at_cap[_1920x1080].
//
// Options: --phase-s N (default 60), --warmup-s N (5), --cap-points N (1.5 x the live cap),
// --quick (1 s phases, 1 s warm-up, 20000 points: the code paths only, for CI),
// --at-cap WxH (only the fill, at that size), --screenshots FOLDER (the window at the end of
// each phase), --only NAME (only that figure's phase is timed, e.g. all_1920x1080, and no fill
// to the cap: for comparing two builds one phase at a time).
#include "app/program_shell.h"
#include "bench/load_average.h"
#include "controller/devicestreamdata.h"
#include "plot/customplotitem.h"
#include "plot/plot_timing.h"
#include "private_display.h"
#include "viewmodels/measurementsvm.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <qcustomplot.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Options
{
    int phaseSec = 60;
    int warmupSec = 5;
    // Half as many again as the cap: the oldest points have been dropped for a while, as in
    // a long measurement.
    int capPoints = kolix::plot::kLivePointCap + kolix::plot::kLivePointCap / 2;
    bool quick = false;
    bool atCapOnly = false;
    QSize atCapSize;
    QString screenshotFolder;
    QByteArray onlyPhase;
};

struct WindowSize
{
    QSize size;
    const char* suffix; // of the figures' names
};

// The size the window opens with when nothing maximises it, and maximised on a common screen.
const WindowSize kWindowSizes[] = {{QSize(1200, 719), ""}, {QSize(1920, 1080), "_1920x1080"}};
constexpr const char* kScreen = "1920x1080x24";

constexpr int kPlotTabChannel1 = 0;
constexpr int kPlotTabAll = 4;
constexpr int kDownloadFromDevice = 1;
constexpr int kStartTimeoutMs = 90000;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& tv) { return double(tv.tv_sec) + tv.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of the calling thread alone: the GUI thread, where the plots, the page and the
// controller run, apart from the link's reader thread.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Resident set size in MiB.
double residentMb()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        runEventsFor(20);
    }
    return true;
}

// The program's GUI half, started by the executable's own start-up code.
struct Program
{
    std::unique_ptr<kolix::app::ProgramShell> shell;
    QQuickWindow* window = nullptr;

    bool load()
    {
        shell = std::make_unique<kolix::app::ProgramShell>(*qApp);
        const QList<QObject*> roots = shell->engine().rootObjects();
        if (roots.size() != 1)
            return false;
        window = qobject_cast<QQuickWindow*>(roots.constFirst());
        return window != nullptr;
    }

    // What a window manager does when it maximises the window.
    bool resize(const QSize& size) const
    {
        window->resize(size);
        return waitUntil([&] { return window->size() == size; }, 5000);
    }

    QObject* windowViewModel() const { return window->property("viewModel").value<QObject*>(); }

    QObject* showPage(const char* name) const
    {
        const QString page = QString::fromLatin1(name);
        QMetaObject::invokeMethod(window, "navigateToPage", Q_ARG(QVariant, page));
        QVariant found;
        QMetaObject::invokeMethod(window, "findPage", Q_RETURN_ARG(QVariant, found),
                                  Q_ARG(QVariant, page));
        return found.value<QObject*>();
    }
};

CustomPlotItem* plotOf(QObject* page, const char* name)
{
    return page->findChild<CustomPlotItem*>(QString::fromLatin1(name));
}

// Where a user reading the plot keeps the pointer. Inside the window the pointer costs a
// little in every frame (Qt Quick looks for the items under it again), and on a paused plot
// it shows the tracer.
void restPointerOn(QQuickItem* item)
{
    if (item)
        QCursor::setPos(
            item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Whether the item's window holds any of its first graph's points.
bool showsData(CustomPlotItem& item)
{
    QCPGraph* graph = item.customPlot()->graph(0);
    const QCPRange range = item.customPlot()->xAxis->range();
    const auto first = graph->data()->findBegin(range.lower, false);
    return first != graph->data()->constEnd() && first->key <= range.upper;
}

// Fills every live graph of the measurement page to the cap, renders each tab once, and
// prints the resident memory.
int runAtCap(const Options& options)
{
    Program program;
    if (!program.load()) {
        std::fprintf(stderr, "the main window did not load\n");
        return 1;
    }
    if (!program.resize(options.atCapSize)) {
        std::fprintf(stderr, "the window did not take the size %dx%d\n", options.atCapSize.width(),
                     options.atCapSize.height());
        return 1;
    }
    QObject* page = program.showPage("measurements.qml");
    CustomPlotItem* single[] = {plotOf(page, "plotCh1"), plotOf(page, "plotCh2"),
                                plotOf(page, "plotCh3"), plotOf(page, "plotCh4")};
    CustomPlotItem* all = plotOf(page, "plotAll");
    auto* tabs = page->findChild<QObject*>(QStringLiteral("plotTabs"));
    if (!all || !tabs || !single[0] || !single[1] || !single[2] || !single[3]) {
        std::fprintf(stderr, "the measurement page lacks its plots\n");
        return 1;
    }
    runEventsFor(500);
    const double start = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    double t = start;
    for (int i = 0; i < options.capPoints; ++i) {
        t = start + i * 0.001;
        const double v[] = {10 * std::sin(i * 0.003), 5 * std::cos(i * 0.007),
                            std::fmod(i * 0.001, 10.0) - 5, -8 + 0.001 * (i % 997)};
        for (int c = 0; c < 4; ++c)
            single[c]->addDataPoint(t, v[c]);
        all->addDataPointToAll(t, v[0], v[1], v[2], v[3]);
    }
    for (CustomPlotItem* plot : {single[0], single[1], single[2], single[3], all})
        plot->updateTime(t);
    for (int tab = 0; tab <= kPlotTabAll; ++tab) {
        tabs->setProperty("currentIndex", tab);
        runEventsFor(300);
    }
    const char* suffix = "";
    for (const WindowSize& size : kWindowSizes) {
        if (size.size == options.atCapSize)
            suffix = size.suffix;
    }
    std::printf("ui_points_fed_per_graph%s %d\n", suffix, options.capPoints);
    std::printf("ui_points_per_graph_at_cap%s %d\n", suffix,
                all->customPlot()->graph(0)->dataCount());
    std::printf("ui_rss_mb_at_cap%s %.1f\n", suffix, residentMb());
    return 0;
}

struct Emulator
{
    QTemporaryDir folder;
    QProcess process;

    bool start()
    {
        const QString program = QCoreApplication::applicationDirPath() +
                                QStringLiteral("/../tools/emulator/kolix-emulator");
        process.setProgram(program);
        process.setArguments({QStringLiteral("--link"), folder.filePath(QStringLiteral("port"))});
        process.start();
        if (!process.waitForStarted(10000))
            return false;
        // Moving traces, which cost more to draw than the emulator's flat default values.
        process.write("waveform 1 sine 0 5 0.5\n"
                      "waveform 2 sine 1 3 1.3\n"
                      "waveform 3 sine -2 4 2.1\n"
                      "waveform 4 sine 3 2 7\n");
        // The port is announced on a line of its own; command answers may come first.
        QDeadlineTimer deadline(30000);
        QByteArray line;
        while (!line.startsWith("PORT ") && !deadline.hasExpired()) {
            if (!process.canReadLine())
                process.waitForReadyRead(100);
            else
                line = process.readLine();
        }
        if (!line.startsWith("PORT "))
            return false;
        qputenv("KOLIX_PORT", line.mid(5).trimmed());
        return true;
    }

    ~Emulator()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(5000);
        }
    }
};

int runLive(const Options& options)
{
    Emulator emulator;
    if (!emulator.start()) {
        std::fprintf(stderr, "the device emulator did not start\n");
        return 1;
    }
    Program program;
    if (!program.load()) {
        std::fprintf(stderr, "the main window did not load\n");
        return 1;
    }
    long long samples = 0;
    long long frames = 0;
    QObject::connect(program.window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });

    QObject* page = program.showPage("measurements.qml");
    auto* viewModel = qobject_cast<MeasurementsVM*>(page->property("viewModel").value<QObject*>());
    auto* tabs = page->findChild<QObject*>(QStringLiteral("plotTabs"));
    if (!viewModel || !tabs) {
        std::fprintf(stderr, "the measurement page lacks its view model or tabs\n");
        return 1;
    }
    QObject::connect(viewModel, &MeasurementsVM::newPlotSignalData,
                     [&samples](const DeviceStreamData&) { ++samples; });
    QMetaObject::invokeMethod(program.windowViewModel(), "connectToDevice",
                              Q_ARG(int, kDownloadFromDevice));
    const auto measuring = [&] {
        const long long before = samples;
        return waitUntil([&] { return viewModel->frequency() == 1000 && samples > before + 1000; },
                         kStartTimeoutMs);
    };
    if (!measuring()) {
        std::fprintf(stderr, "no measurement at 1000 Hz (frequency %d, %lld samples)\n",
                     viewModel->frequency(), samples);
        return 1;
    }

    bool sane = true;
    const auto screenshot = [&](const QString& name) {
        if (!options.screenshotFolder.isEmpty())
            program.window->grabWindow().save(options.screenshotFolder + QLatin1Char('/') + name +
                                              QStringLiteral(".png"));
    };
    const auto measure = [&](const char* phase, const char* suffix,
                             const std::function<void()>& enter, bool following) {
        enter();
        const QByteArray name = QByteArray(phase) + suffix;
        if (!options.onlyPhase.isEmpty() && name != options.onlyPhase) {
            runEventsFor(200);
            return;
        }
        runEventsFor(options.warmupSec * 1000);
        const long long samples0 = samples;
        const long long frames0 = frames;
        const double cpu0 = cpuSeconds();
        const double guiCpu0 = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runEventsFor(options.phaseSec * 1000);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const char* n = name.constData();
        std::printf("ui_cpu_s_per_s_%s %.3f\n", n, (cpuSeconds() - cpu0) / seconds);
        std::printf("ui_gui_thread_cpu_s_per_s_%s %.3f\n", n,
                    (threadCpuSeconds() - guiCpu0) / seconds);
        std::printf("ui_rss_mb_%s %.1f\n", n, residentMb());
        std::printf("ui_samples_per_s_%s %.0f\n", n, double(samples - samples0) / seconds);
        std::printf("ui_frames_per_s_%s %.1f\n", n, double(frames - frames0) / seconds);
        std::printf("load_avg_1min_%s %.2f\n", n, kolix::bench::loadAverage());
        // A phase that follows the data must have received samples and drawn them.
        if (following && (samples == samples0 || frames == frames0)) {
            std::fprintf(stderr, "%s: no samples or no frames while following\n", n);
            sane = false;
        }
        std::fflush(stdout);
        screenshot(QString::fromLatin1(name));
    };

    // Each size pauses on a tab not shown before, which must draw its plot as soon as it is
    // shown, paused as it is.
    int unshownTab = kPlotTabChannel1 + 1;
    for (const WindowSize& size : kWindowSizes) {
        if (!program.resize(size.size)) {
            std::fprintf(stderr, "the window did not take the size %dx%d\n", size.size.width(),
                         size.size.height());
            return 1;
        }
        if (size.size != kWindowSizes[0].size) {
            // Back from the other page, following again with the play/pause button.
            program.showPage("measurements.qml");
            viewModel->set_isPlottingActive(true);
            viewModel->set_shouldRefreshPlot(true);
            if (!measuring()) {
                std::fprintf(stderr, "the measurement did not resume at %s\n", size.suffix);
                return 1;
            }
        }
        const char* suffix = size.suffix;
        measure(
            "ai1", suffix,
            [&] {
                tabs->setProperty("currentIndex", kPlotTabChannel1);
                restPointerOn(plotOf(page, "plotCh1"));
            },
            true);
        measure(
            "all", suffix,
            [&] {
                tabs->setProperty("currentIndex", kPlotTabAll);
                restPointerOn(plotOf(page, "plotAll"));
            },
            true);
        // What the play/pause button does.
        measure(
            "paused", suffix,
            [&] {
                viewModel->set_isPlottingActive(false);
                viewModel->set_shouldRefreshPlot(false);
            },
            false);
        tabs->setProperty("currentIndex", unshownTab);
        runEventsFor(200);
        const QByteArray plotName = "plotCh" + QByteArray::number(unshownTab + 1);
        if (CustomPlotItem* shown = plotOf(page, plotName.constData());
            !shown || shown->renderedFrame().isNull()) {
            std::fprintf(stderr, "a newly shown tab did not draw its plot\n");
            sane = false;
        } else if (!showsData(*shown)) {
            std::fprintf(stderr, "a tab shown while paused shows none of its data\n");
            sane = false;
        }
        ++unshownTab;
        screenshot(QStringLiteral("paused_unshown_tab%1").arg(QLatin1String(suffix)));
        measure(
            "other_page", suffix, [&] { program.showPage("analogInputs.qml"); }, false);
    }
    return sane ? 0 : 1;
}

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--phase-s") && hasValue)
            options.phaseSec = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--warmup-s") && hasValue)
            options.warmupSec = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--cap-points") && hasValue)
            options.capPoints = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--only") && hasValue)
            options.onlyPhase = argv[++i];
        else if (!std::strcmp(argv[i], "--screenshots") && hasValue)
            options.screenshotFolder = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--at-cap") && hasValue) {
            options.atCapOnly = true;
            const QStringList wh = QString::fromLatin1(argv[++i]).split(QLatin1Char('x'));
            if (wh.size() == 2)
                options.atCapSize = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (!std::strcmp(argv[i], "--quick")) {
            options.quick = true;
            options.phaseSec = 1;
            options.warmupSec = 1;
            options.capPoints = 20000;
        }
    }
    return options;
}

// Each fill runs in a process of its own, so that its figure does not carry the live phases.
int runAtCapInChildren(const Options& options)
{
    for (const WindowSize& size : kWindowSizes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--at-cap"),
                     QStringLiteral("%1x%2").arg(size.size.width()).arg(size.size.height()),
                     QStringLiteral("--cap-points"), QString::number(options.capPoints)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "the fill to the cap failed\n");
            return 1;
        }
        std::fputs(child.readAllStandardOutput().constData(), stdout);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    kolix::bench::PrivateDisplay display;
    const QString name = display.start(kScreen);
    if (name.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", name.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    if (options.atCapOnly)
        return runAtCap(options);
    const int live = runLive(options);
    std::fflush(stdout);
    if (live != 0 || !options.onlyPhase.isEmpty())
        return live;
    return runAtCapInChildren(options);
}
