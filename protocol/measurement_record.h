#pragma once

#include "protocol/device_command.h"

#include <QtGlobal>

#include <array>
#include <cstring>

namespace kolix::protocol {

inline constexpr int kRecordSize = 40;

// Firmware ids above this one write a CRC and a sequence number into every record.
inline constexpr int kLastFirmwareWithoutCrc = 402;

// One measurement record as the controller reads it: the four channel values and the
// device's own millisecond clock. The other fields are checked by the link's framer.
struct MeasurementRecord
{
    std::array<float, 4> values{};
    quint32 deviceTimeMs = 0;
};

// A chunk is only trusted when its first record ends with the AA 55 marker.
inline bool chunkHasTrailer(const char* data, qsizetype size)
{
    return size >= kRecordSize && static_cast<uchar>(data[38]) == 0xAA &&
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
    return kRecordSize * recordsPerChunk(frequency);
}

} // namespace kolix::protocol
