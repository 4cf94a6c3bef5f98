#pragma once

#include <QByteArray>

// How the device takes the host's bytes apart: 6-byte frames, and after the two frames that
// announce one, a payload that is no frame. The line has no framing of its own, so a device
// that lost the rest of a payload still counts the next bytes into it.
namespace kolix::protocol {

// Payload bytes that follow a complete 6-byte frame: the configuration block after
// 31 00 00 00 00 01, the calibration upload after 41 00 00 00 00 A5, else 0.
int payloadAnnouncedBy(const char* frame);

// Follows the bytes the host has sent, in order, and tells whether they stop inside a payload.
class HostStreamPosition
{
public:
    // True when a payload ended within these bytes.
    bool sent(const char* data, qsizetype len);
    bool sent(const QByteArray& bytes) { return sent(bytes.constData(), bytes.size()); }
    // Nothing sent yet: the device is taken to be waiting for a frame.
    void restart();

    bool insidePayload() const { return m_payloadLeft > 0; }
    // Bytes of the payload under way that the device still waits for; 0 outside a payload.
    qsizetype payloadBytesLeft() const { return m_payloadLeft; }

private:
    char m_frame[6] = {};
    int m_frameBytes = 0;
    qsizetype m_payloadLeft = 0;
};

} // namespace kolix::protocol
