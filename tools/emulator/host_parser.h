#pragma once

#include <QByteArray>

#include <functional>

namespace kolix::emu {

// Splits the host's byte stream into 6-byte frames and the two payloads that follow 31..01
// (1200 bytes) and 41..A5 (2118 bytes), whatever the read boundaries. The line has no framing of
// its own, so a partial frame left hanging longer than a host would ever pause inside one write
// is dropped to regain alignment, and a payload whose rest never comes is abandoned.
class HostFrameParser
{
public:
    enum class Kind
    {
        Frame,
        ConfigurationPayload,
        CalibrationPayload,
        Discarded
    };
    struct Event
    {
        Kind kind;
        QByteArray bytes;
    };
    using Sink = std::function<void(const Event&)>;

    static constexpr qint64 kPartialFrameTimeoutMs = 100;
    // The host's GUI thread, which paces payload pieces, may be blocked for seconds by its own
    // device sequences; only a much longer silence means the rest is never coming.
    static constexpr qint64 kPayloadIdleTimeoutMs = 5000;

    void feed(const char* data, qsizetype len, qint64 nowMs, const Sink& sink);
    // Drops what is buffered (e.g. on unplug), reporting it as Discarded.
    void reset(const Sink& sink);

    bool inPayload() const { return m_expected != 6; }
    qsizetype pendingBytes() const { return m_buffer.size(); }

private:
    void expireStale(qint64 nowMs, const Sink& sink);

    QByteArray m_buffer;
    qsizetype m_expected = 6;
    Kind m_collecting = Kind::Frame;
    qint64 m_lastByteMs = 0;
};

} // namespace kolix::emu
