#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <array>

// The device's calibration table: 529 float32 values, little-endian, in fixed regions. Pure
// code, no I/O, so the exact bytes can be checked and fuzzed on their own.
namespace kolix::protocol {

inline constexpr int kCalibrationValueCount = 529;
inline constexpr int kCalibrationBlockSize = kCalibrationValueCount * 4; // 2116
inline constexpr int kCalibrationChecksumSize = 2;
inline constexpr int kCalibrationPayloadSize = kCalibrationBlockSize + kCalibrationChecksumSize;

// Region boundaries: first index of each region.
inline constexpr int kAdcGainFirst = 252;
inline constexpr int kCurrentSourceFirst = 504;
inline constexpr int kDacFirst = 512;
inline constexpr int kCalStateIndex = 528;

// Firmware versions below this refuse calibration upload and flash store; 4.02 is the first
// version that passes.
inline constexpr double kMinCalibrationFirmware = 4.015;

using CalibrationValues = std::array<float, kCalibrationValueCount>;

// "ADC_Offset[i]", "ADC_Gain[i-252]", "Akim_Kaynagi[i-504]", "DAC[i-512]" or "CalState".
QString calibrationLabel(int index);

// Sum of the bytes as unsigned numbers, modulo 65536.
quint16 calibrationChecksum(QByteArrayView block);

// The 2116-byte block of the values in index order.
QByteArray calibrationBlockFromValues(const CalibrationValues& values);

// The block followed by its checksum, low byte first: 2118 bytes.
QByteArray calibrationUploadPayload(const CalibrationValues& values);

// Value i of a block (bytes 4i..4i+3); the block must hold at least 4i+4 bytes.
float calibrationValueAt(QByteArrayView block, int index);

} // namespace kolix::protocol
