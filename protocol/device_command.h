#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// The 6-byte frames the host sends to the device: opcode, channel mask (0 = device-wide), four
// argument bytes. No header, no length, no checksum.
namespace kolix::protocol {

inline constexpr int kCommandSize = 6;

enum class Opcode : std::uint8_t
{
    Mode = 0x00,   // 00 settings mode, 01 measurement mode
    Stream = 0x01, // 00 stop, 01 start
    Range = 0x02,
    Rate = 0x04,
    InputType = 0x05,
    DigitalFilter = 0x06,
    SensorVoltage = 0x09,
    Enable10V = 0x0B,
    SubType = 0x0C,
    Tare = 0x12,
    StrainType = 0x13,
    GaugeFactor = 0x14,
    TransverseRatio = 0x15,
    BridgeType = 0x16,
    ShuntResistor = 0x1B,
    CalibrationStep = 0x2A,
    CalibrationMenu = 0x2E, // leaves the calibration menu ("BACK" in the command log)
    BootLoader = 0x2F,
    LedControl = 0x30,
    Configuration = 0x31, // see ConfigurationArgument
    WakeUp = 0x34,
    CalibrationRead = 0x40,
    CalibrationUpload = 0x41,
    CalibrationStore = 0x42,
    StatusDump = 0x43,
};

// The argument byte of Opcode::Configuration.
namespace configuration_argument {
inline constexpr std::uint8_t kRequest = 0x00;
inline constexpr std::uint8_t kBlockFollows = 0x01;
inline constexpr std::uint8_t kStoreInFlash = 0x02;
} // namespace configuration_argument

// The argument byte that guards the calibration upload and store commands.
inline constexpr std::uint8_t kCalibrationGuardByte = 0xA5;

struct DeviceCommand
{
    // Opcode, channel mask and a value byte in byte 5.
    static QByteArray make(Opcode op, std::uint8_t mask = 0, std::uint8_t value = 0);
    // Float argument in bytes 2..5, IEEE-754 little-endian.
    static QByteArray makeFloat(Opcode op, std::uint8_t mask, float value);
    // The same six bytes as make(), written over an existing buffer (grown to 6 bytes if shorter).
    static void write(QByteArray& buffer, Opcode op, std::uint8_t mask, std::uint8_t value);

    static QByteArray settingsMode() { return make(Opcode::Mode, 0, 0); }
    static QByteArray measureMode() { return make(Opcode::Mode, 0, 1); }
    static QByteArray stop() { return make(Opcode::Stream, 0, 0); }
    static QByteArray start() { return make(Opcode::Stream, 0, 1); }
    static QByteArray configurationRequest()
    {
        return make(Opcode::Configuration, 0, configuration_argument::kRequest);
    }
    static QByteArray wake() { return make(Opcode::WakeUp); }
    static QByteArray calibrationRead() { return make(Opcode::CalibrationRead); }
    static QByteArray statusDump() { return make(Opcode::StatusDump, 0, 0x55); }
    static QByteArray rate(std::uint8_t code) { return make(Opcode::Rate, 0, code); }
};

// Sample rates in Hz by device rate code 0..6.
inline constexpr std::array<std::uint16_t, 7> kRateTable{1000, 500, 200, 100, 50, 20, 4};

// Rate code 5 (20 samples per second): the rate the device streams at between measurements.
inline constexpr std::uint8_t kIdleRateIndex = 5;

// Samples per second for a rate code 0..6; 0 for any other code.
std::uint16_t rateForIndex(int rateIndex);

// Device rate code for a sample rate in Hz; anything not in the table gives 0 (1000 Hz).
std::uint8_t rateCodeForFrequency(int hz);

// Measurement records per emitted chunk at a sample rate in Hz.
constexpr int recordsPerChunk(int hz)
{
    switch (hz) {
    case 1000:
        return 20;
    case 500:
        return 10;
    case 200:
        return 4;
    case 100:
        return 2;
    default:
        return 1;
    }
}

// Channel 1..4 -> mask 0x01, 0x02, 0x04, 0x08; any other channel -> 0 (no valid mask).
std::uint8_t channelMask(int channel);

// Mask 0x01, 0x02, 0x04, 0x08 -> channel 1..4; anything else -> 0.
int channelFromMask(std::uint8_t mask);

// The name a write gets in the command log: 6-byte writes are named by their opcode.
QString commandLogName(const QByteArray& data);

// "aa 55 01" style: lower-case hex pairs separated by single spaces.
QString hexBytes(const char* data, qsizetype len);
inline QString hexBytes(const QByteArray& data)
{
    return hexBytes(data.constData(), data.size());
}

// One command log entry after the time stamp: "<name> len=<n> data=<hex>".
QString commandLogEntry(const QByteArray& data);

} // namespace kolix::protocol
