#pragma once

#include "protocol/calibration_block.h"
#include "protocol/status_dump_frame.h"

#include <QByteArray>
#include <QtGlobal>

// Recognisers for the device's framed answers. Pure: bytes in, outcome out.
namespace kolix::protocol {

inline constexpr int kCalibrationFrameSize = kCalibrationBlockSize + 4; // AA AA + block + 55 55
inline constexpr int kStatusLongFromFirmware = 404;

// Collects a calibration answer: AA AA, the 2116-byte calibration block, 55 55.
class CalibrationFrameAssembler
{
public:
    enum class Outcome
    {
        Waiting,
        Complete,
        BadTrailer
    };

    void clear() { m_buffer.clear(); }
    qsizetype size() const { return m_buffer.size(); }

    // Appends one read. headerSlide receives the count of stray bytes dropped in front of the
    // header (0 when none were); payload receives the block when the frame is complete.
    Outcome feed(const QByteArray& bytes, qsizetype* headerSlide, QByteArray* payload);

private:
    QByteArray m_buffer;
};

// Collects a status answer: AA AA 43, the firmware id (big-endian) and 34 or 35 bytes in all.
class StatusFrameAssembler
{
public:
    void clear() { m_buffer.clear(); }
    qsizetype size() const { return m_buffer.size(); }

    // Appends one read; true with the whole frame once one is complete.
    bool feed(const QByteArray& bytes, QByteArray* frame);

private:
    QByteArray m_buffer;
};

} // namespace kolix::protocol
