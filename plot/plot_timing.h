#pragma once

// Every duration the plot item waits for, in one place. Callers pass these through
// kolix::platform::scaledMs() so that tests can run the clocks faster.
namespace kolix::plot {

// Redraw and follow tick of the live sets.
inline constexpr int kLiveRefreshMs = 50;
// The post-processing set only needs to catch up with drags and zooms.
inline constexpr int kPostProcessingRefreshMs = 100;
// Live autoscale runs at most this often: rescaling on every sample would cost more
// than the feed itself.
inline constexpr int kAutoscaleIntervalMs = 1000;

// A step between two live points longer than this is a gap in the stream (a stall, a
// reconnect), drawn as a break in the line: six periods of the slowest rate (4 Hz).
inline constexpr double kLiveGapBreakSec = 1.5;

// Newest points kept per live graph.
inline constexpr int kLivePointCap = 1'000'000;

// Following window: initial width and the clamps a zoom or drag may move it to.
inline constexpr double kInitialWindowSec = 8.0;
inline constexpr double kMinWindowSec = 0.5;
inline constexpr double kMaxWindowSec = 3600.0;

// Width of the stretch the time slider shows.
inline constexpr double kSliderWindowSec = 8.0;

} // namespace kolix::plot
