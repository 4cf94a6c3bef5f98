/*
 * Builds the six-byte device command frames and maps channels to one-bit masks and rate indexes to
 * samples per second, with no I/O. Every frame holds the opcode in byte 0 and the mask in byte 1.
 * commandFrame and writeCommandFrame put zeros in bytes 2 to 4 and the argument in byte 5, while
 * floatCommandFrame fills bytes 2 to 5 with the float's bits.
 */
#include "controller/device_commands.h"

#include <QtEndian>
#include <array>
#include <cstring>

namespace kolix::controller {

quint8 channelMask(int channel)
{
    if (channel < 1 || channel > 4) {
        return 0;
    }
    // Channel 3, for example, shifts 1 left by 2 and gives 0x04.
    return static_cast<quint8>(1u << (channel - 1));
}

int channelFromMask(quint8 mask)
{
    switch (mask) {
    case 0x01:
        return 1;
    case 0x02:
        return 2;
    case 0x04:
        return 3;
    case 0x08:
        return 4;
    // A mask with several bits set, such as 0x03, names no single channel and gives 0.
    default:
        return 0;
    }
}

void writeCommandFrame(QByteArray& buffer, quint8 op, quint8 mask, quint8 argument)
{
    // The buffer only grows here, and any bytes past the sixth are left as they were.
    if (buffer.size() < kCommandFrameSize) {
        buffer.resize(kCommandFrameSize);
    }
    buffer[0] = static_cast<char>(op);
    buffer[1] = static_cast<char>(mask);
    buffer[2] = 0;
    buffer[3] = 0;
    buffer[4] = 0;
    buffer[5] = static_cast<char>(argument);
}

QByteArray commandFrame(quint8 op, quint8 mask, quint8 argument)
{
    QByteArray frame(kCommandFrameSize, '\0');
    writeCommandFrame(frame, op, mask, argument);
    return frame;
}

QByteArray floatCommandFrame(quint8 op, quint8 mask, float value)
{
    QByteArray frame(kCommandFrameSize, '\0');
    frame[0] = static_cast<char>(op);
    frame[1] = static_cast<char>(mask);
    quint32 bits = 0;
    // Copies the bit pattern, so 1.0f (0x3F800000) ends as 00 00 80 3F in bytes 2 to 5.
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, frame.data() + 2);
    return frame;
}

quint16 rateForIndex(int rateIndex)
{
    static constexpr std::array<quint16, 7> kRates{1000, 500, 200, 100, 50, 20, 4};
    // Index 5 gives 20; negative or larger indexes give 0.
    if (rateIndex < 0 || rateIndex >= static_cast<int>(kRates.size())) {
        return 0;
    }
    return kRates[static_cast<size_t>(rateIndex)];
}

} // namespace kolix::controller
