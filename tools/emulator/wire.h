#pragma once

// Byte formats the device speaks, kept free of I/O so tests, the fuzz corpus and benchmarks can
// use them directly.

#include "protocol/calibration_block.h"
#include "protocol/configuration_block.h"
#include "protocol/device_command.h"
#include "protocol/measurement_record.h"
#include "protocol/reply_frames.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace kolix::emu {

// Sizes, rate codes, opcodes and the CRC are the host's too: both sides take them from the
// protocol library.
inline constexpr int kFrameSize = protocol::kCommandSize;
using protocol::kCalibrationBlockSize;   // 2116
using protocol::kCalibrationFrameSize;   // 2120
using protocol::kCalibrationPayloadSize; // 2118
using protocol::kCalibrationValueCount;
using protocol::kConfigurationBlockSize;
using protocol::kRecordSize;

// Sample rate codes 0..6 of the rate command and int slot 33.
inline constexpr int kDefaultRateCode = protocol::kIdleRateIndex;
int rateHzForCode(int code); // 0 for an unknown code

// CRC-16/X-25 (reflected 0x8408, init 0xFFFF, complemented); 0 for an empty input.
quint16 crc16x25(const char* data, std::size_t len);

struct RecordFields
{
    std::array<float, 4> values{};
    float temperature = 25.0f; // sent as 8.8 fixed point, high byte first
    float auxiliary = 0.0f;
    quint8 status = 0;
    quint32 deviceTimeMs = 0;
    quint16 sequence = 0;
};

// Writes one 40-byte measurement record into out. withCrc false leaves bytes 29-30 zero, which
// is what firmware without CRC support sends.
void writeRecord(char* out, const RecordFields& fields, bool withCrc);
QByteArray buildRecord(const std::array<float, 4>& values, quint32 deviceTimeMs, quint16 sequence,
                       bool withCrc, float temperature = 25.0f);
// Parses a record's fields back (for tests); false when the size or the end marker is wrong.
bool readRecord(const QByteArray& record, RecordFields* fields, quint16* crcField = nullptr);

// The 1200-byte configuration block: int slot i at 4i, float slot k at 600+4k, UTF-16LE text
// field j at 860+20j (10 code units, zero padded).
class ConfigurationImage
{
public:
    static constexpr int kIntSlots = protocol::kIntSlotCount;
    static constexpr int kFloatSlots = protocol::kFloatSlotCount;
    static constexpr int kTextFields = protocol::kTextFieldCount;
    static constexpr int kFloatBase = protocol::kFloatRegionOffset;
    static constexpr int kTextBase = protocol::kTextRegionOffset;
    static constexpr int kTextBytes = protocol::kTextFieldBytes;

    static constexpr int kSlotRate = protocol::int_slot::kRateIndex;
    static constexpr int kSlotSensorSupply = protocol::int_slot::kSensorVoltage;
    static constexpr int kSlotOutput10V = protocol::int_slot::kEnable10V;
    static constexpr int kSlotDeviceId = protocol::int_slot::kDeviceId;
    static constexpr int kSlotFirmwareId = protocol::int_slot::kFirmwareId;
    static constexpr int kFirstDeviceOwnedSlot = protocol::int_slot::kFirstDeviceOwned;

    ConfigurationImage();                                         // all zero
    static ConfigurationImage fromBytes(const QByteArray& block); // short input is zero-filled
    // A plausible power-up image: rate code 5, all channels enabled, firmware and device id.
    static ConfigurationImage defaults(int firmwareId, quint32 deviceId);

    const QByteArray& bytes() const { return m_bytes; }

    qint32 intSlot(int i) const;
    void setIntSlot(int i, qint32 value);
    float floatSlot(int k) const;
    void setFloatSlot(int k, float value);
    QString text(int j) const;
    void setText(int j, const QString& text);

    // Takes a block from the host but keeps what only the device may decide: its id and the
    // device-owned slots with the firmware id.
    void adoptFromHost(const QByteArray& hostBlock);

    bool operator==(const ConfigurationImage& other) const { return m_bytes == other.m_bytes; }

private:
    QByteArray m_bytes;
};

// The calibration table: 529 float32 values. Regions: 0-251 ADC offset, 252-503 ADC gain,
// 504-511 current source, 512-527 DAC, 528 calibration state.
using CalibrationTable = protocol::CalibrationValues;
inline constexpr int kCalOffsetBase = 0;
inline constexpr int kCalGainBase = protocol::kAdcGainFirst;
inline constexpr int kCalCurrentSourceBase = protocol::kCurrentSourceFirst;
inline constexpr int kCalDacBase = protocol::kDacFirst;
using protocol::kCalStateIndex;

CalibrationTable defaultCalibrationTable(); // offsets 0, gains 1, the rest 0
QByteArray calibrationBlockBytes(const CalibrationTable& table);
CalibrationTable calibrationTableFromBytes(const QByteArray& block); // needs 2116 bytes
// 16-bit sum of the byte values, modulo 65536.
quint16 calibrationByteSum(const char* data, std::size_t len);
// Block plus its checksum, low byte first (what the host uploads after 41..A5).
QByteArray buildCalibrationUploadPayload(const CalibrationTable& table);
// True when the last two bytes of a 2118-byte payload are the sum of the 2116 before them.
bool calibrationPayloadValid(const QByteArray& payload);
// AA AA + block + trailer (55 55 normally).
QByteArray buildCalibrationFrame(const CalibrationTable& table, quint8 trailer2 = 0x55);

// Which entry a calibration step rewrites, and with what, so tests can predict the change.
// kind: 0 ADC offset, 1 ADC gain, 2 current source; channel 0..3; range 0..8; rateCode 0..6.
int calibrationStepIndex(int kind, int channel, int range, int rateCode); // -1 when out of range
float calibrationStepValue(int kind, int channel);

// Status counters reported by the status frame.
struct StatusCounters
{
    quint32 resetCause = 0;
    quint32 spiResync = 0;
    quint32 spiReadTimeout = 0;
    quint32 txSoftTimeout = 0;
    quint32 swallowedSsi = 0;
    quint32 calibrationRefusals = 0;
    quint8 lastCalibrationOp = 0; // 1 RAM, 2 refused, 3 started, 4 flash
    quint16 frameSequence = 0;
    quint8 build = 1;
    bool operator==(const StatusCounters&) const = default;
};
inline constexpr int kFirstFirmwareWithBuildByte = protocol::kStatusLongFromFirmware;
using protocol::kLastFirmwareWithoutCrc;

// AA AA 43, big-endian fields, optional build byte (firmware id >= 404), trailer.
QByteArray buildStatusFrame(int firmwareId, const StatusCounters& counters, quint8 trailer2 = 0x55);

// Human-readable name of a host frame for the capture and the log.
QString hostFrameName(const char* frame6);

} // namespace kolix::emu
