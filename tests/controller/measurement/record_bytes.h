/*
 * Builds 40-byte test records: four channel floats little-endian in bytes 0 to 15, device time in
 * bytes 23 to 26, 0xAA and 0x55 in bytes 38 and 39, zeros elsewhere.
 */
#pragma once

#include <QByteArray>
#include <QList>

#include <array>
#include <cstring>

// Builds measurement records the way the device sends them.
namespace recordbytes {

inline QByteArray record(const std::array<float, 4>& values, quint32 deviceTimeMs)
{
    QByteArray r(40, '\0');
    for (int ch = 0; ch < 4; ++ch) {
        quint32 bits;
        std::memcpy(&bits, &values[ch], 4);
        for (int b = 0; b < 4; ++b)
            r[4 * ch + b] = char((bits >> (8 * b)) & 0xFF);
    }
    // Device time goes most significant byte first, the reverse of the floats above.
    r[23] = char(deviceTimeMs >> 24);
    r[24] = char(deviceTimeMs >> 16);
    r[25] = char(deviceTimeMs >> 8);
    r[26] = char(deviceTimeMs);
    r[38] = char(0xAA);
    r[39] = char(0x55);
    return r;
}

inline QByteArray record(float value, quint32 deviceTimeMs)
{
    return record({value, value, value, value}, deviceTimeMs);
}

} // namespace recordbytes
