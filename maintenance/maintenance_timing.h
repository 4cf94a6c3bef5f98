#pragma once

// Every duration the device maintenance operations wait for, in milliseconds before time
// scaling (kolix::platform::scaledMs applies the process-wide factor at the point of use).
// The link's own reply timeouts (5000 ms calibration, 2000 ms status) live with the link.
namespace kolix::maintenance::timing {

// Calibration transfer: transmit-queue polling, then a settle time before the next step.
inline constexpr int kTxPollIntervalMs = 100;
inline constexpr int kMaxTxPolls = 100;
inline constexpr int kAfterTxDrainedMs = 500;
inline constexpr int kMaxDownloadRequests = 3;

// Calibration steps keep the interface blocked for a fixed time; the device does not answer.
inline constexpr int kAdcStepMs = 10000;
inline constexpr int kCurrentSourceStepMs = 3000;
// The no-data watchdog interval when the calibration page is left.
inline constexpr int kWatchdogAfterCalibrationMs = 5000;

// Status query handshake (blocking pauses on the GUI thread).
inline constexpr int kStatusAfterStopMs = 150;
inline constexpr int kStatusAfterSettingsModeMs = 200;

// Firmware update: jump command -> port close -> loader start.
inline constexpr int kBeforePortCloseMs = 100;
inline constexpr int kBeforeLoaderStartMs = 100;
// How long the loader waits for the link to report the port closed before it starts anyway.
inline constexpr int kPortClosedWaitMs = 3000;

} // namespace kolix::maintenance::timing
