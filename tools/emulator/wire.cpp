/*
 * Encodes and decodes the device's byte formats: data records, the configuration block image with
 * its int, float and text slots, calibration tables, payloads and frames, and the status frame. It
 * also names host frames for capture logs. writeRecord and readRecord are mirror images over
 * RecordFields. ConfigurationImage wraps the raw block, and adoptFromHost merges a host write into
 * it while keeping device-owned fields. Several functions hand the work to protocol-layer
 * functions.
 */
#include "tools/emulator/wire.h"

#include "protocol/crc16.h"

#include <QtEndian>

#include <cstring>

namespace kolix::emu {

namespace {

// Copies the float's bit pattern through memcpy rather than a pointer cast, then stores it
// little-endian.
void putFloatLe(char* out, float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    qToLittleEndian(bits, out);
}

float getFloatLe(const char* in)
{
    const quint32 bits = qFromLittleEndian<quint32>(in);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

} // namespace

int rateHzForCode(int code)
{
    return protocol::rateForIndex(code);
}

quint16 crc16x25(const char* data, std::size_t len)
{
    return protocol::crc16X25(reinterpret_cast<const std::uint8_t*>(data),
                              static_cast<std::ptrdiff_t>(len));
}

// Layout: four little-endian floats in bytes 0..15, then a big-endian int16 temperature in 1/256
// units at 16, an aux float at 18, status at 22, big-endian device time at 23, little-endian
// sequence at 27, and a little-endian CRC over bytes 0..28 at 29. The trailer AA 55 sits at
// 38..39.
void writeRecord(char* out, const RecordFields& f, bool withCrc)
{
    // Zeroes the unused gap and leaves the CRC bytes at zero when withCrc is false.
    std::memset(out, 0, kRecordSize);
    for (int ch = 0; ch < 4; ++ch)
        putFloatLe(out + 4 * ch, f.values[static_cast<std::size_t>(ch)]);
    // Clamped before the cast. Example: 25.5 gives 6528, while 200.0 gives 51200 and is clamped to
    // 32767.
    const auto temp = static_cast<qint16>(qBound(-32768.0f, f.temperature * 256.0f, 32767.0f));
    qToBigEndian(temp, out + 16);
    putFloatLe(out + 18, f.auxiliary);
    out[22] = static_cast<char>(f.status);
    qToBigEndian(f.deviceTimeMs, out + 23);
    qToLittleEndian(f.sequence, out + 27);
    if (withCrc)
        qToLittleEndian(crc16x25(out, 29), out + 29);
    out[38] = static_cast<char>(0xAA);
    out[39] = 0x55;
}

QByteArray buildRecord(const std::array<float, 4>& values, quint32 deviceTimeMs, quint16 sequence,
                       bool withCrc, float temperature)
{
    RecordFields f;
    f.values = values;
    f.temperature = temperature;
    f.deviceTimeMs = deviceTimeMs;
    f.sequence = sequence;
    QByteArray out(kRecordSize, Qt::Uninitialized);
    writeRecord(out.data(), f, withCrc);
    return out;
}

bool readRecord(const QByteArray& record, RecordFields* f, quint16* crcField)
{
    // Rejects a wrong size or a missing AA 55 trailer without touching *f. The CRC is not checked
    // here, only handed back when crcField is non-null.
    if (record.size() != kRecordSize || static_cast<quint8>(record[38]) != 0xAA ||
        static_cast<quint8>(record[39]) != 0x55)
        return false;
    const char* p = record.constData();
    for (int ch = 0; ch < 4; ++ch)
        f->values[static_cast<std::size_t>(ch)] = getFloatLe(p + 4 * ch);
    f->temperature = static_cast<float>(qFromBigEndian<qint16>(p + 16)) / 256.0f;
    f->auxiliary = getFloatLe(p + 18);
    f->status = static_cast<quint8>(p[22]);
    f->deviceTimeMs = qFromBigEndian<quint32>(p + 23);
    f->sequence = qFromLittleEndian<quint16>(p + 27);
    if (crcField)
        *crcField = qFromLittleEndian<quint16>(p + 29);
    return true;
}

// ---- configuration block -------------------------------------------------------------------

ConfigurationImage::ConfigurationImage() : m_bytes(kConfigurationBlockSize, '\0') {}

ConfigurationImage ConfigurationImage::fromBytes(const QByteArray& block)
{
    ConfigurationImage image;
    // A short block leaves the rest zero, and a long one is truncated to the block size.
    std::memcpy(image.m_bytes.data(), block.constData(),
                static_cast<std::size_t>(qMin<qsizetype>(block.size(), kConfigurationBlockSize)));
    return image;
}

ConfigurationImage ConfigurationImage::defaults(int firmwareId, quint32 deviceId)
{
    ConfigurationImage image;
    image.setIntSlot(kSlotRate, kDefaultRateCode);
    image.setIntSlot(60, 0x0F); // all four channels enabled
    image.setIntSlot(76, 3);    // significant digits
    image.setIntSlot(kSlotDeviceId, static_cast<qint32>(deviceId));
    image.setIntSlot(kSlotFirmwareId, firmwareId);
    for (int ch = 0; ch < 4; ++ch) {
        // Float slots are grouped four at a time, one per channel, so channel ch of a quantity
        // sits at its base plus ch.
        image.setFloatSlot(4 + ch, -10.0f);  // xmin
        image.setFloatSlot(8 + ch, 10.0f);   // xmax
        image.setFloatSlot(12 + ch, -10.0f); // ymin
        image.setFloatSlot(16 + ch, 10.0f);  // ymax
        image.setFloatSlot(24 + ch, 2.0f);   // gauge factor
        image.setFloatSlot(28 + ch, 0.3f);   // transverse ratio
        image.setFloatSlot(32 + ch, 350.0f); // shunt resistor
        image.setText(ch, QStringLiteral("AI%1").arg(ch + 1));
        image.setText(4 + ch, QStringLiteral("V"));
    }
    return image;
}

qint32 ConfigurationImage::intSlot(int i) const
{
    // An out-of-range index reads as 0 here, and the setters ignore it.
    if (i < 0 || i >= kIntSlots)
        return 0;
    return qFromLittleEndian<qint32>(m_bytes.constData() + 4 * i);
}

void ConfigurationImage::setIntSlot(int i, qint32 value)
{
    if (i < 0 || i >= kIntSlots)
        return;
    qToLittleEndian(value, m_bytes.data() + 4 * i);
}

float ConfigurationImage::floatSlot(int k) const
{
    if (k < 0 || k >= kFloatSlots)
        return 0.0f;
    return getFloatLe(m_bytes.constData() + kFloatBase + 4 * k);
}

void ConfigurationImage::setFloatSlot(int k, float value)
{
    if (k < 0 || k >= kFloatSlots)
        return;
    putFloatLe(m_bytes.data() + kFloatBase + 4 * k, value);
}

QString ConfigurationImage::text(int j) const
{
    if (j < 0 || j >= kTextFields)
        return {};
    // Text fields are UTF-16 little-endian, kTextBytes each. Only trailing NULs are stripped, so
    // interior NULs stay in the string.
    const char* p = m_bytes.constData() + kTextBase + kTextBytes * j;
    QString s;
    for (int u = 0; u < kTextBytes / 2; ++u)
        s.append(QChar(qFromLittleEndian<quint16>(p + 2 * u)));
    while (!s.isEmpty() && s.back() == QChar(0))
        s.chop(1);
    return s;
}

void ConfigurationImage::setText(int j, const QString& text)
{
    if (j < 0 || j >= kTextFields)
        return;
    char* p = m_bytes.data() + kTextBase + kTextBytes * j;
    std::memset(p, 0, kTextBytes);
    // Longer text is cut to kTextBytes/2 code units; the memset above zero-fills the rest.
    const qsizetype units = qMin<qsizetype>(text.size(), kTextBytes / 2);
    for (qsizetype u = 0; u < units; ++u)
        qToLittleEndian(text.at(u).unicode(), p + 2 * u);
}

// The host block replaces everything except the device id slot and every int slot from
// kFirstDeviceOwnedSlot on, which are restored from this image. A rate code that rateHzForCode
// maps to 0 is replaced by the previous rate.
void ConfigurationImage::adoptFromHost(const QByteArray& hostBlock)
{
    const ConfigurationImage host = fromBytes(hostBlock);
    const qint32 ownRate = intSlot(kSlotRate);
    const qint32 ownId = intSlot(kSlotDeviceId);
    // Saved before m_bytes is overwritten, since the copy back needs the old bytes.
    QByteArray own =
        m_bytes.mid(4 * kFirstDeviceOwnedSlot, 4 * (kIntSlots - kFirstDeviceOwnedSlot));
    m_bytes = host.m_bytes;
    setIntSlot(kSlotDeviceId, ownId);
    std::memcpy(m_bytes.data() + 4 * kFirstDeviceOwnedSlot, own.constData(),
                static_cast<std::size_t>(own.size()));
    // A rate code the device cannot run keeps the one it has.
    if (rateHzForCode(intSlot(kSlotRate)) == 0)
        setIntSlot(kSlotRate, ownRate);
}

// ---- calibration ---------------------------------------------------------------------------

CalibrationTable defaultCalibrationTable()
{
    // Everything starts at zero except the range from kCalGainBase up to kCalCurrentSourceBase,
    // which is set to 1.0.
    CalibrationTable t{};
    for (int i = kCalGainBase; i < kCalCurrentSourceBase; ++i)
        t[static_cast<std::size_t>(i)] = 1.0f;
    return t;
}

QByteArray calibrationBlockBytes(const CalibrationTable& table)
{
    return protocol::calibrationBlockFromValues(table);
}

CalibrationTable calibrationTableFromBytes(const QByteArray& block)
{
    CalibrationTable t{};
    // Reads at most kCalibrationValueCount floats and fewer from a short block. Missing values
    // stay 0, and a trailing partial float is ignored.
    const int n = static_cast<int>(qMin<qsizetype>(block.size() / 4, kCalibrationValueCount));
    for (int i = 0; i < n; ++i)
        t[static_cast<std::size_t>(i)] = getFloatLe(block.constData() + 4 * i);
    return t;
}

quint16 calibrationByteSum(const char* data, std::size_t len)
{
    return protocol::calibrationChecksum(QByteArrayView(data, static_cast<qsizetype>(len)));
}

QByteArray buildCalibrationUploadPayload(const CalibrationTable& table)
{
    return protocol::calibrationUploadPayload(table);
}

bool calibrationPayloadValid(const QByteArray& payload)
{
    // The payload is the calibration block followed by a little-endian 16-bit sum of the block. A
    // wrong size is rejected before the sum is read.
    if (payload.size() != kCalibrationPayloadSize)
        return false;
    const quint16 sum = calibrationByteSum(payload.constData(), kCalibrationBlockSize);
    return qFromLittleEndian<quint16>(payload.constData() + kCalibrationBlockSize) == sum;
}

QByteArray buildCalibrationFrame(const CalibrationTable& table, quint8 trailer2)
{
    QByteArray out;
    // Laid out as AA AA, then the block, then 55 and trailer2.
    out.reserve(kCalibrationFrameSize);
    out.append(static_cast<char>(0xAA));
    out.append(static_cast<char>(0xAA));
    out.append(calibrationBlockBytes(table));
    out.append(static_cast<char>(0x55));
    out.append(static_cast<char>(trailer2));
    return out;
}

// Offsets and gains are laid out as [range 0..8][rate 0..6][channel 0..3]. Example: gain, range 2,
// rate 3, channel 1 gives kCalGainBase + (2*7+3)*4 + 1 = kCalGainBase + 69. Kind 2 ignores range
// and rate and uses every second slot per channel, and bad input gives -1.
int calibrationStepIndex(int kind, int channel, int range, int rateCode)
{
    if (channel < 0 || channel > 3)
        return -1;
    if (kind == 2)
        return kCalCurrentSourceBase + 2 * channel;
    if ((kind != 0 && kind != 1) || range < 0 || range > 8 || rateCode < 0 || rateCode > 6)
        return -1;
    const int base = kind == 0 ? kCalOffsetBase : kCalGainBase;
    return base + (range * 7 + rateCode) * 4 + channel;
}

float calibrationStepValue(int kind, int channel)
{
    // Distinct per kind and channel, and far from the defaults, so a test sees which step ran.
    switch (kind) {
    case 0:
        // Example: kind 0, channel 2 gives -0.003, and kind 1, channel 2 gives 1.003.
        return -0.001f * static_cast<float>(channel + 1);
    case 1:
        return 1.0f + 0.001f * static_cast<float>(channel + 1);
    default:
        return 0.5f + 0.001f * static_cast<float>(channel + 1);
    }
}

// ---- status frame --------------------------------------------------------------------------

QByteArray buildStatusFrame(int firmwareId, const StatusCounters& c, quint8 trailer2)
{
    // Firmware from kFirstFirmwareWithBuildByte on adds a build byte, making 35 bytes instead of
    // 34.
    const bool withBuild = firmwareId >= kFirstFirmwareWithBuildByte;
    QByteArray out(withBuild ? 35 : 34, '\0');
    char* p = out.data();
    p[0] = static_cast<char>(0xAA);
    p[1] = static_cast<char>(0xAA);
    // The frame starts AA AA 43, followed by the big-endian firmware id at 3. The counters follow
    // big-endian at 4-byte steps from 5 to 25, then the last calibration op at 29 and the frame
    // sequence at 30.
    p[2] = 0x43;
    qToBigEndian(static_cast<quint16>(firmwareId), p + 3);
    qToBigEndian(c.resetCause, p + 5);
    qToBigEndian(c.spiResync, p + 9);
    qToBigEndian(c.spiReadTimeout, p + 13);
    qToBigEndian(c.txSoftTimeout, p + 17);
    qToBigEndian(c.swallowedSsi, p + 21);
    qToBigEndian(c.calibrationRefusals, p + 25);
    p[29] = static_cast<char>(c.lastCalibrationOp);
    qToBigEndian(c.frameSequence, p + 30);
    int pos = 32;
    if (withBuild)
        p[pos++] = static_cast<char>(c.build);
    // Either way the frame ends with 55 and trailer2, at 32..33 without a build byte or 33..34
    // with one.
    p[pos] = 0x55;
    p[pos + 1] = static_cast<char>(trailer2);
    return out;
}

// ---- names ---------------------------------------------------------------------------------

QString hostFrameName(const char* f)
{
    // The name comes from the opcode in byte 0 and the argument in byte 5. Unlisted opcodes, and
    // configuration arguments other than 0..2, give UNKNOWN.
    const auto op = static_cast<quint8>(f[0]);
    const auto arg = static_cast<quint8>(f[5]);
    switch (static_cast<protocol::Opcode>(op)) {
    case protocol::Opcode::Mode:
        return arg ? QStringLiteral("RUN_MODE") : QStringLiteral("SETTINGS_MODE");
    case protocol::Opcode::Stream:
        return arg ? QStringLiteral("START") : QStringLiteral("STOP");
    case protocol::Opcode::Range:
        return QStringLiteral("RANGE");
    case protocol::Opcode::Rate:
        return QStringLiteral("RATE");
    case protocol::Opcode::InputType:
        return QStringLiteral("INPUT_TYPE");
    case protocol::Opcode::DigitalFilter:
        return QStringLiteral("FILTER");
    case protocol::Opcode::SensorVoltage:
        return QStringLiteral("SENSOR_SUPPLY");
    case protocol::Opcode::Enable10V:
        return QStringLiteral("OUTPUT_10V");
    case protocol::Opcode::SubType:
        return QStringLiteral("TC_RTD_TYPE");
    case protocol::Opcode::Tare:
        return arg ? QStringLiteral("TARE") : QStringLiteral("TARE_CANCEL");
    case protocol::Opcode::StrainType:
        return QStringLiteral("STRAIN_TYPE");
    case protocol::Opcode::GaugeFactor:
        return QStringLiteral("GAUGE_FACTOR");
    case protocol::Opcode::TransverseRatio:
        return QStringLiteral("TRANSVERSE_RATIO");
    case protocol::Opcode::BridgeType:
        return QStringLiteral("BRIDGE_TYPE");
    case protocol::Opcode::ShuntResistor:
        return QStringLiteral("SHUNT_RESISTOR");
    case protocol::Opcode::CalibrationStep:
        return QStringLiteral("CALIBRATION_STEP");
    case protocol::Opcode::CalibrationMenu:
        return arg ? QStringLiteral("CALIBRATION_MENU_ENTER")
                   : QStringLiteral("CALIBRATION_MENU_LEAVE");
    case protocol::Opcode::BootLoader:
        return QStringLiteral("BOOT_LOADER");
    case protocol::Opcode::Configuration:
        if (arg == 0)
            return QStringLiteral("CONFIG_READ");
        if (arg == 1)
            return QStringLiteral("CONFIG_WRITE");
        if (arg == 2)
            return QStringLiteral("CONFIG_STORE");
        // Falls through to UNKNOWN for any other configuration argument.
        break;
    case protocol::Opcode::WakeUp:
        return QStringLiteral("WAKE");
    case protocol::Opcode::CalibrationRead:
        return QStringLiteral("CALIBRATION_READ");
    case protocol::Opcode::CalibrationUpload:
        return QStringLiteral("CALIBRATION_UPLOAD");
    case protocol::Opcode::CalibrationStore:
        return QStringLiteral("CALIBRATION_STORE");
    case protocol::Opcode::StatusDump:
        return QStringLiteral("STATUS");
    default:
        break;
    }
    return QStringLiteral("UNKNOWN");
}

} // namespace kolix::emu
