#pragma once

#include "protocol/measurement_record.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace kolix::link {

using protocol::kRecordSize;
inline constexpr qsizetype kMaxRxBufferBytes = 1048576;

// Log lines that could repeat per record are capped by counters that count from program start
// and are never reset. The reader uses the process-wide instance; tests give each framer its
// own so that results do not depend on test order.
struct FramerLogBudget
{
    int validateFail = 20;
    int packetOk = 5;
    int nanInf = 10;
    int overLimit = 10;
    int timestampZero = 10;
    int emitted = 5;

    static FramerLogBudget& processWide();
};

// What the framer reports; the reader turns these into log lines and signals.
class FramerEvents
{
public:
    virtual void framerLog(const QString& line) = 0;
    // Resynchronisation can report every 50 dropped bytes; the line is only formatted by a
    // sink that writes it (resyncLine / aggressiveSkipLine below).
    virtual void resyncDropped(int invalidCount, qsizetype rxBuf, const char* head,
                               qsizetype headLen) = 0;
    virtual void aggressiveSkip(qsizetype rxBuf) = 0;
    virtual void framerWarning(const QString& text) = 0;
    // A chunk of `chunkSize` bytes, or fewer: the records that waited when the line fell silent.
    virtual void chunkReady(const QByteArray& chunk, int chunkSize) = 0;
    virtual void sequenceGap(uint lostRecords) = 0;
    // Records came again after the line was silent for `silentMs`: the next chunk begins with
    // the first of them, which arrived at `arrivalMs` (wall clock) in a read with
    // `recordsInRead` records.
    virtual void silenceEnded(qint64 silentMs, qint64 arrivalMs, int recordsInRead) = 0;

protected:
    ~FramerEvents() = default;
};

QString resyncLine(int invalidCount, qsizetype rxBuf, const char* head, qsizetype headLen);
QString aggressiveSkipLine(qsizetype rxBuf);

// Turns the measurement byte stream into checked 40-byte records (end marker AA 55, finite
// values, non-zero device time, and behind the CRC gate a CRC-16/X-25 and a sequence check)
// and hands them on in chunks of a whole number of records. A silence of the line ends a chunk:
// the records from before it go on at once, and the first record after it starts the next
// chunk, announced with its arrival on the wall clock (a device clock that counts samples stood
// still meanwhile; only the wall clock can tell how long). Silences and the CRC streak are
// measured on a monotonic clock, so that a step of the wall clock is no silence. Pure: no port,
// no timer, no file; the caller passes both times with every read.
class MeasurementFramer
{
public:
    explicit MeasurementFramer(FramerEvents& events,
                               FramerLogBudget& budget = FramerLogBudget::processWide());

    // Appends one read and frames everything that is complete. `steadyMs` is a monotonic
    // clock, `wallMs` the wall clock (milliseconds since the epoch) at the read.
    void feed(const char* data, qsizetype len, qint64 steadyMs, qint64 wallMs);
    void feed(const QByteArray& data, qint64 steadyMs, qint64 wallMs)
    {
        feed(data.constData(), data.size(), steadyMs, wallMs);
    }
    // For callers whose one clock does both.
    void feed(const char* data, qsizetype len, qint64 nowMs) { feed(data, len, nowMs, nowMs); }
    void feed(const QByteArray& data, qint64 nowMs) { feed(data, nowMs, nowMs); }

    // Bytes per emitted chunk (a multiple of 40).
    void setChunkSize(int bytes) { m_chunkSize = bytes; }
    int chunkSize() const { return m_chunkSize; }

    // Drops unframed bytes and records waiting for a full chunk; the next record starts a
    // new sequence.
    void clearBuffers();
    void resetInvalidCount() { m_invalidCount = 0; }
    void forgetSequence() { m_seqValid = false; }

    void setCrcCheckEnabled(bool enabled);
    bool crcGate() const { return m_crcGate; }

    // Checks one 40-byte candidate; counts and logs CRC failures and may shut the gate off.
    // `steadyMs` is the monotonic time of the read.
    bool validatePacket(const char* record, qsizetype len, qint64 steadyMs);

    qsizetype bufferedBytes() const { return m_rx.size() - m_head; }
    qsizetype pendingValidBytes() const { return m_valid.size(); }
    int invalidCount() const { return m_invalidCount; }
    // Monotonic time of the last valid record, -1 before the first.
    qint64 lastValidMs() const { return m_lastValidMs; }
    void setLastValidMs(qint64 ms) { m_lastValidMs = ms; }
    bool sequenceValid() const { return m_seqValid; }
    quint32 crcFailTotal() const { return m_crcFailTotal; }
    quint32 seqLostTotal() const { return m_seqLostTotal; }
    quint32 seqGapEvents() const { return m_seqGapEvents; }

private:
    void process(qint64 steadyMs, qint64 wallMs);
    bool findBoundary();
    void dropOne();
    bool markerAheadWithinOneRecord() const;
    void checkSequence(const unsigned char* record);
    void emitChunks();
    void emitWaiting();
    void discardOversizedBuffer();

    FramerEvents& m_events;
    FramerLogBudget& m_budget;
    QByteArray m_rx;
    qsizetype m_head = 0;
    QByteArray m_valid;
    int m_chunkSize = kRecordSize;
    int m_invalidCount = 0;
    qint64 m_lastValidMs = -1;
    qint64 m_lastRecordMs = -1; // across clears and re-opens: a silence spans them

    bool m_crcGate = false;
    quint16 m_lastSeq = 0;
    bool m_seqValid = false;
    quint32 m_crcFailTotal = 0;
    quint32 m_seqLostTotal = 0;
    int m_crcFailStreak = 0;
    qint64 m_crcStreakStartMs = -1;
    int m_crcLogBudget = 20;
    quint32 m_seqGapEvents = 0;
};

} // namespace kolix::link
