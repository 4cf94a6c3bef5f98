#pragma once

#include <chrono>

namespace kolix::platform {

// One process-wide factor applied to every duration the program waits for (timers,
// timeouts, back-offs, blocking pauses). 1.0 in the program; tests scale it down so that
// ladders that take minutes run in seconds. Starts from KOLIX_TIME_SCALE when set.
double timeScale();
void setTimeScale(double factor);

// A duration in milliseconds scaled by timeScale(), never below 1 ms for a positive input.
int scaledMs(int ms);
std::chrono::milliseconds scaled(std::chrono::milliseconds d);

} // namespace kolix::platform
