#include "plot/whole_second_ticker.h"

#include <algorithm>
#include <cmath>

namespace kolix::plot {

double WholeSecondTicker::getTickStep(const QCPRange& range)
{
    constexpr double kMinute = 60.0;
    const double step = QCPAxisTickerDateTime::getTickStep(range);
    return step < kMinute ? std::max(1.0, std::ceil(step)) : step;
}

} // namespace kolix::plot
