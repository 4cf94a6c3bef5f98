/*
 * Emulates the device end of the link: host bytes go through a frame parser, each parsed event is
 * recorded in a capture list and then applied to the live configuration, calibration and status
 * state. Replies and streamed records are placed in a queue of output chunks, each with a release
 * time; the caller drains that queue with readyOutput, frontOutput and consumeOutput, or with
 * takeOutput. tick must be called repeatedly, because it generates the records that are due at the
 * current rate. The fault settings in m_faults can cut host input, alter replies and corrupt
 * records. The unplug a cut asks for is reported once through takeUnplugRequest. restart reloads
 * the copies held as flash contents.
 */
#include "tools/emulator/device_core.h"

#include "protocol/device_command.h"
#include "protocol/host_stream.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace kolix::emu {

namespace {

constexpr qint64 kNsPerMs = 1000000;
// Once more than this many bytes at the front of a chunk have been consumed, the spent prefix is
// removed so the buffer stops growing.
constexpr qint64 kCompactThreshold = 64 * 1024;

using protocol::Opcode;

// Reads bytes 0 to 5, so f must hold at least six bytes. A frame matches only when bytes 1 to 4
// are zero, so the same opcode with any extra argument bits counts as unknown.
bool isExact(const QByteArray& f, Opcode op, quint8 arg)
{
    return static_cast<Opcode>(f[0]) == op && f[1] == 0 && f[2] == 0 && f[3] == 0 && f[4] == 0 &&
           static_cast<quint8>(f[5]) == arg;
}

// Takes four little-endian bytes as the bit pattern of a float; memcpy moves the bits without
// breaking aliasing rules.
float floatArg(const char* args)
{
    const auto bits = qFromLittleEndian<quint32>(args);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

} // namespace

DeviceCore::DeviceCore(const DeviceSetup& setup)
    : m_identity(setup.identity), m_config(setup.configuration), m_calibration(setup.calibration),
      m_status(setup.status), m_waveforms(setup.waveforms), m_temperature(setup.temperature),
      m_fastMode(setup.fastMode), m_clockKind(setup.clock)
{
    // A rate code with no known rate is replaced, so tick and generateRecord never divide by a
    // zero rate.
    if (rateHzForCode(rateCode()) == 0)
        m_config.setIntSlot(ConfigurationImage::kSlotRate, kDefaultRateCode);
    applyIdentity();
    // The flash copies are taken only after the rate and identity fixes, so restart returns to
    // this corrected state.
    m_flashConfig = m_config;
    m_flashCalibration = m_calibration;
}

// Called after every replacement of m_config, so the firmware and device id slots always show
// m_identity rather than what a setup supplied.
void DeviceCore::applyIdentity()
{
    m_config.setIntSlot(ConfigurationImage::kSlotFirmwareId, m_identity.firmwareId);
    m_config.setIntSlot(ConfigurationImage::kSlotDeviceId,
                        static_cast<qint32>(m_identity.deviceId));
}

void DeviceCore::setIdentity(const DeviceIdentity& identity)
{
    m_identity = identity;
    applyIdentity();
}

void DeviceCore::setConfiguration(const ConfigurationImage& image)
{
    m_config = image;
    if (rateHzForCode(rateCode()) == 0)
        m_config.setIntSlot(ConfigurationImage::kSlotRate, kDefaultRateCode);
    applyIdentity();
    // Clearing m_streaming makes the next tick open a new stretch with a fresh schedule base.
    m_streaming = false; // a new rate restarts the schedule
}

void DeviceCore::setFlashContents(const ConfigurationImage& config, const CalibrationTable& table)
{
    m_flashConfig = config;
    // The identity is stamped into the flash image directly, so a later restart cannot load a
    // foreign identity.
    m_flashConfig.setIntSlot(ConfigurationImage::kSlotFirmwareId, m_identity.firmwareId);
    m_flashConfig.setIntSlot(ConfigurationImage::kSlotDeviceId,
                             static_cast<qint32>(m_identity.deviceId));
    m_flashCalibration = table;
}

void DeviceCore::setWaveform(int channel, const Waveform& w)
{
    // Channels outside 0 to 3 are ignored.
    if (channel >= 0 && channel < 4)
        m_waveforms[static_cast<std::size_t>(channel)] = w;
}

void DeviceCore::logEvent(const QString& text)
{
    // With a limit of N, the entry that arrives when N are held first drops the oldest N/2.
    if (m_events.size() >= kMaxEventLog)
        m_events.remove(0, kMaxEventLog / 2); // in halves, so a flood costs amortised O(1)
    m_events.append(text);
}

// ---- host side -----------------------------------------------------------------------------

void DeviceCore::hostBytes(const char* data, qsizetype len, qint64 nowNs)
{
    // The parser works in milliseconds; nowNs itself goes to the event sink for capture
    // timestamps.
    const qint64 nowMs = nowNs / kNsPerMs;
    const auto sink = [this, nowNs](const HostFrameParser::Event& e) { onParserEvent(e, nowNs); };
    qsizetype pos = 0;
    // Once an unplug is requested, the remaining input is dropped rather than fed.
    while (pos < len && !m_unplugRequested) {
        qsizetype take = len - pos;
        const int announceCut = m_faults.unplugInsideAnnounceAfterBytes;
        // This one-shot fault fires only at a frame boundary, with the parser idle and a whole
        // frame present that announces a payload.
        if (announceCut >= 0 && !m_parser.inPayload() && m_parser.pendingBytes() == 0 &&
            take >= kFrameSize && protocol::payloadAnnouncedBy(data + pos) > 0) {
            // At most kFrameSize - 1 bytes are fed, so the announce frame never completes before
            // the unplug.
            m_parser.feed(data + pos, qMin<qsizetype>(announceCut, kFrameSize - 1), nowMs, sink);
            m_faults.unplugInsideAnnounceAfterBytes = -1;
            m_unplugRequested = true;
            logEvent(QStringLiteral("unplug after %1 bytes of an announce frame").arg(announceCut));
            break;
        }
        const int cut = m_faults.unplugAfterPayloadBytes;
        if (cut >= 0) {
            // Feed in steps that end exactly where the unplug must happen.
            if (m_parser.inPayload()) {
                // pendingBytes counts payload bytes received so far. For example, with cut 10, 4
                // pending and 100 available, take is 6; on the next pass pending is 10, take is 0
                // and the unplug fires.
                take = qMin<qsizetype>(take, cut - m_parser.pendingBytes());
                if (take <= 0) {
                    m_faults.unplugAfterPayloadBytes = -1;
                    m_unplugRequested = true;
                    logEvent(QStringLiteral("unplug after %1 payload bytes").arg(cut));
                    break;
                }
            } else {
                // Outside a payload, at most the rest of one frame is fed, so the payload state is
                // checked again at every frame boundary.
                take = qMin<qsizetype>(take, kFrameSize - m_parser.pendingBytes());
            }
        }
        m_parser.feed(data + pos, take, nowMs, sink);
        pos += take;
    }
}

void DeviceCore::onParserEvent(const HostFrameParser::Event& e, qint64 nowNs)
{
    // Every event is captured, including those that are later ignored because of ignoreHost or the
    // boot state.
    CapturedFrame captured{nowNs, e.bytes, {}};
    switch (e.kind) {
    case HostFrameParser::Kind::Frame:
        captured.name = hostFrameName(e.bytes.constData());
        break;
    case HostFrameParser::Kind::ConfigurationPayload:
        captured.name = QStringLiteral("CONFIG_PAYLOAD");
        break;
    case HostFrameParser::Kind::CalibrationPayload:
        captured.name = QStringLiteral("CALIBRATION_PAYLOAD");
        break;
    case HostFrameParser::Kind::Discarded:
        captured.name = QStringLiteral("DISCARDED");
        break;
    }
    // The capture list is trimmed by half, the same way as the event log.
    if (m_capture.size() >= kMaxCapture)
        m_capture.remove(0, kMaxCapture / 2);
    m_capture.append(captured);

    if (m_faults.ignoreHost)
        return;
    switch (e.kind) {
    case HostFrameParser::Kind::Frame:
        handleFrame(e.bytes, nowNs);
        break;
    case HostFrameParser::Kind::ConfigurationPayload:
        // In the boot loader, payloads are captured but never applied.
        if (!m_boot)
            handleConfigurationPayload(e.bytes);
        break;
    case HostFrameParser::Kind::CalibrationPayload:
        if (!m_boot)
            handleCalibrationPayload(e.bytes);
        break;
    case HostFrameParser::Kind::Discarded:
        logEvent(QStringLiteral("discarded %1 incomplete host bytes").arg(e.bytes.size()));
        break;
    }
}

void DeviceCore::handleFrame(const QByteArray& f, qint64 nowNs)
{
    const auto op = static_cast<quint8>(f[0]);
    const auto mask = static_cast<quint8>(f[1]);
    const auto arg = static_cast<quint8>(f[5]);
    // In boot mode even m_lastOpcode stays unchanged, and the unknown frame counter does not move.
    if (m_boot) {
        // The application is gone; the boot loader takes no application frames.
        return;
    }
    m_lastOpcode = op;
    switch (static_cast<Opcode>(op)) {
    case Opcode::Mode:
        m_mode = arg ? DeviceMode::Run : DeviceMode::Settings;
        return;
    case Opcode::Stream:
        // The start index is taken only on the move from stopped to started, so repeated start
        // frames keep the first index.
        if (arg != 0 && !m_started)
            m_startIndex = m_recordIndex;
        m_started = arg != 0;
        if (m_started && !m_everStarted) {
            m_everStarted = true;
            // Only the first start since construction or restart holds streaming back by
            // resumeAfterMs; wantStreaming waits until m_holdUntilNs.
            m_holdUntilNs = nowNs + qint64(m_faults.resumeAfterMs) * kNsPerMs;
        }
        return;
    case Opcode::Rate:
        // A refused code leaves the current rate and schedule untouched.
        if (rateHzForCode(arg) == 0) {
            logEvent(QStringLiteral("rate code %1 refused").arg(arg));
            return;
        }
        m_config.setIntSlot(ConfigurationImage::kSlotRate, arg);
        m_streaming = false; // the schedule restarts at the new rate
        return;
    case Opcode::SensorVoltage:
        m_config.setIntSlot(ConfigurationImage::kSlotSensorSupply, arg);
        return;
    case Opcode::Enable10V:
        m_config.setIntSlot(ConfigurationImage::kSlotOutput10V, arg);
        return;
    case Opcode::Range:
    case Opcode::InputType:
    case Opcode::DigitalFilter:
    case Opcode::SubType:
    case Opcode::Tare:
    case Opcode::StrainType:
    case Opcode::GaugeFactor:
    case Opcode::TransverseRatio:
    case Opcode::BridgeType:
    case Opcode::ShuntResistor:
        // Channel frames carry their arguments from byte 2, so byte 5 becomes args[3].
        handleChannelFrame(op, mask, f.constData() + 2);
        return;
    case Opcode::CalibrationStep: {
        // Bits 0 to 3 of the mask choose channels; byte 4 carries the range and byte 5 the step
        // kind.
        const int kind = arg;
        const int range = static_cast<quint8>(f[4]);
        for (int ch = 0; ch < 4; ++ch) {
            if (!(mask & (1 << ch)))
                continue;
            if (!m_calibrationMenu) {
                logEvent(QStringLiteral("calibration step kind=%1 ch=%2 range=%3 ignored: menu "
                                        "closed")
                             .arg(kind)
                             .arg(ch + 1)
                             .arg(range));
                continue;
            }
            const int index = calibrationStepIndex(kind, ch, range, rateCode());
            if (index < 0) {
                logEvent(QStringLiteral("calibration step kind=%1 ch=%2 range=%3 invalid")
                             .arg(kind)
                             .arg(ch + 1)
                             .arg(range));
                continue;
            }
            m_calibration[static_cast<std::size_t>(index)] = calibrationStepValue(kind, ch);
            // lastCalibrationOp records the last calibration outcome: 1 upload accepted, 2 upload
            // refused, 3 step applied, 4 stored in flash.
            m_status.lastCalibrationOp = 3;
            logEvent(QStringLiteral("calibration step kind=%1 ch=%2 range=%3 index=%4")
                         .arg(kind)
                         .arg(ch + 1)
                         .arg(range)
                         .arg(index));
        }
        return;
    }
    case Opcode::CalibrationMenu:
        m_calibrationMenu = arg != 0;
        logEvent(m_calibrationMenu ? QStringLiteral("calibration menu entered")
                                   : QStringLiteral("calibration menu left"));
        return;
    case Opcode::BootLoader:
        if (isExact(f, Opcode::BootLoader, 0x55)) {
            m_boot = true;
            m_started = false;
            m_streaming = false;
            logEvent(QStringLiteral("boot loader entered"));
            return;
        }
        // Any inexact form of these opcodes breaks out of the switch and is counted as an unknown
        // frame below.
        break;
    case Opcode::Configuration:
        if (isExact(f, Opcode::Configuration, protocol::configuration_argument::kRequest)) {
            // The reply carries the live configuration, including any unsaved host changes.
            queueReply(op, m_config.bytes(), nowNs);
            return;
        }
        if (isExact(f, Opcode::Configuration, protocol::configuration_argument::kStoreInFlash)) {
            m_flashConfig = m_config;
            // m_flashGeneration counts every store, whether of configuration or calibration.
            ++m_flashGeneration;
            logEvent(QStringLiteral("configuration stored in flash"));
            return;
        }
        if (isExact(f, Opcode::Configuration, protocol::configuration_argument::kBlockFollows))
            return; // the payload follows; the parser collects it
        break;
    case Opcode::WakeUp:
        ++m_heartbeats;
        return;
    case Opcode::CalibrationRead:
        if (isExact(f, Opcode::CalibrationRead, 0x00)) {
            queueReply(op, buildCalibrationFrame(m_calibration), nowNs);
            return;
        }
        break;
    case Opcode::CalibrationUpload:
        if (isExact(f, Opcode::CalibrationUpload, protocol::kCalibrationGuardByte))
            return;
        break;
    case Opcode::CalibrationStore:
        if (isExact(f, Opcode::CalibrationStore, protocol::kCalibrationGuardByte)) {
            m_flashCalibration = m_calibration;
            m_status.lastCalibrationOp = 4;
            ++m_flashGeneration;
            logEvent(QStringLiteral("calibration stored in flash"));
            return;
        }
        break;
    case Opcode::StatusDump:
        if (isExact(f, Opcode::StatusDump, 0x55)) {
            StatusCounters s = m_status;
            // The reported sequence is taken from the last record sent, not from the stored
            // counters.
            s.frameSequence = m_lastSequence;
            queueReply(op, buildStatusFrame(m_identity.firmwareId, s), nowNs);
            return;
        }
        break;
    default:
        break;
    }
    ++m_unknownFrames;
    logEvent(QStringLiteral("unknown frame %1").arg(QString::fromLatin1(f.toHex(' '))));
}

void DeviceCore::handleChannelFrame(quint8 op, quint8 mask, const char* args)
{
    // One byte value serves the integer opcodes, while the float opcodes read the same four
    // argument bytes as a float.
    const auto value = static_cast<quint8>(args[3]);
    for (int ch = 0; ch < 4; ++ch) {
        if (!(mask & (1 << ch)))
            continue;
        switch (static_cast<Opcode>(op)) {
        case Opcode::Range:
            m_config.setIntSlot(8 + ch, value);
            break;
        case Opcode::InputType:
            m_config.setIntSlot(0 + ch, value);
            break;
        case Opcode::DigitalFilter:
            m_config.setIntSlot(28 + ch, value);
            break;
        case Opcode::SubType:
            m_config.setIntSlot(4 + ch, value);
            break;
        case Opcode::StrainType:
            m_config.setIntSlot(16 + ch, value);
            break;
        case Opcode::BridgeType:
            m_config.setIntSlot(12 + ch, value);
            break;
        case Opcode::Tare: {
            // Tare uses the last generated record, at index m_recordIndex - 1 and time
            // m_lastRecordNs; generateRecord later subtracts the stored float from each value
            // while the integer flag is set.
            const quint64 index = m_recordIndex > 0 ? m_recordIndex - 1 : 0;
            m_config.setIntSlot(20 + ch, value ? 1 : 0);
            m_config.setFloatSlot(20 + ch, value ? rawValue(ch, index, m_lastRecordNs) : 0.0f);
            break;
        }
        case Opcode::GaugeFactor:
            m_config.setFloatSlot(24 + ch, floatArg(args));
            break;
        case Opcode::TransverseRatio:
            m_config.setFloatSlot(28 + ch, floatArg(args));
            break;
        case Opcode::ShuntResistor:
            m_config.setFloatSlot(32 + ch, floatArg(args));
            break;
        default:
            break;
        }
    }
}

void DeviceCore::handleConfigurationPayload(const QByteArray& block)
{
    // Unlike setConfiguration, this path does not reapply the identity or check the rate code.
    m_config.adoptFromHost(block);
    m_streaming = false;
    logEvent(QStringLiteral("configuration block received"));
}

void DeviceCore::handleCalibrationPayload(const QByteArray& payload)
{
    if (calibrationPayloadValid(payload)) {
        // Only the first kCalibrationBlockSize bytes are used once the payload passes the check.
        m_calibration = calibrationTableFromBytes(payload.left(kCalibrationBlockSize));
        m_status.lastCalibrationOp = 1;
        logEvent(QStringLiteral("calibration upload accepted"));
    } else {
        ++m_status.calibrationRefusals;
        m_status.lastCalibrationOp = 2;
        logEvent(QStringLiteral("calibration upload refused: checksum"));
    }
}

void DeviceCore::linkLost(qint64 nowNs)
{
    // Keeping the cut input lets a partial frame join the first bytes after reconnection. A reset
    // may report leftover bytes to onParserEvent with this time.
    if (!m_faults.keepCutInputOnUnplug)
        m_parser.reset([this, nowNs](const HostFrameParser::Event& e) { onParserEvent(e, nowNs); });
    dropOutput();
}

bool DeviceCore::takeUnplugRequest()
{
    // Reading clears the request, so each unplug is reported once.
    const bool r = m_unplugRequested;
    m_unplugRequested = false;
    return r;
}

void DeviceCore::restart(qint64 nowNs)
{
    Q_UNUSED(nowNs);
    // The running state returns to the last flash contents; the recent host changes are lost.
    m_config = m_flashConfig;
    applyIdentity();
    m_calibration = m_flashCalibration;
    m_mode = DeviceMode::Run;
    m_started = false;
    m_boot = false;
    m_calibrationMenu = false;
    m_streaming = false;
    // Clearing m_everStarted re-arms the resumeAfterMs hold for the next start.
    m_everStarted = false;
    m_recordIndex = 0;
    m_startIndex = 0;
    m_nextSequence = 0;
    m_lastSequence = 0;
    m_deviceTimeMs = 0;
    // -1 marks that no record exists yet, so the free-running clock adds no idle time at the next
    // start.
    m_lastRecordNs = -1;
    // The no-op sink discards whatever the parser held, without capture or log entries.
    m_parser.reset([](const HostFrameParser::Event&) {});
    dropOutput();
    logEvent(QStringLiteral("restart"));
}

// ---- device side ---------------------------------------------------------------------------

void DeviceCore::queueReply(quint8 opcode, QByteArray reply, qint64 nowNs)
{
    // The silent fault drops every reply, including those that another fault would alter.
    if (m_faults.silent)
        return;
    using R = EmulatorFaults::Reply;
    // replyOpcode 0 matches any opcode. A negative replyCount is never decremented, so it applies
    // the fault indefinitely.
    const bool faulty = m_faults.reply != R::Normal && m_faults.replyCount != 0 &&
                        (m_faults.replyOpcode == 0 || m_faults.replyOpcode == opcode);
    if (!faulty) {
        queueBytes(reply.constData(), reply.size(), nowNs);
        return;
    }
    if (m_faults.replyCount > 0)
        --m_faults.replyCount;
    logEvent(QStringLiteral("reply fault on %1").arg(opcode, 2, 16, QLatin1Char('0')));
    switch (m_faults.reply) {
    case R::Normal:
    // None drops the reply entirely.
    case R::None:
        return;
    case R::Late:
        queueBytes(reply.constData(), reply.size(),
                   nowNs + qint64(m_faults.replyDelayMs) * kNsPerMs);
        return;
    case R::BadTrailer: {
        char& last = reply[reply.size() - 1];
        // The last byte always changes: 0x55 becomes 0x54, and any other value has its lowest bit
        // flipped.
        last = last == 0x55 ? char(0x54) : char(last ^ 1);
        break;
    }
    case R::StrayPrefix: {
        QByteArray stray(qMax(0, m_faults.strayBytes), Qt::Uninitialized);
        for (int i = 0; i < stray.size(); ++i)
            stray[i] = static_cast<char>(0x11 + i);
        reply.prepend(stray);
        break;
    }
    case R::Split: {
        const int piece = qMax(1, m_faults.splitPieceBytes);
        qint64 at = nowNs;
        // A 10-byte reply with piece 4 and gap 5 ms is queued as 4, 4 and 2 bytes at now, now + 5
        // ms and now + 10 ms.
        for (qsizetype pos = 0; pos < reply.size(); pos += piece) {
            queueBytes(reply.constData() + pos, qMin<qsizetype>(piece, reply.size() - pos), at);
            at += qint64(m_faults.splitGapMs) * kNsPerMs;
        }
        return;
    }
    case R::FlipByte: {
        // The offset is clamped into the reply, and the byte there is inverted bitwise.
        const qsizetype at = qBound<qsizetype>(0, qsizetype(m_faults.flipOffset), reply.size() - 1);
        reply[at] = static_cast<char>(~reply[at]);
        break;
    }
    }
    queueBytes(reply.constData(), reply.size(), nowNs);
}

void DeviceCore::queueBytes(const char* data, qsizetype len, qint64 notBeforeNs)
{
    if (len <= 0)
        return;
    // A chunk that is already fully consumed survives only when it is the only one, so it can
    // simply take the new release time.
    if (!m_output.empty() && m_output.back().offset == m_output.back().data.size()) {
        // A spent chunk is only ever kept alone; reuse its buffer for the new release time.
        m_output.back().data.resize(0);
        m_output.back().offset = 0;
        m_output.back().notBeforeNs = notBeforeNs;
    } else if (m_output.empty() || m_output.back().notBeforeNs < notBeforeNs) {
        m_output.push_back(Chunk{QByteArray(), 0, notBeforeNs});
        // Reserving at least 4096 bytes keeps small records from causing a reallocation each.
        m_output.back().data.reserve(qMax<qsizetype>(len, 4096));
    }
    m_output.back().data.append(data, len);
    m_pendingBytes += len;
}

void DeviceCore::injectOutput(const QByteArray& bytes, qint64 nowNs)
{
    queueBytes(bytes.constData(), bytes.size(), nowNs);
}

qsizetype DeviceCore::readyOutput(qint64 nowNs) const
{
    qsizetype n = 0;
    // Release times never decrease along the queue, so the count stops at the first chunk that is
    // not yet due.
    for (const Chunk& c : m_output) {
        if (c.notBeforeNs > nowNs)
            break;
        n += c.data.size() - c.offset;
    }
    return n;
}

qsizetype DeviceCore::frontOutput(const char** data, qint64 nowNs) const
{
    // Only the contiguous bytes of the front chunk are exposed; the caller loops for more.
    if (m_output.empty() || m_output.front().notBeforeNs > nowNs)
        return 0;
    const Chunk& c = m_output.front();
    *data = c.data.constData() + c.offset;
    return c.data.size() - c.offset;
}

void DeviceCore::consumeOutput(qsizetype n)
{
    if (m_output.empty() || n <= 0)
        return;
    Chunk& c = m_output.front();
    // n is clamped to the front chunk; m_pendingBytes counts every unsent byte across all chunks.
    n = qMin(n, c.data.size() - c.offset);
    c.offset += n;
    m_pendingBytes -= n;
    if (c.offset == c.data.size()) {
        if (m_output.size() == 1) {
            // Keep the buffer of the streaming chunk; only its contents are spent.
            c.data.resize(0);
            c.offset = 0;
        } else {
            m_output.pop_front();
        }
    } else if (c.offset > kCompactThreshold) {
        c.data.remove(0, c.offset);
        c.offset = 0;
    }
}

qsizetype DeviceCore::takeOutput(char* dst, qsizetype max, qint64 nowNs)
{
    qsizetype n = 0;
    const char* p = nullptr;
    qsizetype avail = 0;
    // Copies across chunks until max is reached or the next chunk is not yet due.
    while (n < max && (avail = frontOutput(&p, nowNs)) > 0) {
        const qsizetype take = qMin(max - n, avail);
        std::memcpy(dst + n, p, static_cast<std::size_t>(take));
        consumeOutput(take);
        n += take;
    }
    return n;
}

void DeviceCore::dropOutput()
{
    m_output.clear();
    m_pendingBytes = 0;
}

bool DeviceCore::withCrc() const
{
    switch (m_faults.crc) {
    case EmulatorFaults::Crc::Always:
        return true;
    case EmulatorFaults::Crc::Never:
        return false;
    case EmulatorFaults::Crc::ByFirmware:
        break;
    }
    // With ByFirmware, records carry a CRC only for firmware ids above kLastFirmwareWithoutCrc.
    return m_identity.firmwareId > kLastFirmwareWithoutCrc;
}

float DeviceCore::rawValue(int channel, quint64 index, qint64 sampleNs) const
{
    const Waveform& w = m_waveforms[static_cast<std::size_t>(channel)];
    // A SampleClock waveform depends on the sample time plus m_wallOffsetMs; every other waveform
    // depends on the record index and the rate.
    if (w.kind == Waveform::Kind::SampleClock)
        return Waveform::sampleClockValue(sampleNs / kNsPerMs + m_wallOffsetMs);
    return w.valueAt(index, rateHzForCode(rateCode()));
}

bool DeviceCore::wantStreaming(qint64 nowNs) const
{
    // A pause or the first-start hold blocks streaming only until its time passes.
    return m_started && m_mode == DeviceMode::Run && !m_boot && !m_faults.silent &&
           nowNs >= m_holdUntilNs && nowNs >= m_pauseUntilNs;
}

void DeviceCore::tick(qint64 nowNs)
{
    if (!wantStreaming(nowNs)) {
        m_streaming = false;
        return;
    }
    if (!m_streaming) {
        m_streaming = true;
        m_streamBaseNs = nowNs;
        // A free-running device clock also counts the idle gap, in whole milliseconds, since the
        // last record.
        if (m_clockKind == DeviceClock::FreeRunning && m_lastRecordNs >= 0) {
            // The stretch's first record comes one period after its start; the clock also
            // counted the time from the last record to that start.
            const qint64 idleMs = (nowNs - m_lastRecordNs) / kNsPerMs;
            if (idleMs > 0)
                m_deviceTimeMs += static_cast<quint32>(idleMs);
        }
        m_recordsSinceBase = 0;
        // startMidRecord arms the cut for the first record of each stretch.
        m_cutNextRecord = m_faults.startMidRecord;
    }
    const int hz = rateHzForCode(rateCode());
    if (m_fastMode) {
        // Fast mode ignores the schedule and tops the backlog up to kFastModeBacklogBytes; a pause
        // fault raised by a record ends the loop.
        while (m_pendingBytes < kFastModeBacklogBytes && m_streaming) {
            generateRecord(nowNs);
            if (!wantStreaming(nowNs))
                m_streaming = false;
        }
        return;
    }
    // At 100 Hz, 35 ms after the base, 35e6 * 100 / 1e9 gives 3 due records; a late tick catches
    // up every overdue record at once.
    const auto due = static_cast<quint64>((nowNs - m_streamBaseNs) * hz / 1000000000LL);
    while (m_recordsSinceBase < due && m_streaming) {
        generateRecord(nowNs);
        if (!wantStreaming(nowNs))
            m_streaming = false;
    }
}

void DeviceCore::generateRecord(qint64 nowNs)
{
    const quint64 n = m_recordIndex++;
    ++m_recordsSinceBase;
    const int hz = rateHzForCode(rateCode());
    // The device clock advances by whole milliseconds; 100 Hz gives 10.
    const quint32 period = static_cast<quint32>(1000 / hz);
    // When the record was sampled: on the stretch's schedule, however late the pump ticked.
    const qint64 sampleNs =
        m_fastMode ? nowNs
                   : m_streamBaseNs + qint64(m_recordsSinceBase) * 1000000000LL / qint64(hz);
    m_lastRecordNs = sampleNs;

    RecordFields f;
    for (int ch = 0; ch < 4; ++ch) {
        float v = rawValue(ch, n, sampleNs);
        if (m_config.intSlot(20 + ch) != 0)
            v -= m_config.floatSlot(20 + ch);
        f.values[static_cast<std::size_t>(ch)] = v;
    }
    if (every(m_faults.badValueEvery, n)) {
        float bad = 0.0f;
        switch (m_faults.badValue) {
        case EmulatorFaults::BadValue::None:
            bad = f.values[0];
            break;
        case EmulatorFaults::BadValue::NaN:
            bad = std::numeric_limits<float>::quiet_NaN();
            break;
        case EmulatorFaults::BadValue::Inf:
            bad = std::numeric_limits<float>::infinity();
            break;
        case EmulatorFaults::BadValue::Huge:
            bad = 2.5e31f;
            break;
        case EmulatorFaults::BadValue::Large:
            bad = 1e6f;
            break;
        }
        // With None, bad is never written; the channel is clamped into 0 to 3.
        if (m_faults.badValue != EmulatorFaults::BadValue::None)
            f.values[static_cast<std::size_t>(qBound(0, m_faults.badValueChannel, 3))] = bad;
    }
    f.temperature = m_temperature;

    if (every(m_faults.timeResetEvery, n))
        m_deviceTimeMs = 0;
    m_deviceTimeMs += period;
    if (every(m_faults.timeJumpEvery, n))
        m_deviceTimeMs += static_cast<quint32>(m_faults.timeJumpMs);
    // A count of zero is bumped to 1, so only the timeZero fault sends a zero time.
    if (m_deviceTimeMs == 0)
        m_deviceTimeMs = 1;
    f.deviceTimeMs = every(m_faults.timeZeroEvery, n) ? 0 : m_deviceTimeMs;

    // A repeat needs a sent record to copy; a skip advances the 16-bit sequence, which wraps.
    if (every(m_faults.sequenceRepeatEvery, n) && m_recordsSent > 0) {
        f.sequence = m_lastSequence;
    } else {
        if (every(m_faults.sequenceSkipEvery, n))
            m_nextSequence = static_cast<quint16>(m_nextSequence + m_faults.sequenceSkipBy);
        f.sequence = m_nextSequence++;
    }

    // A record that would overflow kMaxOutputBytes is counted as lost after the index, the time
    // and the sequence have advanced, so the host sees a gap.
    if (m_pendingBytes + kRecordSize > kMaxOutputBytes) {
        ++m_recordsLost;
        return;
    }
    char record[kRecordSize];
    writeRecord(record, f, withCrc());
    // Byte 29 of the finished record is corrupted after writeRecord has produced it.
    if (every(m_faults.badCrcEvery, n))
        record[29] = static_cast<char>(record[29] ^ 0x5A);
    m_lastSequence = f.sequence;
    ++m_recordsSent;

    qsizetype skip = 0;
    if (m_cutNextRecord) {
        m_cutNextRecord = false;
        // The cut drops the first midRecordCut bytes, clamped to the record size.
        skip = qBound(0, m_faults.midRecordCut, kRecordSize);
    }
    queueBytes(record + skip, kRecordSize - skip, nowNs);

    if (every(m_faults.garbageEvery, n)) {
        char junk[256];
        const int count = qBound(0, m_faults.garbageBytes, 256);
        for (int i = 0; i < count; ++i)
            junk[i] = static_cast<char>(0x20 + (i * 7) % 0x50); // never AA, never 55 after AA
        queueBytes(junk, count, nowNs);
    }
    if (every(m_faults.pauseEvery, n)) {
        // Ending the stretch makes the next tick after the pause start a fresh schedule.
        m_pauseUntilNs = nowNs + qint64(m_faults.pauseMs) * kNsPerMs;
        m_streaming = false;
    }
}

} // namespace kolix::emu
