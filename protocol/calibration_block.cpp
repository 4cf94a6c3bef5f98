/*
 * Converts the device's calibration table between a CalibrationValues array and its 2116-byte
 * little-endian form. It also names each index by the region it falls in and computes the additive
 * checksum. calibrationUploadPayload builds the block first and then appends the checksum, so the
 * checksum covers exactly the value bytes and never itself.
 */
#include "protocol/calibration_block.h"

#include <QtEndian>
#include <cstring>

namespace kolix::protocol {

QString calibrationLabel(int index)
{
    // The tests rely on the region boundaries rising in order. For example, index 260 fails the
    // first test and passes the second, giving "ADC_Gain[8]".
    if (index < kAdcGainFirst) {
        return QStringLiteral("ADC_Offset[%1]").arg(index);
    }
    if (index < kCurrentSourceFirst) {
        return QStringLiteral("ADC_Gain[%1]").arg(index - kAdcGainFirst);
    }
    if (index < kDacFirst) {
        return QStringLiteral("Akim_Kaynagi[%1]").arg(index - kCurrentSourceFirst);
    }
    if (index < kCalStateIndex) {
        return QStringLiteral("DAC[%1]").arg(index - kDacFirst);
    }
    return QStringLiteral("CalState");
}

quint16 calibrationChecksum(QByteArrayView block)
{
    // A 32-bit sum cannot overflow here: 2116 bytes of at most 255 each add up to 539580. The mask
    // then keeps the low 16 bits.
    quint32 sum = 0;
    for (const char byte : block) {
        sum += static_cast<quint8>(byte);
    }
    return static_cast<quint16>(sum & 0xFFFFu);
}

QByteArray calibrationBlockFromValues(const CalibrationValues& values)
{
    // Uninitialized storage is enough because the loop writes all 529 × 4 = 2116 bytes.
    QByteArray block(kCalibrationBlockSize, Qt::Uninitialized);
    for (int i = 0; i < kCalibrationValueCount; ++i) {
        qToLittleEndian<float>(values[static_cast<size_t>(i)], block.data() + 4 * i);
    }
    return block;
}

QByteArray calibrationUploadPayload(const CalibrationValues& values)
{
    QByteArray payload = calibrationBlockFromValues(values);
    const quint16 sum = calibrationChecksum(payload);
    payload.append(static_cast<char>(sum & 0xFF));
    payload.append(static_cast<char>(sum >> 8));
    return payload;
}

float calibrationValueAt(QByteArrayView block, int index)
{
    // There is no bounds check; the caller must supply at least 4 × index + 4 bytes.
    return qFromLittleEndian<float>(block.data() + 4 * index);
}

} // namespace kolix::protocol
