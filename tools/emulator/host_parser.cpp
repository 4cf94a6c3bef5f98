/*
 * Splits the host's bytes into events passed to the caller's sink. feed appends bytes until the
 * current unit is full, reports it, and switches to payload collection when a frame announces one.
 * Before new bytes count, expireStale drops a unit that went silent too long through reset, which
 * reports the leftovers as Discarded and returns to frame collection.
 */
#include "tools/emulator/host_parser.h"

#include "protocol/host_stream.h"
#include "tools/emulator/wire.h"

namespace kolix::emu {

void HostFrameParser::expireStale(qint64 nowMs, const Sink& sink)
{
    // With nothing buffered between frames there is nothing to expire. A payload that was
    // announced but has no bytes yet still times out.
    if (m_buffer.isEmpty() && m_collecting == Kind::Frame)
        return;
    const qint64 limit =
        m_collecting == Kind::Frame ? kPartialFrameTimeoutMs : kPayloadIdleTimeoutMs;
    // Example: half a frame at 1000 ms, next bytes at 1150 ms; 150 > 100, so the half frame is
    // discarded before the new bytes start a fresh one.
    if (nowMs - m_lastByteMs > limit)
        reset(sink);
}

void HostFrameParser::reset(const Sink& sink)
{
    // Reports even an empty buffer while a payload is awaited, so the sink learns the announced
    // payload was abandoned.
    if (!m_buffer.isEmpty() || m_collecting != Kind::Frame)
        sink({Kind::Discarded, m_buffer});
    m_buffer.clear();
    m_expected = kFrameSize;
    m_collecting = Kind::Frame;
}

void HostFrameParser::feed(const char* data, qsizetype len, qint64 nowMs, const Sink& sink)
{
    if (len <= 0)
        return;
    // Must run before m_lastByteMs is updated, since the silence is measured from the previous
    // byte.
    expireStale(nowMs, sink);
    m_lastByteMs = nowMs;
    qsizetype pos = 0;
    while (pos < len) {
        // Takes only what completes the current unit. Example: 10 bytes while idle: 6 complete a
        // frame; if it announces nothing, the other 4 stay pending.
        const qsizetype take = qMin(len - pos, m_expected - m_buffer.size());
        m_buffer.append(data + pos, take);
        pos += take;
        if (m_buffer.size() < m_expected)
            break;
        // The next state is set before the sink runs, so inPayload() and pendingBytes() already
        // describe the following unit.
        const Kind done = m_collecting;
        QByteArray complete = m_buffer;
        m_buffer.clear();
        m_expected = kFrameSize;
        m_collecting = Kind::Frame;
        if (done == Kind::Frame) {
            const int payload = protocol::payloadAnnouncedBy(complete.constData());
            if (payload > 0) {
                m_expected = payload;
                // Only the configuration block size selects a configuration payload; any other
                // positive size is treated as calibration.
                m_collecting = payload == kConfigurationBlockSize ? Kind::ConfigurationPayload
                                                                  : Kind::CalibrationPayload;
            }
        }
        m_buffer.reserve(m_expected);
        sink({done, complete});
    }
}

} // namespace kolix::emu
