#pragma once

#include <algorithm>
#include <vector>

namespace kolix::bench {

// The middle of a few timings, which one disturbed run does not move; 0 for none.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace kolix::bench
