// Throughput of the measurement framing (boundary search, validation, CRC gate on, sequence
// check, chunking) over an in-memory stream fed in port-sized reads.
#include "link/measurement_framer.h"
#include "protocol/crc16.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

using namespace kolix::link;
using namespace kolix::protocol;

namespace {

constexpr int kReadSize = 4096;
constexpr int kChunkBytes = 800; // 1000 Hz

// Counts the records in each chunk the framer hands over and ignores every other event, so the
// sink adds little to the timing.
struct CountingSink final : FramerEvents
{
    qint64 records = 0;
    void framerLog(const QString&) override {}
    void framerWarning(const QString&) override {}
    void resyncDropped(int, qsizetype, const char*, qsizetype) override {}
    void aggressiveSkip(qsizetype) override {}
    void chunkReady(const QByteArray& chunk, int) override
    {
        records += chunk.size() / kRecordSize;
    }
    void sequenceGap(uint) override {}
    void silenceEnded(qint64, qint64, int) override {}
};

void appendRecord(QByteArray& out, quint16 seq)
{
    // The record starts zeroed and is laid out as follows. Four floats go at the front and the
    // time 1000 + seq goes big-endian into bytes 23 to 26. seq is stored low byte first in bytes
    // 27 and 28. The CRC-16/X25 of bytes 0 to 28 is stored low byte first in bytes 29 and 30, and
    // fixed bytes go at 38 and 39.
    char r[kRecordSize] = {};
    const float values[4] = {1.5f, -2.25f, 3.0f, float(seq)};
    std::memcpy(r, values, sizeof values);
    const quint32 t = 1000u + seq;
    r[23] = char(t >> 24);
    r[24] = char(t >> 16);
    r[25] = char(t >> 8);
    r[26] = char(t);
    r[27] = char(seq & 0xFF);
    r[28] = char(seq >> 8);
    const quint16 crc = crc16X25(reinterpret_cast<const std::uint8_t*>(r), 29);
    r[29] = char(crc & 0xFF);
    r[30] = char(crc >> 8);
    r[38] = char(0xAA);
    r[39] = char(0x55);
    out.append(r, kRecordSize);
}

// Seconds to frame the stream once; the best of a few runs.
double frameOnce(const QByteArray& stream, qint64* records)
{
    // Each of the five runs gets a fresh sink, log budget and framer, so no state carries over;
    // records keeps the last run's count.
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        CountingSink sink;
        FramerLogBudget budget;
        MeasurementFramer framer(sink, budget);
        framer.setChunkSize(kChunkBytes);
        framer.setCrcCheckEnabled(true);
        QElapsedTimer t;
        t.start();
        // The stream is fed in kReadSize slices, the last one possibly shorter.
        for (qsizetype at = 0; at < stream.size(); at += kReadSize)
            framer.feed(stream.constData() + at, std::min<qsizetype>(kReadSize, stream.size() - at),
                        1000);
        best = std::min(best, t.nsecsElapsed() / 1e9);
        *records = sink.records;
    }
    return best;
}

} // namespace

int main()
{
    // A fixed seed makes the noisy and resync streams identical on every run.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    constexpr int kRecords = 500000;

    QByteArray clean;
    clean.reserve(qsizetype(kRecords) * kRecordSize);
    // The 16-bit sequence wraps at 65536, so the 500000 records pass through seven wraps.
    for (int i = 0; i < kRecords; ++i)
        appendRecord(clean, quint16(i));

    QByteArray noisy;
    noisy.reserve(clean.size() + clean.size() / 50);
    std::uniform_int_distribution<int> junkLen(1, 60);
    for (int i = 0; i < kRecords; ++i) {
        // Before records 50, 150, 250 and so on, 1 to 60 random bytes are inserted, one burst per
        // 100 records.
        if (i % 100 == 50) {
            const int n = junkLen(rng);
            for (int k = 0; k < n; ++k)
                noisy.append(char(byte(rng)));
        }
        appendRecord(noisy, quint16(i));
    }

    QByteArray resync;
    // One MiB of random bytes ahead of 1000 valid records; the figure printed is the framing time
    // of the whole stream in milliseconds.
    for (int i = 0; i < 1048576; ++i)
        resync.append(char(byte(rng)));
    for (int i = 0; i < 1000; ++i)
        appendRecord(resync, quint16(i));

    qint64 n = 0;
    const double tClean = frameOnce(clean, &n);
    std::printf("records_per_s_clean %.0f\n", double(n) / tClean);
    const double tNoisy = frameOnce(noisy, &n);
    std::printf("records_per_s_garbage_1pct %.0f\n", double(n) / tNoisy);
    const double tResync = frameOnce(resync, &n);
    std::printf("ms_resync_1mib_garbage %.3f\n", tResync * 1000.0);
    return 0;
}
