/*
 * Builds the fixed six-byte command frames, maps a sample rate to its device rate code and chunk
 * size, and turns any write back into a command log entry. commandLogName reads a frame by its
 * opcode and byte 5, and commandLogEntry joins that name with the length and hexBytes of the same
 * bytes.
 */
#include "link/device_command.h"

#include <cstring>

namespace kolix::link {

QByteArray DeviceCommand::make(std::uint8_t op, std::uint8_t mask, std::uint8_t value)
{
    QByteArray frame(kCommandSize, '\0');
    frame[0] = static_cast<char>(op);
    frame[1] = static_cast<char>(mask);
    frame[5] = static_cast<char>(value);
    return frame;
}

QByteArray DeviceCommand::makeFloat(std::uint8_t op, std::uint8_t mask, float value)
{
    // make leaves byte 5 zero; the loop fills bytes 2..5 lowest byte first whatever the host
    // order, so 1.0f (bits 0x3F800000) gives 00 00 80 3F.
    QByteArray frame = make(op, mask);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        frame[2 + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return frame;
}

std::uint8_t rateCodeForFrequency(int hz)
{
    switch (hz) {
    case 1000:
        return 0;
    case 500:
        return 1;
    case 200:
        return 2;
    case 100:
        return 3;
    case 50:
        return 4;
    case 20:
        return 5;
    case 4:
        return 6;
    default:
        return 0;
    }
}

// From 50 Hz up, rate divided by records per chunk is 50 each time: 1000/20, 500/10, 200/4, 100/2,
// 50/1.
int recordsPerChunk(int hz)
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

QString commandLogName(const QByteArray& data)
{
    // Only six-byte writes are decoded; others are told apart by size alone.
    if (data.size() != kCommandSize)
        return data.size() < 1200 ? QStringLiteral("RAW_TX")
                                  : QStringLiteral("UPLOAD_CONFIG_BLOCK");
    const auto op = static_cast<std::uint8_t>(data[0]);
    // Byte 5 is make()'s value byte; for opcodes 0x00 and 0x01 zero and non-zero get different
    // names.
    const bool lastZero = data[5] == 0;
    switch (op) {
    case 0x00:
        return lastZero ? QStringLiteral("SETTINGS_MODE") : QStringLiteral("MEASURE_MODE");
    case 0x01:
        return lastZero ? QStringLiteral("STOP") : QStringLiteral("START");
    case 0x02:
        return QStringLiteral("RANGE_SELECT");
    case 0x04:
        return QStringLiteral("RATE_SELECT");
    case 0x0B:
        return QStringLiteral("EXCITATION_10V");
    case 0x16:
        return QStringLiteral("BRIDGE_TYPE");
    case 0x2A:
        return QStringLiteral("CALIB_CMD");
    case 0x2E:
        return QStringLiteral("BACK");
    case 0x30:
        return QStringLiteral("LED_CTRL");
    case 0x31:
        return QStringLiteral("DOWNLOAD_CONFIG");
    case 0x34:
        return QStringLiteral("WAKE");
    // Unknown opcodes are named in two-digit hex: 0x05 gives "CMD_0x05".
    default:
        return QStringLiteral("CMD_0x") +
               QString::number(op, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
}

QString hexBytes(const char* data, qsizetype len)
{
    static constexpr char digits[] = "0123456789abcdef";
    if (len <= 0)
        return {};
    // Pre-filled with spaces so only digit pairs are written: two bytes give "aa 01", five
    // characters.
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
    return QStringLiteral("%1 len=%2 data=%3")
        .arg(commandLogName(data))
        .arg(data.size())
        .arg(hexBytes(data));
}

} // namespace kolix::link
