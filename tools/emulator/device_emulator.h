#pragma once

#include "tools/emulator/device_core.h"
#include "tools/emulator/faults.h"
#include "tools/emulator/pty_channel.h"
#include "tools/emulator/waveform.h"
#include "tools/emulator/wire.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <memory>
#include <optional>

class QTemporaryDir;

namespace kolix::emu {

struct EmulatorOptions
{
    QString symlinkPath;           // empty: a private temporary folder
    int firmwareId = 404;          // int slot 82
    quint32 deviceId = 0x00012345; // int slot 78
    QString flashFile;             // when set, flash contents survive a restart of the emulator
    bool fastMode = false;         // write records as fast as the pty takes them (benchmarks)
    std::optional<ConfigurationImage> configuration; // default: ConfigurationImage::defaults
    std::optional<CalibrationTable> calibration;     // default: defaultCalibrationTable()
    StatusCounters status;
    std::array<Waveform, 4> waveforms = {Waveform::constant(1.0), Waveform::constant(2.0),
                                         Waveform::constant(3.0), Waveform::constant(4.0)};
    float temperature = 25.0f;
    DeviceClock clock = DeviceClock::CountsSamples;
    EmulatorFaults faults;
};

// The KOLIX-9RX as seen through a pseudo-terminal. It does its I/O on a thread of its own, so
// the program under test may block its GUI thread; every public method may be called from any
// thread.
class DeviceEmulator : public QObject
{
    Q_OBJECT
public:
    // 921600 baud 8N1 carries 92160 bytes a second; output leaves in bursts of at most 10 ms.
    static constexpr int kLineBytesPerSecond = 92160;
    static constexpr int kMaxBurstMs = 10;
    static constexpr int kPumpIntervalMs = 1;

    explicit DeviceEmulator(EmulatorOptions options = {}, QObject* parent = nullptr);
    ~DeviceEmulator() override;

    bool start(); // creates the pty and its symlink and starts the I/O thread
    void stop();
    bool isRunning() const;
    QString portPath() const; // the stable symlink
    QString ptyPath() const;  // the current /dev/pts/N (changes at every replug)
    QString errorString() const;

    // ---- inspection
    DeviceMode mode() const;
    bool isStarted() const;   // a start command is in force
    bool isStreaming() const; // records are being produced
    bool inBootLoader() const;
    bool inCalibrationMenu() const;
    int rateCode() const;
    ConfigurationImage configuration() const;
    ConfigurationImage flashConfiguration() const;
    CalibrationTable calibration() const;
    CalibrationTable flashCalibration() const;
    StatusCounters statusCounters() const;
    quint64 heartbeatCount() const;
    quint64 recordsSent() const;
    quint16 lastSequence() const;
    quint64 recordIndexAtStart() const; // see DeviceCore::recordIndexAtStart
    DeviceClock deviceClock() const;
    quint64 unknownFrameCount() const;
    quint8 lastOpcode() const;
    bool isHostConnected() const; // some process holds the port open
    bool isPlugged() const;
    QStringList eventLog() const;

    QList<CapturedFrame> capturedFrames() const;
    void clearCapture();
    // Waits until the capture holds a frame starting with `prefix` (one byte matches by
    // opcode), looking from capture index `from`. Returns its index, or -1 after the timeout.
    qsizetype waitForFrame(const QByteArray& prefix, int timeoutMs, qsizetype from = 0) const;
    bool waitForRecords(quint64 total, int timeoutMs) const;

    // ---- driving
    void setWaveform(int channel, const Waveform& waveform); // channel 0..3
    void setFirmwareId(int id);
    void setDeviceId(quint32 id);
    void setConfiguration(const ConfigurationImage& image);
    void setCalibration(const CalibrationTable& table);
    void setStatusCounters(const StatusCounters& counters);
    void setTemperature(float celsius);
    void setFaults(const EmulatorFaults& faults);
    EmulatorFaults faults() const;
    void setFastMode(bool on);
    void sendRaw(const QByteArray& bytes); // extra device bytes, queued behind pending output

    // Pulls the cable: the pty closes and the symlink goes away.
    void unplug();
    // Plugs it back in at the same symlink, on a new pty. The device powers up again (stopped,
    // settings from flash, sequence and time from 0) unless keepState is set.
    bool replug(bool keepState = false);
    // Power cycle without touching the link.
    void restartDevice();

signals:
    // One host frame or payload, delivered on the emulator owner's thread.
    void frameReceived(const QByteArray& bytes);
    // The same, with its capture time and name.
    void frameCaptured(const kolix::emu::CapturedFrame& frame);

private:
    class PumpThread;
    void pump();
    void loadFlash();
    void saveFlashIfChanged();
    qint64 nowNs() const;

    EmulatorOptions m_options;
    QString m_symlinkPath;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    std::unique_ptr<DeviceCore> m_core;
    std::unique_ptr<PtyChannel> m_pty;
    std::unique_ptr<PumpThread> m_thread;
    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    QString m_error;
    quint64 m_savedFlashGeneration = 0;
    qint64 m_lastRefillNs = 0;
    double m_budget = 0.0;
    bool m_hostWasPresent = false;
    bool m_plugged = false;
};

} // namespace kolix::emu
