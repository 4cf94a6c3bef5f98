#pragma once

// Every duration the device link waits for or compares against, in milliseconds as the
// device protocol defines them. Callers pass each through kolix::platform::scaledMs() so that
// tests can run the recovery ladders in seconds.
namespace kolix::link::timing {

// Transmit side (serial_port).
inline constexpr int kPumpIntervalMs = 10;
inline constexpr int kHeartbeatIntervalMs = 5000;
inline constexpr int kWatchdogIntervalMs = 1000;
inline constexpr int kSystemMonitorIntervalMs = 10000;
inline constexpr int kShutdownPauseMs = 100;
inline constexpr int kReplySettleMs = 300; // before 0x40 / 0x43 leave
inline constexpr int kFlushQuietMs = 400;
inline constexpr int kFlushMaxMs = 2500;

// Watchdog.
inline constexpr int kWatchdogWarnGapMs = 5000;
inline constexpr int kWatchdogErrorGapMs = 15000;
inline constexpr int kFirstPacketDeadlineMs = 5000;

// Recovery ladder: the pause after each step before the next one runs.
inline constexpr int kSoftMeasToStartMs = 100;
inline constexpr int kDrainMs = 500;
inline constexpr int kAfterDrainMs = 500;
inline constexpr int kAfterWakeMs = 200;
inline constexpr int kAfterStopMs = 100;
inline constexpr int kAfterNormalMs = 200;
inline constexpr int kAfterCloseMs = 300;
inline constexpr int kAfterOpenMs = 300;
inline constexpr int kAfterHardResetMs = 500;
inline constexpr int kInitStepMs = 100;

// Port re-open.
inline constexpr int kReopenFoundToOpenMs = 300;
inline constexpr int kReopenOpenCheckMs = 500;
inline constexpr int kReopenWaitOpenRetryMs = 300;
inline constexpr int kReopenInitialBackoffMs = 1000;
inline constexpr int kReopenMaxBackoffMs = 30000;
// A port lost in the middle of a payload leaves the device holding its start, and whatever
// comes next would be counted into it. The device lets such a start go after 5 s without a
// byte; the port is reopened only after a little longer. The device's own timing, which no
// test scales, so it is used as it stands.
inline constexpr int kCutPayloadSilenceMs = 6000;
// Bytes handed to the port count as delivered only once this long has passed without the port
// being lost: a cable pulled just after a write takes what the port had not yet put on the line,
// and the loss reaches the link within this time. The port's own timing, never scaled.
inline constexpr int kDeliveryConfirmMs = 2000;

// Reader side (SerialReader).
inline constexpr int kPortCheckIntervalMs = 10000;
inline constexpr int kStallThresholdMs = 5000;
inline constexpr int kCalibrationTimeoutMs = 5000;
inline constexpr int kStatusTimeoutMs = 2000;
inline constexpr int kHardResetLowMs = 100;
inline constexpr int kCrcGateShutOffStreakMs = 2000;
// Read errors on a port whose path still exists mean a lost port only when this many come in
// a row, without a byte read in between, within this window: Qt 6.4 turns a wake-up with
// nothing to read into a lone read error, while a vanished pty floods them.
inline constexpr int kReadErrorStormCount = 3;
inline constexpr int kReadErrorStormWindowMs = 1000;
// A pause this long before a record is a silence of the line, which the controller weighs
// against the wall clock. It is measured on the device's real timing, which no test scales,
// so it is used as it stands; it exceeds the 250 ms between records at the slowest rate.
inline constexpr int kLineSilenceMs = 300;
// While records stream in faster than this, the reader pauses this long after each read, so
// that one wake-up takes the records of a few milliseconds instead of each one alone. Far below
// kLineSilenceMs, so a silence never falls inside a pause and the first record after it is read
// at once. Real time, like the silence.
inline constexpr int kReadCoalesceMs = 3;

} // namespace kolix::link::timing
