#pragma once

#include <QtGlobal>

#include <array>
#include <cstring>

namespace kolix::measurement {

inline constexpr int kRecordBytes = 40;

// One measurement record as the controller reads it: the four channel values and the
// device's own millisecond clock. The other fields belong to the link.
struct MeasurementRecord
{
    std::array<float, 4> values{};
    quint32 deviceTimeMs = 0;
};

// A chunk is only trusted when its first record ends with the AA 55 marker.
inline bool chunkHasTrailer(const char* data, qsizetype size)
{
    return size >= kRecordBytes && static_cast<uchar>(data[38]) == 0xAA &&
           static_cast<uchar>(data[39]) == 0x55;
}

inline float readFloatLE(const uchar* p)
{
    const quint32 bits =
        quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// `record` points at 40 bytes; offsets follow the device's record layout.
inline MeasurementRecord decodeRecord(const char* record)
{
    const auto* p = reinterpret_cast<const uchar*>(record);
    MeasurementRecord r;
    for (int ch = 0; ch < 4; ++ch)
        r.values[ch] = readFloatLE(p + 4 * ch);
    r.deviceTimeMs =
        (quint32(p[23]) << 24) | (quint32(p[24]) << 16) | (quint32(p[25]) << 8) | quint32(p[26]);
    return r;
}

// Bytes the link puts in one chunk at a given rate; records beyond it are ignored.
inline int expectedChunkBytes(quint16 frequency)
{
    switch (frequency) {
    case 1000:
        return 800;
    case 500:
        return 400;
    case 200:
        return 160;
    case 100:
        return 80;
    default:
        return kRecordBytes;
    }
}

// Chunk ticks added per chunk so that a statistics summary falls due every 40 ticks:
// 0.8 s at 50 Hz and above, 1 s at 20 Hz and at 4 Hz.
inline uchar summaryTicksPerChunk(quint16 frequency)
{
    if (frequency == 20)
        return 2;
    if (frequency == 4)
        return 10;
    return 1;
}

} // namespace kolix::measurement
