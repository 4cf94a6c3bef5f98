#pragma once

#include "tools/emulator/faults.h"
#include "tools/emulator/host_parser.h"
#include "tools/emulator/waveform.h"
#include "tools/emulator/wire.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>

namespace kolix::emu {

enum class DeviceMode
{
    Settings,
    Run
};

struct CapturedFrame
{
    qint64 monotonicNs = 0;
    QByteArray bytes; // a 6-byte frame, or a whole payload
    QString name;     // e.g. "START", "CONFIG_PAYLOAD", "DISCARDED"
    QString hex() const { return QString::fromLatin1(bytes.toHex(' ')); }
};

// How the device's millisecond clock (bytes 23..26 of a record) runs. Both kinds exist: one
// counts the samples it made and so stands still while the device does not stream; the other
// runs on through silences, pauses and stops.
enum class DeviceClock
{
    CountsSamples,
    FreeRunning,
};

// The clock's name on the command line and in `status`.
inline QString deviceClockName(DeviceClock clock)
{
    return clock == DeviceClock::FreeRunning ? QStringLiteral("free") : QStringLiteral("samples");
}

struct DeviceIdentity
{
    int firmwareId = 404;
    quint32 deviceId = 0x00012345;
};

// What the device is and knows at power-up.
struct DeviceSetup
{
    DeviceIdentity identity;
    ConfigurationImage configuration; // identity slots are overwritten from `identity`
    CalibrationTable calibration = defaultCalibrationTable();
    StatusCounters status;
    std::array<Waveform, 4> waveforms = {Waveform::constant(1.0), Waveform::constant(2.0),
                                         Waveform::constant(3.0), Waveform::constant(4.0)};
    float temperature = 25.0f;
    bool fastMode = false;
    DeviceClock clock = DeviceClock::CountsSamples;
};

// The device's own behaviour, without any I/O: host bytes in, device bytes out, time passed in
// by the caller. Not thread-safe; the emulator guards it with a mutex.
class DeviceCore
{
public:
    static constexpr qint64 kMaxOutputBytes = 4 * 1024 * 1024; // beyond this records are lost
    static constexpr qint64 kFastModeBacklogBytes = 64 * 1024;
    static constexpr int kMaxEventLog = 10000;
    static constexpr int kMaxCapture = 100000; // the oldest half goes when full

    explicit DeviceCore(const DeviceSetup& setup);

    void hostBytes(const char* data, qsizetype len, qint64 nowNs);
    void tick(qint64 nowNs); // produces the records that are due

    // Output: bytes whose release time has come, oldest first.
    qsizetype readyOutput(qint64 nowNs) const;
    qsizetype takeOutput(char* dst, qsizetype max, qint64 nowNs);
    // Contiguous bytes at the front that may leave now (for writing without a copy).
    qsizetype frontOutput(const char** data, qint64 nowNs) const;
    void consumeOutput(qsizetype n); // n at most what frontOutput offered
    qsizetype pendingOutput() const { return m_pendingBytes; }
    void dropOutput();
    void injectOutput(const QByteArray& bytes, qint64 nowNs); // raw bytes for tests

    // Link events: the host's partial input is lost (unless the faults keep it), the device
    // keeps running.
    void linkLost(qint64 nowNs);
    bool takeUnplugRequest();

    // Power cycle: configuration and calibration from flash, sequence and time from 0.
    void restart(qint64 nowNs);

    // ---- state
    DeviceMode mode() const { return m_mode; }
    bool started() const { return m_started; }
    bool streaming() const { return m_streaming; }
    bool inBootLoader() const { return m_boot; }
    bool inCalibrationMenu() const { return m_calibrationMenu; }
    int rateCode() const { return m_config.intSlot(ConfigurationImage::kSlotRate); }
    const ConfigurationImage& configuration() const { return m_config; }
    const ConfigurationImage& flashConfiguration() const { return m_flashConfig; }
    const CalibrationTable& calibration() const { return m_calibration; }
    const CalibrationTable& flashCalibration() const { return m_flashCalibration; }
    const StatusCounters& status() const { return m_status; }
    const DeviceIdentity& identity() const { return m_identity; }
    quint64 heartbeats() const { return m_heartbeats; }
    quint64 recordsSent() const { return m_recordsSent; }
    // The record index (counted from power-up) of the first record after the last start
    // command that found the device stopped.
    quint64 recordIndexAtStart() const { return m_startIndex; }
    DeviceClock clock() const { return m_clockKind; }
    quint16 lastSequence() const { return m_lastSequence; }
    quint32 lastDeviceTimeMs() const { return m_deviceTimeMs; }
    quint64 recordsLost() const { return m_recordsLost; }
    quint64 unknownFrames() const { return m_unknownFrames; }
    quint8 lastOpcode() const { return m_lastOpcode; }
    quint64 flashGeneration() const { return m_flashGeneration; }
    qsizetype hostBytesPending() const { return m_parser.pendingBytes(); } // partial frame/payload
    const QList<CapturedFrame>& capture() const { return m_capture; }
    void clearCapture() { m_capture.clear(); }
    const QStringList& eventLog() const { return m_events; }
    const EmulatorFaults& faults() const { return m_faults; }
    bool fastMode() const { return m_fastMode; }

    // ---- driving
    void setFaults(const EmulatorFaults& faults) { m_faults = faults; }
    void setWaveform(int channel, const Waveform& w);
    void setIdentity(const DeviceIdentity& identity);
    void setConfiguration(const ConfigurationImage& image);
    void setCalibration(const CalibrationTable& table) { m_calibration = table; }
    void setFlashContents(const ConfigurationImage& config, const CalibrationTable& table);
    void setStatus(const StatusCounters& status) { m_status = status; }
    void setTemperature(float t) { m_temperature = t; }
    void setFastMode(bool on) { m_fastMode = on; }
    // Wall-clock milliseconds minus the caller's clock, for Waveform::sampleClock().
    void setWallClockOffsetMs(qint64 ms) { m_wallOffsetMs = ms; }

private:
    struct Chunk
    {
        QByteArray data;
        qsizetype offset = 0;
        qint64 notBeforeNs = 0;
    };

    void onParserEvent(const HostFrameParser::Event& e, qint64 nowNs);
    void handleFrame(const QByteArray& f, qint64 nowNs);
    void handleChannelFrame(quint8 op, quint8 mask, const char* args);
    void handleConfigurationPayload(const QByteArray& block);
    void handleCalibrationPayload(const QByteArray& payload);
    void queueReply(quint8 opcode, QByteArray reply, qint64 nowNs);
    void queueBytes(const char* data, qsizetype len, qint64 notBeforeNs);
    void generateRecord(qint64 nowNs);
    bool wantStreaming(qint64 nowNs) const;
    bool withCrc() const;
    float rawValue(int channel, quint64 index, qint64 sampleNs) const;
    void logEvent(const QString& text);
    void applyIdentity();
    static bool every(int n, quint64 index) { return n > 0 && (index + 1) % quint64(n) == 0; }

    HostFrameParser m_parser;
    DeviceIdentity m_identity;
    ConfigurationImage m_config;
    ConfigurationImage m_flashConfig;
    CalibrationTable m_calibration;
    CalibrationTable m_flashCalibration;
    StatusCounters m_status;
    std::array<Waveform, 4> m_waveforms;
    EmulatorFaults m_faults;
    float m_temperature;
    bool m_fastMode;
    DeviceClock m_clockKind;
    qint64 m_wallOffsetMs = 0;

    DeviceMode m_mode = DeviceMode::Run;
    bool m_started = false;
    bool m_boot = false;
    bool m_calibrationMenu = false;
    bool m_streaming = false;
    bool m_everStarted = false;
    qint64 m_holdUntilNs = 0;  // resume-after fault
    qint64 m_pauseUntilNs = 0; // pause fault
    qint64 m_streamBaseNs = 0;
    qint64 m_lastRecordNs = -1; // when the last record was made, since power-up
    quint64 m_recordsSinceBase = 0;
    bool m_cutNextRecord = false;

    quint64 m_recordIndex = 0;
    quint64 m_startIndex = 0;
    quint16 m_nextSequence = 0;
    quint16 m_lastSequence = 0;
    quint32 m_deviceTimeMs = 0;
    quint64 m_recordsSent = 0;
    quint64 m_recordsLost = 0;
    quint64 m_heartbeats = 0;
    quint64 m_unknownFrames = 0;
    quint8 m_lastOpcode = 0;
    quint64 m_flashGeneration = 0;
    bool m_unplugRequested = false;

    std::deque<Chunk> m_output;
    qsizetype m_pendingBytes = 0;

    QList<CapturedFrame> m_capture;
    QStringList m_events;
};

} // namespace kolix::emu
