/*
 * Builds device-format measurement records for tests and records everything a framer reports.
 * makeRecord lays out a 40-byte record from RecordFields at fixed byte offsets, and makeRecords
 * chains good records with rising sequence numbers and times. FramerRecorder stores each event,
 * turning resync and skip reports into log lines with the link's own formatting functions.
 */
#pragma once

#include "protocol/crc16.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstring>

#include "link/measurement_framer.h"

namespace linktest {

struct RecordFields
{
    // The defaults pass the checks CheckingSink makes: finite values, a non-zero time and a
    // correct CRC, plus the end marker that makeRecord always adds.
    std::array<float, 4> values{1.0f, 2.0f, 3.0f, 4.0f};
    quint32 timeMs = 1000;
    quint16 seq = 0;
    bool goodCrc = true;
};

// One 40-byte measurement record as the device sends it.
inline QByteArray makeRecord(const RecordFields& fields = {})
{
    QByteArray r(40, '\0');
    for (int ch = 0; ch < 4; ++ch) {
        quint32 bits;
        // Copying the float's bits and shifting them out byte by byte writes the values
        // little-endian, whatever the host byte order.
        std::memcpy(&bits, &fields.values[size_t(ch)], 4);
        for (int i = 0; i < 4; ++i)
            r[4 * ch + i] = char((bits >> (8 * i)) & 0xFF);
    }
    r[16] = 0x19; // 25.0 degrees, 8.8 fixed point, high byte first
    for (int i = 0; i < 4; ++i)
        r[23 + i] = char((fields.timeMs >> (8 * (3 - i))) & 0xFF);
    r[27] = char(fields.seq & 0xFF);
    r[28] = char(fields.seq >> 8);
    quint16 crc =
        kolix::protocol::crc16X25(reinterpret_cast<const std::uint8_t*>(r.constData()), 29);
    if (!fields.goodCrc)
        crc ^= 0x5A5A;
    r[29] = char(crc & 0xFF);
    r[30] = char(crc >> 8);
    r[38] = char(0xAA);
    r[39] = char(0x55);
    return r;
}

// n consecutive good records starting at sequence number firstSeq.
inline QByteArray makeRecords(int n, quint16 firstSeq = 0)
{
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        RecordFields s;
        // The sequence number wraps at 16 bits: firstSeq 65535 with n 2 gives 65535 and then 0.
        s.seq = quint16(firstSeq + i);
        // Times step by 50: 1000, 1050, 1100 and so on.
        s.timeMs = 1000 + 50u * quint32(i);
        s.values = {float(i), 2.0f, 3.0f, 4.0f};
        out += makeRecord(s);
    }
    return out;
}

// Collects everything a framer reports.
struct FramerRecorder : kolix::link::FramerEvents
{
    QStringList logs;
    QStringList warnings;
    QList<QByteArray> chunks;
    QList<uint> gaps;
    QStringList resumes;

    void framerLog(const QString& line) override { logs << line; }
    void framerWarning(const QString& text) override { warnings << text; }
    void resyncDropped(int invalid, qsizetype rxBuf, const char* head, qsizetype headLen) override
    {
        logs << kolix::link::resyncLine(invalid, rxBuf, head, headLen);
    }
    void aggressiveSkip(qsizetype rxBuf) override
    {
        logs << kolix::link::aggressiveSkipLine(rxBuf);
    }
    void chunkReady(const QByteArray& chunk, int) override { chunks << chunk; }
    void sequenceGap(uint lost) override { gaps << lost; }
    void silenceEnded(qint64 silentMs, qint64 arrivalMs, int recordsInRead) override
    {
        // The value of chunks.size() at this moment shows how many chunks were delivered before
        // the silence ended.
        resumes << QStringLiteral("resumed after %1 ms at %2 with %3 records, before chunk %4")
                       .arg(silentMs)
                       .arg(arrivalMs)
                       .arg(recordsInRead)
                       .arg(chunks.size());
    }

    QByteArray delivered() const
    {
        QByteArray all;
        for (const QByteArray& c : chunks)
            all += c;
        return all;
    }
    int countLogs(const QString& prefix) const
    {
        int n = 0;
        for (const QString& l : logs)
            n += l.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

} // namespace linktest
