/*
 * Builds the 6-byte host frames, maps rate codes and channel masks in both directions, and formats
 * writes for the command log. make allocates a zeroed frame and delegates to write. makeFloat
 * starts from make and then overwrites bytes 2..5 with the float. commandLogEntry combines
 * commandLogName with hexBytes, and names writes that are not 6 bytes long by their size.
 */
#include "protocol/device_command.h"

#include "protocol/configuration_block.h"

#include <cstring>

namespace kolix::protocol {

QByteArray DeviceCommand::make(Opcode op, std::uint8_t mask, std::uint8_t value)
{
    QByteArray frame(kCommandSize, '\0');
    write(frame, op, mask, value);
    return frame;
}

void DeviceCommand::write(QByteArray& buffer, Opcode op, std::uint8_t mask, std::uint8_t value)
{
    // The buffer only grows: a longer buffer keeps its size, and its bytes past index 5 are left
    // untouched.
    if (buffer.size() < kCommandSize)
        buffer.resize(kCommandSize);
    buffer[0] = static_cast<char>(op);
    buffer[1] = static_cast<char>(mask);
    // Bytes 2..4 are cleared explicitly because a reused buffer may still hold an earlier float
    // argument there.
    buffer[2] = 0;
    buffer[3] = 0;
    buffer[4] = 0;
    buffer[5] = static_cast<char>(value);
}

QByteArray DeviceCommand::makeFloat(Opcode op, std::uint8_t mask, float value)
{
    QByteArray frame = make(op, mask);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The bytes go low first. For example, 1.0f (bits 0x3F800000) becomes 00 00 80 3F in bytes
    // 2..5, replacing the value byte make put in byte 5.
    for (int i = 0; i < 4; ++i)
        frame[2 + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return frame;
}

std::uint16_t rateForIndex(int rateIndex)
{
    if (rateIndex < 0 || rateIndex >= static_cast<int>(kRateTable.size()))
        return 0;
    return kRateTable[static_cast<std::size_t>(rateIndex)];
}

std::uint8_t rateCodeForFrequency(int hz)
{
    // This is a linear search of the seven entries. For example, 20 Hz gives code 5, while 30 Hz
    // finds nothing and falls back to 0.
    for (std::size_t code = 0; code < kRateTable.size(); ++code) {
        if (kRateTable[code] == hz)
            return static_cast<std::uint8_t>(code);
    }
    return 0;
}

std::uint8_t channelMask(int channel)
{
    if (channel < 1 || channel > 4)
        return 0;
    // For example, channel 3 gives 1 << 2 = 0x04.
    return static_cast<std::uint8_t>(1u << (channel - 1));
}

int channelFromMask(std::uint8_t mask)
{
    // Only the four single-bit masks match. A combined mask such as 0x03, or 0, gives 0.
    for (int channel = 1; channel <= 4; ++channel) {
        if (channelMask(channel) == mask)
            return channel;
    }
    return 0;
}

QString commandLogName(const QByteArray& data)
{
    // The 1200-byte configuration block and any longer write, such as the 2118-byte calibration
    // payload, are logged as UPLOAD_CONFIG_BLOCK.
    if (data.size() != kCommandSize)
        return data.size() < kConfigurationBlockSize ? QStringLiteral("RAW_TX")
                                                     : QStringLiteral("UPLOAD_CONFIG_BLOCK");
    const auto op = static_cast<Opcode>(data[0]);
    // Mode and Stream frames differ only in byte 5, so that byte picks their name.
    const bool lastZero = data[5] == 0;
    switch (op) {
    case Opcode::Mode:
        return lastZero ? QStringLiteral("SETTINGS_MODE") : QStringLiteral("MEASURE_MODE");
    case Opcode::Stream:
        return lastZero ? QStringLiteral("STOP") : QStringLiteral("START");
    case Opcode::Range:
        return QStringLiteral("RANGE_SELECT");
    case Opcode::Rate:
        return QStringLiteral("RATE_SELECT");
    case Opcode::Enable10V:
        return QStringLiteral("EXCITATION_10V");
    case Opcode::BridgeType:
        return QStringLiteral("BRIDGE_TYPE");
    case Opcode::CalibrationStep:
        return QStringLiteral("CALIB_CMD");
    case Opcode::CalibrationMenu:
        return QStringLiteral("BACK");
    case Opcode::LedControl:
        return QStringLiteral("LED_CTRL");
    case Opcode::Configuration:
        return QStringLiteral("DOWNLOAD_CONFIG");
    case Opcode::WakeUp:
        return QStringLiteral("WAKE");
    default:
        // Opcodes without a case here, such as InputType, are logged as their two-digit hex value,
        // for example "CMD_0x05".
        return QStringLiteral("CMD_0x") + QString::number(static_cast<std::uint8_t>(op), 16)
                                              .toUpper()
                                              .rightJustified(2, QLatin1Char('0'));
    }
}

QString hexBytes(const char* data, qsizetype len)
{
    static constexpr char digits[] = "0123456789abcdef";
    if (len <= 0)
        return {};
    // Each byte takes two digits plus a separating space, minus the final space. For example, 3
    // bytes give 8 characters, with the spaces already in place.
    QString out(len * 3 - 1, QLatin1Char(' '));
    QChar* p = out.data();
    for (qsizetype i = 0; i < len; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        p[i * 3] = QLatin1Char(digits[b >> 4]);
        p[i * 3 + 1] = QLatin1Char(digits[b & 0x0F]);
    }
    return out;
}

QString commandLogEntry(const QByteArray& data)
{
    // For example, the start frame logs as "START len=6 data=01 00 00 00 00 01".
    return QStringLiteral("%1 len=%2 data=%3")
        .arg(commandLogName(data))
        .arg(data.size())
        .arg(hexBytes(data));
}

} // namespace kolix::protocol
