#pragma once

#include <QByteArray>
#include <QtGlobal>

// The 6-byte device command frames the controller builds: opcode, channel mask, four
// argument bytes. Kept free of I/O so the exact bytes can be checked on their own.
namespace kolix::controller {

inline constexpr int kCommandFrameSize = 6;

namespace opcode {
inline constexpr quint8 kMode = 0x00;   // 00 settings mode, 01 measurement mode
inline constexpr quint8 kStream = 0x01; // 00 stop, 01 start
inline constexpr quint8 kRange = 0x02;
inline constexpr quint8 kRate = 0x04;
inline constexpr quint8 kInputType = 0x05;
inline constexpr quint8 kDigitalFilter = 0x06;
inline constexpr quint8 kSensorVoltage = 0x09;
inline constexpr quint8 kEnable10V = 0x0B;
inline constexpr quint8 kSubType = 0x0C;
inline constexpr quint8 kTare = 0x12;
inline constexpr quint8 kStrainType = 0x13;
inline constexpr quint8 kGaugeFactor = 0x14;
inline constexpr quint8 kTransverseRatio = 0x15;
inline constexpr quint8 kBridgeType = 0x16;
inline constexpr quint8 kShuntResistor = 0x1B;
inline constexpr quint8 kConfiguration = 0x31; // 00 request, 01 block follows, 02 store in flash
inline constexpr quint8 kWakeUp = 0x34;
} // namespace opcode

namespace configuration_argument {
inline constexpr quint8 kRequest = 0x00;
inline constexpr quint8 kBlockFollows = 0x01;
inline constexpr quint8 kStoreInFlash = 0x02;
} // namespace configuration_argument

// Rate index 5 is 20 samples per second, the rate the device streams at between measurements.
inline constexpr quint8 kIdleRateIndex = 5;

// Channel 1..4 -> mask 0x01, 0x02, 0x04, 0x08; any other channel -> 0 (no valid mask).
quint8 channelMask(int channel);

// Mask 0x01, 0x02, 0x04, 0x08 -> channel 1..4; anything else -> 0.
int channelFromMask(quint8 mask);

// opcode, mask, 00, 00, 00, argument.
QByteArray commandFrame(quint8 op, quint8 mask, quint8 argument);
// Writes the same six bytes into an existing buffer of at least 6 bytes.
void writeCommandFrame(QByteArray& buffer, quint8 op, quint8 mask, quint8 argument);

// opcode, mask, then the float's IEEE 754 single-precision bytes, least significant first.
QByteArray floatCommandFrame(quint8 op, quint8 mask, float value);

// Samples per second for a rate index 0..6; 0 for any other index.
quint16 rateForIndex(int rateIndex);

} // namespace kolix::controller
