#pragma once

#include <QByteArrayView>
#include <QVariantList>
#include <QtGlobal>
#include <optional>

// The device's status reply (opcode 0x43): big-endian health counters between the header
// AA AA 43 and the trailer 55 55; 34 bytes, or 35 with a build number before the trailer.
namespace kolix::protocol {

inline constexpr int kStatusFrameShort = 34;
inline constexpr int kStatusFrameLong = 35;

struct StatusDumpFrame
{
    quint16 firmwareId = 0;
    quint32 resetCause = 0;
    quint32 spiResyncCount = 0;
    quint32 spiReadTimeoutCount = 0;
    quint32 txSoftTimeoutCount = 0;
    quint32 swallowedSsiCount = 0;
    quint32 calibrationRefusalCount = 0;
    quint8 lastCalibrationOperation = 0;
    quint16 frameSequence = 0;
    std::optional<quint8> buildNumber; // only in the 35-byte form
};

// The fields, or nothing when the length, header or trailer does not match.
std::optional<StatusDumpFrame> decodeStatusDumpFrame(QByteArrayView frame);

// The display rows: QVariantMaps with the QString keys "name", "value" and "note".
QVariantList deviceStatusRows(const StatusDumpFrame& frame);

} // namespace kolix::protocol
