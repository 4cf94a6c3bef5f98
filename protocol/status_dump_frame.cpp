/*
 * Checks a status reply's length, header and trailer, then reads its big-endian counters at fixed
 * offsets into a StatusDumpFrame. deviceStatusRows turns a decoded frame into display rows of
 * name, value and note, in the struct's field order. The build number row appears only when the
 * long form carried one.
 */
#include "protocol/status_dump_frame.h"

#include <QString>
#include <QVariantMap>
#include <QtEndian>

namespace kolix::protocol {

namespace {

// Reads four bytes at offset as one big-endian value. The caller must keep offset + 4 within the
// frame, and the length check in decodeStatusDumpFrame makes that hold for every offset used.
quint32 u32At(QByteArrayView frame, int offset)
{
    return qFromBigEndian<quint32>(frame.data() + offset);
}

quint16 u16At(QByteArrayView frame, int offset)
{
    return qFromBigEndian<quint16>(frame.data() + offset);
}

QVariant row(const QString& name, const QString& value, const QString& note = QString())
{
    return QVariantMap{{QStringLiteral("name"), name},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("note"), note}};
}

// Only the causes 8 and 16 get a note; every other value gives an empty one.
QString resetCauseNote(quint32 cause)
{
    if (cause == 8) {
        return QStringLiteral("WDT reset!");
    }
    if (cause == 16) {
        return QStringLiteral("yazılım/flash");
    }
    return {};
}

} // namespace

std::optional<StatusDumpFrame> decodeStatusDumpFrame(QByteArrayView frame)
{
    const qsizetype size = frame.size();
    if (size != kStatusFrameShort && size != kStatusFrameLong) {
        return std::nullopt;
    }
    // Bytes are read unsigned, so comparing them with 0xAA and 0x55 works where char is signed.
    const auto byteAt = [&](qsizetype i) { return static_cast<quint8>(frame[i]); };
    if (byteAt(0) != 0xAA || byteAt(1) != 0xAA || byteAt(2) != 0x43 || byteAt(size - 2) != 0x55 ||
        byteAt(size - 1) != 0x55) {
        return std::nullopt;
    }
    StatusDumpFrame out;
    // In the 34-byte form the id sits at 3-4, the six counters at 5, 9, 13, 17, 21 and 25, the
    // last operation at 29, the sequence at 30-31 and the trailer at 32-33. The 35-byte form puts
    // the build byte at 32 and the trailer at 33-34.
    out.firmwareId = u16At(frame, 3);
    out.resetCause = u32At(frame, 5);
    out.spiResyncCount = u32At(frame, 9);
    out.spiReadTimeoutCount = u32At(frame, 13);
    out.txSoftTimeoutCount = u32At(frame, 17);
    out.swallowedSsiCount = u32At(frame, 21);
    out.calibrationRefusalCount = u32At(frame, 25);
    out.lastCalibrationOperation = byteAt(29);
    out.frameSequence = u16At(frame, 30);
    if (size == kStatusFrameLong) {
        out.buildNumber = byteAt(32);
    }
    return out;
}

QVariantList deviceStatusRows(const StatusDumpFrame& frame)
{
    const QString nominalZero = QStringLiteral("nominal 0");
    QVariantList rows;
    rows.reserve(10);
    rows << row(QStringLiteral("Firmware ID"), QString::number(frame.firmwareId));
    // The value is padded to eight hex digits and the whole text is upper-cased, so cause 16 shows
    // as 0X00000010.
    rows << row(QStringLiteral("Son reset nedeni"),
                QStringLiteral("0x%1").arg(frame.resetCause, 8, 16, QLatin1Char('0')).toUpper(),
                resetCauseNote(frame.resetCause));
    rows << row(QStringLiteral("SPI resync sayısı"), QString::number(frame.spiResyncCount),
                nominalZero);
    rows << row(QStringLiteral("SPI okuma timeout"), QString::number(frame.spiReadTimeoutCount),
                nominalZero);
    rows << row(QStringLiteral("TX yumuşak timeout"), QString::number(frame.txSoftTimeoutCount),
                nominalZero);
    rows << row(QStringLiteral("Yutulan SSI kesmesi"), QString::number(frame.swallowedSsiCount),
                QStringLiteral("boot/mod geçişinde artar, normal"));
    rows << row(QStringLiteral("Kalibrasyon yükleme reddi"),
                QString::number(frame.calibrationRefusalCount), nominalZero);
    rows << row(QStringLiteral("Son kalibrasyon işlemi"),
                QString::number(frame.lastCalibrationOperation),
                QStringLiteral("1=RAM'e alındı 2=ret 3=başladı 4=flash'a kaydedildi"));
    rows << row(QStringLiteral("Çerçeve sekans sayacı"), QString::number(frame.frameSequence));
    // An engaged build number is shown even when it is 0; a build number of 7 becomes b7.
    if (frame.buildNumber) {
        rows << row(QStringLiteral("Derleme no (dev)"),
                    QStringLiteral("b%1").arg(*frame.buildNumber),
                    QStringLiteral("her deneme imajında +1"));
    }
    return rows;
}

} // namespace kolix::protocol
