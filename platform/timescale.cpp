/*
 * Keeps one process-wide time factor in an atomic, made on first use from KOLIX_TIME_SCALE, and
 * scales millisecond durations by it.
 */
#include "timescale.h"

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace kolix::platform {
namespace {

double initialScale()
{
    bool ok = false;
    const double v = qEnvironmentVariable("KOLIX_TIME_SCALE").toDouble(&ok);
    // Text that is no number, zero or negative gives 1.0, the same rule setTimeScale keeps.
    return ok && v > 0.0 ? v : 1.0;
}

std::atomic<double>& scaleStore()
{
    static std::atomic<double> scale{initialScale()};
    return scale;
}

} // namespace

double timeScale()
{
    return scaleStore().load(std::memory_order_relaxed);
}

void setTimeScale(double factor)
{
    scaleStore().store(factor > 0.0 ? factor : 1.0, std::memory_order_relaxed);
}

int scaledMs(int ms)
{
    if (ms <= 0)
        return ms;
    const double f = timeScale();
    if (f == 1.0)
        return ms;
    // Rounded to nearest, then raised to 1: 3 ms at factor 0.1 is lround(0.3) = 0, returned as 1.
    return std::max(1, static_cast<int>(std::lround(ms * f)));
}

std::chrono::milliseconds scaled(std::chrono::milliseconds d)
{
    return std::chrono::milliseconds(scaledMs(static_cast<int>(d.count())));
}

} // namespace kolix::platform
