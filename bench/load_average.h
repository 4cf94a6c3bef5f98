#pragma once

#include <cstdio>

namespace kolix::bench {

// The machine's 1-minute load average, printed beside a figure that a busy machine moves.
inline double loadAverage()
{
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    return load;
}

} // namespace kolix::bench
