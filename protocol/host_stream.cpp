/*
 * Replays the host's outgoing bytes the way the device parses them, to know whether the device
 * still waits for payload bytes. sent passes bytes through one at a time: inside a payload they
 * are only counted off, and otherwise they fill a 6-byte frame. Each completed frame is handed to
 * payloadAnnouncedBy to learn how many payload bytes follow it. State carries across calls, so
 * frames and payloads may be split over any number of writes.
 */
#include "protocol/host_stream.h"

#include "protocol/calibration_block.h"
#include "protocol/configuration_block.h"
#include "protocol/device_command.h"

#include <algorithm>

namespace kolix::protocol {

namespace {

bool isFrame(const char* f, Opcode op, std::uint8_t argument)
{
    // The mask and the three middle bytes must all be zero, so a frame with a channel mask never
    // announces a payload.
    return static_cast<std::uint8_t>(f[0]) == static_cast<std::uint8_t>(op) && f[1] == 0 &&
           f[2] == 0 && f[3] == 0 && f[4] == 0 && static_cast<std::uint8_t>(f[5]) == argument;
}

} // namespace

int payloadAnnouncedBy(const char* frame)
{
    if (isFrame(frame, Opcode::Configuration, configuration_argument::kBlockFollows))
        return kConfigurationBlockSize;
    if (isFrame(frame, Opcode::CalibrationUpload, kCalibrationGuardByte))
        return kCalibrationPayloadSize;
    return 0;
}

bool HostStreamPosition::sent(const char* data, qsizetype len)
{
    bool ended = false;
    qsizetype pos = 0;
    while (pos < len) {
        if (m_payloadLeft > 0) {
            // A write may cover only part of the payload, or run past its end into the next frame.
            const qsizetype take = std::min(m_payloadLeft, len - pos);
            m_payloadLeft -= take;
            pos += take;
            // Once set, ended stays true, even if a later frame in the same call opens another
            // payload.
            ended = ended || m_payloadLeft == 0;
            continue;
        }
        m_frame[m_frameBytes++] = data[pos++];
        if (m_frameBytes == kCommandSize) {
            m_frameBytes = 0;
            // Frames that announce nothing give 0, so the next byte begins a new frame.
            m_payloadLeft = payloadAnnouncedBy(m_frame);
        }
    }
    return ended;
}

void HostStreamPosition::restart()
{
    m_frameBytes = 0;
    m_payloadLeft = 0;
}

} // namespace kolix::protocol
