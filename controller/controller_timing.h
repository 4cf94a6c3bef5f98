#pragma once

// Every duration the controller waits for, in milliseconds before time scaling
// (kolix::platform::scaledMs applies the process-wide factor at the point of use).
namespace kolix::controller::timing {

inline constexpr int kRefreshTickMs = 15;          // time display tick
inline constexpr int kNoDataWatchdogMs = 6000;     // no chunk for this long: connection lost?
inline constexpr int kConfigurationWaitMs = 10000; // wait for one configuration block
inline constexpr int kMeasuringDelayMs = 1000;     // Start -> measuring (first second stays live)
inline constexpr int kRecordingCheckMs = 1000;     // recording part size check

// Blocking pauses of the device handshakes.
inline constexpr int kAfterStopMs = 150;
inline constexpr int kAfterSettingsModeMs = 200;
inline constexpr int kUploadAfterStopMs = 100;
inline constexpr int kFlashSavePauseMs = 100;
inline constexpr int kRateSwitchPauseMs = 10;
// Disconnect: what waits in the link's queue (a setting just changed, a block on its way) goes
// to the device first, for at most this long; what is left is dropped and told.
inline constexpr int kDisconnectDrainMs = 2000;

// Configuration session limits.
inline constexpr int kMaxConfigRetries = 3;
inline constexpr int kMaxConfigExtensions = 3;
inline constexpr int kStillReceivingSilenceMs = 2000; // below this, bytes are still arriving

// Flash save: transmit-queue polling, then the read-back.
inline constexpr int kFlashPollIntervalMs = 100;
inline constexpr int kMaxFlashPolls = 100;
inline constexpr int kReadbackDelayMs = 500;

} // namespace kolix::controller::timing
