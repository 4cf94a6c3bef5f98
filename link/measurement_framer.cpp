/*
 * Turns the incoming byte stream into checked 40-byte records and hands them on in chunks. Each
 * read is appended to m_rx, and m_head marks where unframed bytes begin; process() advances it
 * record by record, and feed() removes the consumed prefix once per read. findBoundary() and
 * dropOne() realign on the AA 55 end marker and jump ahead when realignment drags on.
 * validatePacket() filters candidates, and good records collect in m_valid until emitChunks() or a
 * line silence sends them on. The CRC gate adds a CRC check and sequence tracking, and can switch
 * itself off.
 */
#include "link/measurement_framer.h"

#include "link/link_timing.h"
#include "platform/timescale.h"
#include "protocol/crc16.h"
#include "protocol/device_command.h"

#include <cmath>
#include <cstring>

namespace kolix::link {
namespace {

constexpr unsigned char kMarker0 = 0xAA;
constexpr unsigned char kMarker1 = 0x55;
// The end marker occupies the last two bytes, 38 and 39, of a 40-byte record.
constexpr int kMarkerOffset = 38;
constexpr int kSeqOffset = 27;
constexpr int kCrcOffset = 29;
constexpr int kTimeOffset = 23;
// Sequence steps of 2 to this value count as lost records, taken modulo 2^16. For example,
// last=65535 and seq=1 give d=2, so one record was lost. Any larger step, or a backward one, is
// logged as a rebase instead.
constexpr int kMaxGap = 4097;
constexpr float kValueLimit = 1e30f;

inline const unsigned char* bytes(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}

inline bool hasMarker(const unsigned char* record)
{
    return record[kMarkerOffset] == kMarker0 && record[kMarkerOffset + 1] == kMarker1;
}

// Assembles the four bytes little-endian regardless of host order. memcpy reinterprets the bits
// without breaking aliasing rules.
inline float floatAt(const unsigned char* p)
{
    const std::uint32_t bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                               std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Each true answer spends one unit of budget. Once the budget reaches zero, this returns false for
// good, because the counters are never refilled.
inline bool logWithin(int& budget)
{
    if (budget <= 0)
        return false;
    --budget;
    return true;
}

} // namespace

QString resyncLine(int invalidCount, qsizetype rxBuf, const char* head, qsizetype headLen)
{
    return QStringLiteral("SR RESYNC invalid=%1 rxBuf=%2 head=[%3]")
        .arg(invalidCount)
        .arg(rxBuf)
        .arg(protocol::hexBytes(head, headLen));
}

QString aggressiveSkipLine(qsizetype rxBuf)
{
    return QStringLiteral("SR RESYNC_AGGRESSIVE skip 40 bytes, rxBuf=%1").arg(rxBuf);
}

FramerLogBudget& FramerLogBudget::processWide()
{
    // A function-local static, so every framer built with the default budget shares these
    // counters.
    static FramerLogBudget budget;
    return budget;
}

MeasurementFramer::MeasurementFramer(FramerEvents& events, FramerLogBudget& budget)
    : m_events(events), m_budget(budget)
{
}

void MeasurementFramer::feed(const char* data, qsizetype len, qint64 steadyMs, qint64 wallMs)
{
    // A zero-length feed still runs framing over whatever is already buffered.
    if (len > 0)
        m_rx.append(data, len);
    process(steadyMs, wallMs);
    // One compaction per read instead of a front removal per record.
    if (m_head > 0) {
        m_rx.remove(0, m_head);
        m_head = 0;
    }
}

void MeasurementFramer::clearBuffers()
{
    m_rx.clear();
    m_head = 0;
    m_valid.clear();
    m_seqValid = false;
}

// Only unframed bytes are dropped; records already validated in m_valid are kept.
void MeasurementFramer::discardOversizedBuffer()
{
    m_events.framerLog(
        QStringLiteral("WARNING: Buffer overflow (%1 bytes), clearing!").arg(bufferedBytes()));
    m_rx.clear();
    m_head = 0;
    m_invalidCount = 0;
}

// A record whose end marker sits at offsets 38..77 would start within the next 40 bytes, so
// skipping 40 at once would throw it away.
bool MeasurementFramer::markerAheadWithinOneRecord() const
{
    // The caller guarantees more than 80 buffered bytes, so reading up to index 78 stays inside
    // the buffer.
    const unsigned char* p = bytes(m_rx.constData() + m_head);
    for (int i = kMarkerOffset; i < kMarkerOffset + kRecordSize; ++i) {
        if (p[i] == kMarker0 && p[i + 1] == kMarker1)
            return true;
    }
    return false;
}

void MeasurementFramer::dropOne()
{
    ++m_head;
    ++m_invalidCount;
    // Reports on the 10th and 50th drop and then every 200th. m_head has already moved, so the
    // reported head starts after the dropped byte.
    if (m_invalidCount == 10 || m_invalidCount == 50 || m_invalidCount % 200 == 0) {
        const qsizetype headLen = qMin<qsizetype>(6, bufferedBytes());
        m_events.resyncDropped(m_invalidCount, bufferedBytes(), m_rx.constData() + m_head, headLen);
    }
    if (m_invalidCount <= 9)
        return;
    // After 10 drops in a row, a whole record is skipped if more than 80 bytes are buffered and no
    // marker lies ahead. Example: 10 drops with 200 bytes left and no marker skips 40 bytes and
    // resets the count. If a marker lies ahead, the count keeps growing and each further drop
    // re-checks.
    if (bufferedBytes() > 2 * kRecordSize) {
        if (markerAheadWithinOneRecord())
            return;
        m_head += kRecordSize;
        m_events.aggressiveSkip(bufferedBytes());
    }
    m_invalidCount = 0;
}

// Drops bytes until bytes 38 and 39 read AA 55; false when too few bytes are left.
bool MeasurementFramer::findBoundary()
{
    // On entry at least one record's worth is buffered, so reading bytes 38 and 39 is in range.
    // The check after each drop keeps that true.
    while (!hasMarker(bytes(m_rx.constData() + m_head))) {
        dropOne();
        if (bufferedBytes() < kRecordSize)
            return false;
    }
    return true;
}

void MeasurementFramer::process(qint64 steadyMs, qint64 wallMs)
{
    if (bufferedBytes() >= kRecordSize && bufferedBytes() > kMaxRxBufferBytes)
        discardOversizedBuffer();
    // Every record of one read arrived at once: only the read's first can end a silence.
    const bool afterSilence =
        m_lastRecordMs >= 0 && steadyMs - m_lastRecordMs >= timing::kLineSilenceMs;
    int records = 0;
    while (bufferedBytes() >= kRecordSize) {
        if (!findBoundary())
            break;
        const char* record = m_rx.constData() + m_head;
        // The marker fits but the content fails, so the whole 40 bytes are skipped rather than
        // realigning byte by byte.
        if (!validatePacket(record, kRecordSize, steadyMs)) {
            m_head += kRecordSize;
            ++m_invalidCount;
            if (logWithin(m_budget.validateFail))
                m_events.framerLog(
                    QStringLiteral("SR VALIDATE_FAIL (footer OK but data invalid) skip 40 bytes"));
            continue;
        }
        if (m_valid.capacity() < m_chunkSize)
            m_valid.reserve(qMax(m_chunkSize, 2 * kRecordSize));
        // What waited goes on before the first record after a silence, alone.
        if (records++ == 0 && afterSilence)
            emitWaiting();
        m_valid.append(record, kRecordSize);
        m_head += kRecordSize;
        m_invalidCount = 0;
        m_lastValidMs = steadyMs;
        if (m_crcGate)
            checkSequence(bytes(record));
        if (logWithin(m_budget.packetOk))
            m_events.framerLog(
                QStringLiteral("SR PACKET_OK validPackets=%1 bytes").arg(m_valid.size()));
    }
    if (records > 0) {
        // The silence is measured from the previous read that held records, since m_lastRecordMs
        // advances only when records > 0.
        if (afterSilence)
            m_events.silenceEnded(steadyMs - m_lastRecordMs, wallMs, records);
        m_lastRecordMs = steadyMs;
    }
    emitChunks();
}

void MeasurementFramer::emitWaiting()
{
    if (m_valid.isEmpty())
        return;
    // The chunk may be shorter than m_chunkSize; the nominal size is passed alongside so the sink
    // can tell.
    m_events.chunkReady(m_valid, m_chunkSize);
    m_valid.resize(0);
}

void MeasurementFramer::emitChunks()
{
    // With no positive chunk size, records only accumulate in m_valid.
    if (m_chunkSize <= 0)
        return;
    qsizetype offset = 0;
    // Example: a chunk size of 120 with 300 bytes waiting emits two chunks and leaves 60 bytes.
    // The prefix is then removed in a single call.
    while (m_valid.size() - offset >= m_chunkSize) {
        const QByteArray chunk(m_valid.constData() + offset, m_chunkSize);
        offset += m_chunkSize;
        if (logWithin(m_budget.emitted))
            m_events.framerLog(QStringLiteral("SR EMIT %1 bytes (%2 packets)")
                                   .arg(m_chunkSize)
                                   .arg(m_chunkSize / kRecordSize));
        m_events.chunkReady(chunk, m_chunkSize);
    }
    if (offset > 0)
        m_valid.remove(0, offset);
}

bool MeasurementFramer::validatePacket(const char* record, qsizetype len, qint64 steadyMs)
{
    if (len != kRecordSize)
        return false;
    const unsigned char* p = bytes(record);
    if (!hasMarker(p))
        return false;
    // The four channel values are floats in bytes 0 to 15.
    for (int ch = 0; ch < 4; ++ch) {
        const float v = floatAt(p + 4 * ch);
        if (!std::isfinite(v)) {
            if (logWithin(m_budget.nanInf))
                m_events.framerLog(
                    QStringLiteral("SR VALIDATE_FAIL ch%1=NaN/Inf packet rejected").arg(ch));
            return false;
        }
        if (std::fabs(v) > kValueLimit) {
            if (logWithin(m_budget.overLimit))
                m_events.framerLog(
                    QStringLiteral("SR VALIDATE_FAIL ch%1=%2 exceeds limit, packet rejected")
                        .arg(ch)
                        .arg(QString::number(double(v), 'e', 2)));
            return false;
        }
    }
    // Device time is bytes 23 to 26; all four zero means the record is rejected.
    if ((p[kTimeOffset] | p[kTimeOffset + 1] | p[kTimeOffset + 2] | p[kTimeOffset + 3]) == 0) {
        if (logWithin(m_budget.timestampZero))
            m_events.framerLog(
                QStringLiteral("SR VALIDATE_FAIL timestamp=0, packet rejected (alignment issue)"));
        return false;
    }
    if (!m_crcGate)
        return true;

    // The CRC covers bytes 0 to 28 and is stored little-endian in bytes 29 and 30.
    const quint16 expected = quint16(p[kCrcOffset] | p[kCrcOffset + 1] << 8);
    if (protocol::crc16X25(p, kCrcOffset) == expected) {
        m_crcFailStreak = 0;
        return true;
    }
    ++m_crcFailTotal;
    // The streak's start time is fixed at its first failure, and any CRC success clears the
    // streak.
    if (m_crcFailStreak == 0)
        m_crcStreakStartMs = steadyMs;
    ++m_crcFailStreak;
    if (m_crcLogBudget > 0) {
        --m_crcLogBudget;
        m_events.framerLog(QStringLiteral("SR CRC_FAIL cnt=%1 streak=%2")
                               .arg(m_crcFailTotal)
                               .arg(m_crcFailStreak));
    }
    // A firmware that claims CRC support but never writes one would otherwise reject every
    // record for good.
    if (m_crcFailStreak >= 8 && steadyMs - m_crcStreakStartMs >=
                                    kolix::platform::scaledMs(timing::kCrcGateShutOffStreakMs)) {
        m_crcGate = false;
        m_crcFailStreak = 0;
        m_events.framerLog(QStringLiteral(
            "SR CRC_GATE AUTO-DISABLED: surekli CRC hatasi \u2014 imaj 403 diyor ama CRC yazmiyor "
            "olabilir! Cihaz imaji MD5 ile dogrulanmali."));
        m_events.framerWarning(
            QStringLiteral("SerialReader: CRC gate AUTO-DISABLED (surekli CRC hatasi)"));
    }
    return false;
}

void MeasurementFramer::checkSequence(const unsigned char* record)
{
    const quint16 seq = quint16(record[kSeqOffset] | record[kSeqOffset + 1] << 8);
    // The first record after a reset or a gate change only sets the baseline.
    if (!m_seqValid) {
        m_lastSeq = seq;
        m_seqValid = true;
        return;
    }
    const quint16 d = quint16(seq - m_lastSeq);
    if (d >= 2 && d <= kMaxGap) {
        const uint lost = d - 1u;
        m_seqLostTotal += lost;
        ++m_seqGapEvents;
        if (m_seqGapEvents <= 10 || m_seqGapEvents % 100 == 0)
            m_events.framerLog(QStringLiteral("SR SEQ_GAP lost=%1 total=%2 olay=%3")
                                   .arg(lost)
                                   .arg(m_seqLostTotal)
                                   .arg(m_seqGapEvents));
        m_events.sequenceGap(lost);
    } else if (d != 1) {
        m_events.framerLog(
            QStringLiteral("SR SEQ_REBASE (cihaz reset?) seq=%1 last=%2").arg(seq).arg(m_lastSeq));
    }
    m_lastSeq = seq;
}

void MeasurementFramer::setCrcCheckEnabled(bool enabled)
{
    // Logging happens only on a change. The sequence baseline, CRC streak and CRC log budget are
    // reset on every call, even when the setting is unchanged.
    if (enabled != m_crcGate)
        m_events.framerLog(
            QStringLiteral("SR CRC_GATE %1")
                .arg(enabled ? QStringLiteral("ENABLED (FW>=403)") : QStringLiteral("DISABLED")));
    m_crcGate = enabled;
    m_seqValid = false;
    m_crcFailStreak = 0;
    m_crcStreakStartMs = -1;
    m_crcLogBudget = 20;
}

} // namespace kolix::link
