/*
 * Moves a ConfigurationImage to and from the 1200-byte record. Int slots sit at offset 0, float
 * slots at 600 as raw bits, and text fields at 860. Decoding leaves the text region alone; names
 * and units are read through readTextField and cleaned by channelText, so device text never
 * reaches the program unfiltered. checkConfigurationBlock reads raw slots through unsignedIntSlot
 * to judge a received block before it is decoded or used.
 */
#include "protocol/configuration_block.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace kolix::protocol {
QByteArray encodeConfigurationBlock(const ConfigurationImage& image,
                                    const std::array<QString, kNameAndUnitFields>& texts)
{
    // The zero fill is what leaves the nine text fields after the eight names and units empty.
    QByteArray block(kConfigurationBlockSize, '\0');
    char* p = block.data();
    for (int i = 0; i < kIntSlotCount; ++i) {
        qToLittleEndian(image.ints[static_cast<size_t>(i)], p + 4 * i);
    }
    for (int k = 0; k < kFloatSlotCount; ++k) {
        quint32 bits = 0;
        // The float is moved as its 32-bit pattern, so its exact bits reach the block with no
        // conversion.
        std::memcpy(&bits, &image.floats[static_cast<size_t>(k)], sizeof bits);
        qToLittleEndian(bits, p + kFloatRegionOffset + 4 * k);
    }
    for (int j = 0; j < kNameAndUnitFields; ++j) {
        const QByteArray field = textFieldBytes(texts[static_cast<size_t>(j)]);
        // textFieldBytes always returns exactly 20 bytes, so this fixed-size copy stays inside the
        // field.
        std::memcpy(p + kTextRegionOffset + kTextFieldBytes * j, field.constData(),
                    kTextFieldBytes);
    }
    return block;
}

ConfigurationImage decodeConfigurationBlock(const QByteArray& block)
{
    ConfigurationImage image;
    // Any other length yields the all-zero image rather than a partial decode.
    if (block.size() != kConfigurationBlockSize) {
        return image;
    }
    const char* p = block.constData();
    for (int i = 0; i < kIntSlotCount; ++i) {
        image.ints[static_cast<size_t>(i)] = qFromLittleEndian<qint32>(p + 4 * i);
    }
    for (int k = 0; k < kFloatSlotCount; ++k) {
        const quint32 bits = qFromLittleEndian<quint32>(p + kFloatRegionOffset + 4 * k);
        std::memcpy(&image.floats[static_cast<size_t>(k)], &bits, sizeof bits);
    }
    return image;
}

quint32 unsignedIntSlot(const QByteArray& block, int slot)
{
    // The slot must lie wholly inside the block. For example, slot 82 reads bytes 328..331; a
    // negative or too-high slot gives 0.
    if (slot < 0 || 4 * slot + 4 > block.size()) {
        return 0;
    }
    return qFromLittleEndian<quint32>(block.constData() + 4 * slot);
}

QByteArray textFieldBytes(const QString& text)
{
    // Longer text is cut to 10 units. If unit 10 would start a low surrogate, the cut moves back
    // to 9, leaving the tenth unit zero.
    qsizetype units = std::min<qsizetype>(text.size(), kTextFieldUnits);
    // A cut between the halves of a surrogate pair would leave a lone high surrogate.
    if (units < text.size() && units > 0 && text.at(units - 1).isHighSurrogate()) {
        --units;
    }
    QByteArray field(kTextFieldBytes, '\0');
    for (qsizetype i = 0; i < units; ++i) {
        qToLittleEndian(text.at(i).unicode(), field.data() + 2 * i);
    }
    return field;
}

QString readTextField(const QByteArray& block, int field)
{
    // The offset is computed in qsizetype. For example, field 3 starts at 860 + 60 = 920 and ends
    // at 940.
    const qsizetype offset = kTextRegionOffset + qsizetype(kTextFieldBytes) * field;
    if (field < 0 || offset + kTextFieldBytes > block.size()) {
        return {};
    }
    QString text;
    text.reserve(kTextFieldUnits);
    for (int i = 0; i < kTextFieldUnits; ++i) {
        text.append(QChar(qFromLittleEndian<quint16>(block.constData() + offset + 2 * i)));
    }
    // Only trailing NULs are chopped. A NUL inside the text stays here and is dropped later by
    // channelText as a control character.
    while (!text.isEmpty() && text.back() == QChar(u'\0')) {
        text.chop(1);
    }
    return text;
}

QString channelText(const QString& text, int maxLength)
{
    QString clean;
    clean.reserve(std::min<qsizetype>(text.size(), maxLength));
    // Copying stops once the cleaned text reaches maxLength, so dropped characters do not count
    // toward the limit.
    for (qsizetype i = 0; i < text.size() && clean.size() < maxLength; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A pair is kept whole or not at all.
            if (clean.size() + 2 > maxLength) {
                break;
            }
            clean.append(c);
            clean.append(text.at(++i));
            continue;
        }
        // A NUL or a line break would reach every recording's header, where the readers
        // take the file for binary or find the column titles on the wrong line.
        const QChar::Category category = c.category();
        // A surrogate that reaches this point has no partner (pairs were handled above), so it is
        // dropped with the other characters.
        if (c.isSurrogate() || c.isNonCharacter() || category == QChar::Other_Control ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            continue;
        }
        clean.append(c);
    }
    return clean;
}

QString readChannelText(const QByteArray& block, int field)
{
    // Fields 0..3 are names limited to 10 units; fields 4..7 are units limited to 4.
    const int maxLength = field < kNameAndUnitFields / 2 ? kChannelNameLength : kChannelUnitLength;
    return channelText(readTextField(block, field), maxLength);
}

BlockCheck checkConfigurationBlock(const QByteArray& block)
{
    if (block.size() != kConfigurationBlockSize) {
        return BlockCheck::InvalidSize;
    }
    const quint32 firmwareId = unsignedIntSlot(block, int_slot::kFirmwareId);
    const quint32 rateIndex = unsignedIntSlot(block, int_slot::kRateIndex);
    // The checks run in the documented order, and the first failure decides the result. For
    // example, firmware id 402 with rate index 3 passes on to the input-type check.
    if (firmwareId < 200 || firmwareId > 600 || rateIndex > 6) {
        return BlockCheck::ByteShift;
    }
    if (unsignedIntSlot(block, int_slot::kInputType) > 10) {
        return BlockCheck::SuspiciousFirstValue;
    }
    return BlockCheck::Accepted;
}

} // namespace kolix::protocol
