// Time to render the visible window of a 1280x720 "allFour" item holding a full cap of
// points per graph (1 ms keys), for a short, a medium and the widest window.
#include "plot/customplotitem.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <qcustomplot.h>
#include <vector>

namespace {

constexpr int kPoints = 1'050'000;
constexpr int kRenders = 15;

double medianRenderMs(CustomPlotItem& item, double windowSec, double newest)
{
    item.customPlot()->xAxis->setRange(newest - windowSec, newest);
    item.renderNow(); // first render of a range lays out its ticks
    std::vector<double> ms;
    for (int r = 0; r < kRenders; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        item.renderNow();
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - t0;
        ms.push_back(spent.count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CustomPlotItem item;
    item.setSize(QSizeF(1280, 720));
    item.setGraphName(QStringLiteral("allFour"));
    item.set_shouldRefreshPlot(false);
    item.setIsAutoScaleEnabled(false);
    const double start = 1.8e9;
    for (int i = 0; i < kPoints; ++i) {
        const double t = i * 0.001;
        item.addDataPointToAll(start + t, 10 * std::sin(t * 3),
                               5 * std::cos(t * 7) + std::sin(t * 200), std::fmod(t, 10.0) - 5,
                               -8 + 0.001 * (i % 997));
    }
    const double newest = start + (kPoints - 1) * 0.001;
    std::printf("ms_paint_8s %.2f\n", medianRenderMs(item, 8.0, newest));
    std::printf("ms_paint_60s %.2f\n", medianRenderMs(item, 60.0, newest));
    std::printf("ms_paint_1000s %.2f\n", medianRenderMs(item, 1000.0, newest));
    return 0;
}
