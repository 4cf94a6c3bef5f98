#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The 6-byte frames the host sends to the device: no header, no length, no checksum.
namespace kolix::link {

inline constexpr int kCommandSize = 6;

namespace opcode {
inline constexpr std::uint8_t Mode = 0x00;
inline constexpr std::uint8_t Stream = 0x01;
inline constexpr std::uint8_t Rate = 0x04;
inline constexpr std::uint8_t Config = 0x31;
inline constexpr std::uint8_t Wake = 0x34;
inline constexpr std::uint8_t CalibrationRead = 0x40;
inline constexpr std::uint8_t StatusDump = 0x43;
} // namespace opcode

struct DeviceCommand
{
    // Opcode, channel mask (0 = device-wide) and a value byte in byte 5.
    static QByteArray make(std::uint8_t op, std::uint8_t mask = 0, std::uint8_t value = 0);
    // Float argument in bytes 2..5, IEEE-754 little-endian.
    static QByteArray makeFloat(std::uint8_t op, std::uint8_t mask, float value);

    static QByteArray wake() { return make(opcode::Wake); }
    static QByteArray calibrationRead() { return make(opcode::CalibrationRead); }
    static QByteArray statusDump() { return make(opcode::StatusDump, 0, 0x55); }
    static QByteArray rate(std::uint8_t code) { return make(opcode::Rate, 0, code); }
};

// Device rate code for a sample rate in Hz; anything not on the list gives 0 (1000 Hz).
std::uint8_t rateCodeForFrequency(int hz);

// Measurement records per emitted chunk at a sample rate in Hz.
int recordsPerChunk(int hz);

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

} // namespace kolix::link
