#pragma once

#include <QByteArray>
#include <QString>
#include <array>

// The device's 1200-byte configuration record: 150 int32 slots, 65 float32 slots and 17
// UTF-16LE text fields of 20 bytes, all little-endian, no header and no checksum.
namespace kolix::protocol {

inline constexpr int kConfigurationBlockSize = 1200;
inline constexpr int kIntSlotCount = 150;
inline constexpr int kFloatSlotCount = 65;
inline constexpr int kTextFieldCount = 17;
inline constexpr int kTextFieldBytes = 20;
inline constexpr int kTextFieldUnits = kTextFieldBytes / 2;
inline constexpr int kFloatRegionOffset = 4 * kIntSlotCount;                       // 600
inline constexpr int kTextRegionOffset = kFloatRegionOffset + 4 * kFloatSlotCount; // 860
inline constexpr int kNameAndUnitFields = 8; // names of channels 1-4, then their units
// The longest channel name and unit the pages take (a name fills its field).
inline constexpr int kChannelNameLength = kTextFieldUnits;
inline constexpr int kChannelUnitLength = 4;

namespace int_slot {
inline constexpr int kInputType = 0; // + channel index 0..3, likewise below
inline constexpr int kRtdType = 4;
inline constexpr int kRange = 8;
inline constexpr int kBridgeType = 12;
inline constexpr int kStrainType = 16;
inline constexpr int kTareStatus = 20;
inline constexpr int kDigitalFilter = 28;
inline constexpr int kRateIndex = 33;
inline constexpr int kEnableMask = 60;
inline constexpr int kSensorVoltage = 61;
inline constexpr int kEnable10V = 62;
inline constexpr int kSignificantDigit = 76;
inline constexpr int kDeviceId = 78;
inline constexpr int kFirstDeviceOwned = 80; // 80..149 belong to the device
inline constexpr int kFirmwareId = 82;
} // namespace int_slot

namespace float_slot {
inline constexpr int kXmin = 4;
inline constexpr int kXmax = 8;
inline constexpr int kYmin = 12;
inline constexpr int kYmax = 16;
inline constexpr int kTare = 20;
inline constexpr int kGaugeFactor = 24;
inline constexpr int kTransverseRatio = 28;
inline constexpr int kShuntResistor = 32;
} // namespace float_slot

struct ConfigurationImage
{
    std::array<qint32, kIntSlotCount> ints{};
    std::array<float, kFloatSlotCount> floats{};
};

// Both images, the eight name and unit fields, then nine empty fields: exactly 1200 bytes.
QByteArray encodeConfigurationBlock(const ConfigurationImage& image,
                                    const std::array<QString, kNameAndUnitFields>& texts);

// The slots of a block of exactly kConfigurationBlockSize bytes (others give a zero image).
ConfigurationImage decodeConfigurationBlock(const QByteArray& block);

// Int slot as the unsigned value the plausibility checks and the verify log use.
quint32 unsignedIntSlot(const QByteArray& block, int slot);

// One text field: UTF-16LE without BOM, at most 10 code units (never half a surrogate pair),
// zero-padded to 20 bytes.
QByteArray textFieldBytes(const QString& text);

// Text field j of a block with trailing U+0000 removed.
QString readTextField(const QByteArray& block, int field);

// Name or unit field j (0-3 names, 4-7 units) as the program may keep, show and record it: the
// device's text without control characters, line separators or halves of surrogate pairs, cut
// to the length the pages take.
QString readChannelText(const QByteArray& block, int field);

// The same cleaning for any text that is to stand for a channel's name or unit.
QString channelText(const QString& text, int maxLength);

enum class BlockCheck
{
    Accepted,
    InvalidSize,
    ByteShift,
    SuspiciousFirstValue
};

// The three plausibility checks in order: length, firmware id 200..600 with rate index <= 6,
// first slot <= 10.
BlockCheck checkConfigurationBlock(const QByteArray& block);

} // namespace kolix::protocol
