#include "tools/emulator/host_parser.h"

#include "protocol/device_command.h"
#include "tools/emulator/wire.h"

namespace kolix::emu {

namespace {

using protocol::Opcode;

bool isFrame(const QByteArray& f, Opcode op, quint8 arg)
{
    return static_cast<Opcode>(f[0]) == op && f[1] == 0 && f[2] == 0 && f[3] == 0 && f[4] == 0 &&
           static_cast<quint8>(f[5]) == arg;
}

} // namespace

void HostFrameParser::expireStale(qint64 nowMs, const Sink& sink)
{
    if (m_buffer.isEmpty() && m_collecting == Kind::Frame)
        return;
    const qint64 limit =
        m_collecting == Kind::Frame ? kPartialFrameTimeoutMs : kPayloadIdleTimeoutMs;
    if (nowMs - m_lastByteMs > limit)
        reset(sink);
}

void HostFrameParser::reset(const Sink& sink)
{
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
    expireStale(nowMs, sink);
    m_lastByteMs = nowMs;
    qsizetype pos = 0;
    while (pos < len) {
        const qsizetype take = qMin(len - pos, m_expected - m_buffer.size());
        m_buffer.append(data + pos, take);
        pos += take;
        if (m_buffer.size() < m_expected)
            break;
        const Kind done = m_collecting;
        QByteArray complete = m_buffer;
        m_buffer.clear();
        m_expected = kFrameSize;
        m_collecting = Kind::Frame;
        if (done == Kind::Frame) {
            if (isFrame(complete, Opcode::Configuration,
                        protocol::configuration_argument::kBlockFollows)) {
                m_expected = kConfigurationBlockSize;
                m_collecting = Kind::ConfigurationPayload;
            } else if (isFrame(complete, Opcode::CalibrationUpload,
                               protocol::kCalibrationGuardByte)) {
                m_expected = kCalibrationPayloadSize;
                m_collecting = Kind::CalibrationPayload;
            }
        }
        m_buffer.reserve(m_expected);
        sink({done, complete});
    }
}

} // namespace kolix::emu
