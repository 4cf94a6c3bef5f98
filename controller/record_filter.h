#pragma once

#include <array>
#include <cmath>

namespace kolix::measurement {

// Values at or beyond this magnitude are the device's way of saying "no reading".
inline constexpr float kValueLimit = 1000000.0f;

inline bool recordIsAcceptable(const std::array<float, 4>& values)
{
    for (float v : values) {
        if (!std::isfinite(v) || std::fabs(v) >= kValueLimit)
            return false;
    }
    return true;
}

} // namespace kolix::measurement
