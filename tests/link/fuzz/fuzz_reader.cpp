/*
 * Feeds fuzz input through the measurement framer, the calibration assembler and the status
 * assembler, and aborts with qFatal as soon as any of them breaks a rule the checks below encode.
 * The first input byte picks the mode, the CRC gate and the chunk size. The rest of the input is
 * read as pairs of a length byte and that many data bytes, and each pair is one read. CheckingSink
 * receives every framer event and checks each record delivered in a chunk, reading the framer's
 * gate through a pointer that must be set before the first feed.
 */
#include "fuzz_reader.h"

#include "link/measurement_framer.h"
#include "protocol/crc16.h"
#include "protocol/reply_frames.h"

#include <QByteArray>
#include <QtGlobal>
#include <cmath>
#include <cstring>

using namespace kolix::link;
using namespace kolix::protocol;

namespace {

struct CheckingSink final : FramerEvents
{
    const MeasurementFramer* framer = nullptr;

    void framerLog(const QString&) override {}
    void framerWarning(const QString&) override {}
    void resyncDropped(int, qsizetype, const char*, qsizetype headLen) override
    {
        if (headLen < 0 || headLen > 6)
            qFatal("resync head length %lld", static_cast<long long>(headLen));
    }
    void aggressiveSkip(qsizetype) override {}
    void sequenceGap(uint lost) override
    {
        if (lost < 1 || lost > 4096)
            qFatal("impossible sequence gap %u", lost);
    }
    void silenceEnded(qint64 silentMs, qint64, int recordsInRead) override
    {
        if (silentMs <= 0 || recordsInRead < 1)
            qFatal("resumed after %lld ms with %d records", static_cast<long long>(silentMs),
                   recordsInRead);
    }
    void chunkReady(const QByteArray& chunk, int chunkSize) override
    {
        // A chunk cut short by a silence holds at least one record.
        if (chunk.isEmpty() || chunk.size() > chunkSize || chunk.size() % kRecordSize != 0)
            qFatal("chunk of %lld bytes for size %d", static_cast<long long>(chunk.size()),
                   chunkSize);
        // The gate never switches itself on, so a gate still on now was on for every record.
        const bool gate = framer->crcGate();
        for (qsizetype at = 0; at < chunk.size(); at += kRecordSize)
            checkRecord(reinterpret_cast<const unsigned char*>(chunk.constData() + at), gate);
    }

    // Checks one record in place: the end marker at bytes 38 and 39, four finite floats no larger
    // than 1e30 in bytes 0 to 15, and a non-zero device time in bytes 23 to 26. With the gate on
    // it also checks the little-endian CRC at bytes 29 and 30, computed over bytes 0 to 28.
    static void checkRecord(const unsigned char* r, bool gate)
    {
        if (r[38] != 0xAA || r[39] != 0x55)
            qFatal("record without end marker delivered");
        for (int ch = 0; ch < 4; ++ch) {
            float v;
            // Copying with memcpy avoids reading the float straight out of an unaligned byte
            // buffer.
            std::memcpy(&v, r + 4 * ch, 4);
            if (!std::isfinite(v) || std::fabs(v) > 1e30f)
                qFatal("record with an impossible value delivered");
        }
        if ((r[23] | r[24] | r[25] | r[26]) == 0)
            qFatal("record with device time 0 delivered");
        if (gate && crc16X25(r, 29) != quint16(r[29] | r[30] << 8))
            qFatal("record with a bad CRC delivered with the gate on");
    }
};

class Input
{
public:
    // Reads from a buffer it does not own, so the caller must keep the data alive while the Input
    // is used.
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    // Past the end it returns 0 rather than failing, so a trailing length byte with nothing after
    // it still gives an empty read.
    std::uint8_t byte() { return empty() ? 0 : m_data[m_pos++]; }
    QByteArray take(std::size_t n)
    {
        // Clamps the length to what is left, so a length larger than the rest takes only the rest
        // and m_pos never passes m_size.
        n = std::min(n, m_size - m_pos);
        QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(n));
        m_pos += n;
        return out;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The control byte picks one of these chunk sizes, each a multiple of 40.
constexpr int kChunkSizes[] = {40, 80, 160, 400, 800};

} // namespace

int fuzzReaderBytes(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    const std::uint8_t control = in.byte();
    const int mode = control & 0x03; // measurement, calibration, status, all three in turn
    const bool gate = control & 0x04;
    // Example: control 0x1D gives mode 1 (calibration only), turns the gate on through bit 2, and
    // gives (0x1D >> 3) % 5 = 3, so a chunk size of 400.
    const int chunk = kChunkSizes[(control >> 3) % 5];

    CheckingSink sink;
    FramerLogBudget budget;
    MeasurementFramer framer(sink, budget);
    // Must be set before the first feed, because chunkReady reads the gate through this pointer.
    sink.framer = &framer;
    framer.setChunkSize(chunk);
    framer.setCrcCheckEnabled(gate);
    CalibrationFrameAssembler calibration;
    StatusFrameAssembler status;

    qint64 now = 0;
    int round = 0;
    while (!in.empty()) {
        // Each read: a split length byte, then that many bytes (0 means a long read).
        const std::uint8_t split = in.byte();
        // A length byte of 0 asks for 4096 bytes, the largest read this harness feeds, and take
        // trims it to what remains.
        const QByteArray bytes = in.take(split == 0 ? 4096 : split);
        // The clock moves 3 per unit of the length byte, so after a read with length byte 0 the
        // framer sees the bytes arrive at the same time as the previous read.
        now += split * 3;
        // In mode 3, successive reads go to the framer, then calibration, then status, so one
        // input mixes all three streams.
        const int m = mode == 3 ? round++ % 3 : mode;
        if (m == 0) {
            framer.feed(bytes, now);
            if (framer.bufferedBytes() > kMaxRxBufferBytes)
                qFatal("framing buffer kept %lld bytes",
                       static_cast<long long>(framer.bufferedBytes()));
        } else if (m == 1) {
            QByteArray payload;
            const auto outcome = calibration.feed(bytes, nullptr, &payload);
            if (outcome == CalibrationFrameAssembler::Outcome::Complete &&
                payload.size() != kCalibrationBlockSize)
                qFatal("calibration payload of %lld bytes", static_cast<long long>(payload.size()));
            // The limit leaves room for one frame plus a 4096-byte read, which is the most a
            // single read here can add.
            if (calibration.size() > kCalibrationFrameSize + 4096)
                qFatal("calibration buffer grew to %lld",
                       static_cast<long long>(calibration.size()));
        } else {
            QByteArray frame;
            if (status.feed(bytes, &frame)) {
                if ((frame.size() != kStatusFrameShort && frame.size() != kStatusFrameLong) ||
                    !frame.startsWith(QByteArray("\xAA\xAA\x43", 3)))
                    qFatal("malformed status frame delivered");
            }
            // A bound of the same kind as above, with 512 in place of the calibration frame size.
            if (status.size() > 512 + 4096)
                qFatal("status buffer grew to %lld", static_cast<long long>(status.size()));
        }
    }
    // Always returns 0, because failures end the process through qFatal instead.
    return 0;
}
