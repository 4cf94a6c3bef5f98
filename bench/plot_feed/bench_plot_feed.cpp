// Cost of the live feed: one "allFour" and four single-channel items, as on the measurement
// page, fed 1,500,000 samples at 1 ms keys. Past 1,000,000 every feed also drops the oldest
// point, which must stay as cheap as a plain append.
#include "bench/median.h"
#include "plot/customplotitem.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSamples = 1'500'000;
constexpr int kTail = 100'000;
constexpr int kBlock = 1000;

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<std::unique_ptr<CustomPlotItem>> channels;
    for (const char* name : {"ch1", "ch2", "ch3", "ch4"}) {
        channels.push_back(std::make_unique<CustomPlotItem>());
        channels.back()->setSize(QSizeF(1280, 720));
        channels.back()->setGraphName(QString::fromLatin1(name));
    }
    CustomPlotItem all;
    all.setSize(QSizeF(1280, 720));
    all.setGraphName(QStringLiteral("allFour"));

    const double start = 1.8e9;
    std::vector<double> blockUs; // per sample, all five items
    blockUs.reserve(kSamples / kBlock);
    using Clock = std::chrono::steady_clock;
    for (int b = 0; b < kSamples / kBlock; ++b) {
        const auto t0 = Clock::now();
        for (int i = b * kBlock; i < (b + 1) * kBlock; ++i) {
            const double key = start + i * 0.001;
            const double v[4] = {std::sin(i * 1e-3), std::cos(i * 1e-3), double(i % 100) * 0.1,
                                 -double(i % 37)};
            for (int c = 0; c < 4; ++c)
                channels[size_t(c)]->addDataPoint(key, v[c]);
            all.addDataPointToAll(key, v[0], v[1], v[2], v[3]);
        }
        const std::chrono::duration<double, std::micro> spent = Clock::now() - t0;
        blockUs.push_back(spent.count() / kBlock);
    }
    const std::vector<double> tail(blockUs.end() - kTail / kBlock, blockUs.end());
    std::printf("us_per_sample %.3f\n", kolix::bench::median(blockUs));
    std::printf("us_per_sample_after_cap %.3f\n", kolix::bench::median(tail));
    return 0;
}
