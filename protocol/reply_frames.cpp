/*
 * Reassembles device replies that arrive in pieces. A calibration frame is an AA AA header, the
 * 2116-byte block, and a 55 55 trailer. A status frame starts with AA AA 43, and its length
 * depends on the firmware id that follows. Each assembler appends every feed to its buffer and
 * empties the buffer after handing over a frame, so the next feed starts a fresh search.
 */
#include "protocol/reply_frames.h"

namespace kolix::protocol {
namespace {

const QByteArray& calibrationHeader()
{
    static const QByteArray header("\xAA\xAA", 2);
    return header;
}

const QByteArray& statusHeader()
{
    static const QByteArray header("\xAA\xAA\x43", 3);
    return header;
}

constexpr qsizetype kCalibrationKeepThreshold = kCalibrationFrameSize + 1;
constexpr qsizetype kStatusBufferLimit = 512;
constexpr qsizetype kStatusKeepTail = 40;

} // namespace

CalibrationFrameAssembler::Outcome CalibrationFrameAssembler::feed(const QByteArray& bytes,
                                                                   qsizetype* headerSlide,
                                                                   QByteArray* payload)
{
    // headerSlide reports how many bytes before a header were discarded, and stays 0 otherwise.
    if (headerSlide)
        *headerSlide = 0;
    m_buffer.append(bytes);
    if (m_buffer.size() < 2)
        return Outcome::Waiting;
    if (!m_buffer.startsWith(calibrationHeader())) {
        const qsizetype p = m_buffer.indexOf(calibrationHeader());
        // p cannot be 0 here because the buffer does not start with the header; p < 0 means no
        // header is present yet.
        if (p > 0) {
            if (headerSlide)
                *headerSlide = p;
            m_buffer.remove(0, p);
        } else {
            // The last byte may be the first AA of a header still on its way.
            if (m_buffer.size() >= kCalibrationKeepThreshold)
                m_buffer.remove(0, m_buffer.size() - 1);
            return Outcome::Waiting;
        }
    }
    // The frame is complete only once all kCalibrationFrameSize bytes have arrived.
    if (m_buffer.size() < kCalibrationFrameSize)
        return Outcome::Waiting;
    const bool trailerOk =
        static_cast<unsigned char>(m_buffer[kCalibrationFrameSize - 2]) == 0x55 &&
        static_cast<unsigned char>(m_buffer[kCalibrationFrameSize - 1]) == 0x55;
    if (trailerOk && payload)
        *payload = m_buffer.mid(2, kCalibrationBlockSize);
    // The buffer is emptied whether or not the trailer matched, so a bad frame is dropped as a
    // whole.
    m_buffer.clear();
    return trailerOk ? Outcome::Complete : Outcome::BadTrailer;
}

bool StatusFrameAssembler::feed(const QByteArray& bytes, QByteArray* frame)
{
    m_buffer.append(bytes);
    const qsizetype p = m_buffer.indexOf(statusHeader());
    // Until a header and enough bytes to read the id are present, the buffer is capped: past 512
    // bytes it keeps only the last 40.
    if (p < 0 || m_buffer.size() - p < kStatusFrameShort) {
        if (m_buffer.size() > kStatusBufferLimit)
            m_buffer.remove(0, m_buffer.size() - kStatusKeepTail);
        return false;
    }
    // The firmware id is the big-endian pair right after the header. For example, 01 92 gives 402.
    const int firmwareId = static_cast<unsigned char>(m_buffer[p + 3]) * 256 +
                           static_cast<unsigned char>(m_buffer[p + 4]);
    const qsizetype length =
        firmwareId < kStatusLongFromFirmware ? kStatusFrameShort : kStatusFrameLong;
    if (m_buffer.size() - p < length)
        return false;
    if (frame)
        *frame = m_buffer.mid(p, length);
    // Clearing also drops any bytes before the header and after the frame.
    m_buffer.clear();
    return true;
}

} // namespace kolix::protocol
