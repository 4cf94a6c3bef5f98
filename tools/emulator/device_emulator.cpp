/*
 * Puts a DeviceCore behind a pseudo-terminal and drives it from a private thread that calls pump()
 * every kPumpIntervalMs. Each pump reads host bytes into the core, ticks it, and writes due output
 * to the pty at a budgeted line rate. Every other public method locks the same m_mutex as pump,
 * and waiters sleep on m_changed, which pump wakes after each pass. Flash contents go to an
 * optional file: it is read once at construction and written again whenever the core's flash
 * generation moves. start() opens the pty before the thread runs, and stop() joins the thread
 * before closing it.
 */
#include "tools/emulator/device_emulator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace kolix::emu {

namespace {

// The trailing newline belongs to the header; the terminating NUL does not, so the size drops one
// byte.
constexpr char kFlashMagic[] = "KOLIXEMUFLASH1\n";
constexpr qsizetype kFlashMagicSize = sizeof(kFlashMagic) - 1;
// Size of the stack buffer for one pty read; pump keeps reading until read returns 0 or less, so a
// larger backlog drains in several reads.
constexpr qsizetype kReadChunk = 4096;

// Options with no configuration get defaults built from their own firmware and device IDs, and
// options with no calibration get the default table.
DeviceSetup setupFrom(const EmulatorOptions& o)
{
    DeviceSetup s;
    s.identity = {o.firmwareId, o.deviceId};
    s.configuration =
        o.configuration.value_or(ConfigurationImage::defaults(o.firmwareId, o.deviceId));
    s.calibration = o.calibration.value_or(defaultCalibrationTable());
    s.status = o.status;
    s.waveforms = o.waveforms;
    s.temperature = o.temperature;
    s.fastMode = o.fastMode;
    s.clock = o.clock;
    return s;
}

} // namespace

// The timer is created inside run(), so it belongs to this thread's event loop and pump() always
// runs here; quit() from stop() ends exec().
class DeviceEmulator::PumpThread : public QThread
{
public:
    explicit PumpThread(DeviceEmulator* owner) : m_owner(owner) {}

protected:
    void run() override
    {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { m_owner->pump(); });
        timer.start(kPumpIntervalMs);
        exec();
    }

private:
    DeviceEmulator* m_owner;
};

DeviceEmulator::DeviceEmulator(EmulatorOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_core(std::make_unique<DeviceCore>(setupFrom(m_options))),
      m_pty(std::make_unique<PtyChannel>())
{
    m_core->setFaults(m_options.faults);
    // Wall-clock milliseconds minus steady-clock milliseconds, taken once, so the core can turn
    // later steady-clock times into approximate wall time.
    m_core->setWallClockOffsetMs(QDateTime::currentMSecsSinceEpoch() - nowNs() / 1000000);
    // Runs after setFaults; a valid flash file restarts the core at time 0 from the stored
    // contents.
    loadFlash();
}

DeviceEmulator::~DeviceEmulator()
{
    stop();
}

// A steady, monotonic clock, so every time handed to the core is unaffected by wall-clock changes.
qint64 DeviceEmulator::nowNs() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool DeviceEmulator::start()
{
    {
        QMutexLocker lock(&m_mutex);
        // A second start while the thread runs does nothing and reports success.
        if (m_thread)
            return true;
        m_symlinkPath = m_options.symlinkPath;
        if (m_symlinkPath.isEmpty()) {
            // QTemporaryDir replaces the XXXXXX with random characters and removes the folder when
            // the object is destroyed.
            m_tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                        QStringLiteral("/kolix-emu-XXXXXX"));
            if (!m_tempDir->isValid()) {
                m_error = QStringLiteral("no temporary folder: %1").arg(m_tempDir->errorString());
                return false;
            }
            m_symlinkPath = m_tempDir->filePath(QStringLiteral("ttyKOLIX"));
        }
        if (!m_pty->open(m_symlinkPath, &m_error))
            return false;
        m_plugged = true;
        m_hostWasPresent = false;
        // Budget and refill time restart here, so the first pump does not credit time that passed
        // before start.
        m_lastRefillNs = nowNs();
        m_budget = 0.0;
    }
    // The thread starts after the lock is released, since its first pump needs that lock.
    m_thread = std::make_unique<PumpThread>(this);
    m_thread->start();
    return true;
}

void DeviceEmulator::stop()
{
    // Joined without holding m_mutex, because a pump in progress needs it and waiting here under
    // the lock would deadlock.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
    }
    QMutexLocker lock(&m_mutex);
    m_pty->close();
    m_plugged = false;
}

bool DeviceEmulator::isRunning() const
{
    return m_thread != nullptr;
}

QString DeviceEmulator::portPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_symlinkPath;
}

QString DeviceEmulator::ptyPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_pty->slavePath();
}

QString DeviceEmulator::errorString() const
{
    QMutexLocker lock(&m_mutex);
    return m_error;
}

// ---- the I/O thread ------------------------------------------------------------------------

void DeviceEmulator::pump()
{
    // Frames captured during this pass are copied out, so the signals can be posted after the lock
    // is released.
    QList<CapturedFrame> received;
    {
        QMutexLocker lock(&m_mutex);
        const qint64 now = nowNs();
        if (!m_pty->isOpen()) {
            // With the pty closed the device still advances in time, but whatever it sends is
            // dropped rather than saved for the next plug.
            m_core->tick(now); // the device runs on, unheard
            m_core->dropOutput();
            return;
        }
        // The capture may shrink during the reads (cleared, or trimmed when full), so the copy
        // below starts at qMin of this count and the current size.
        const qsizetype capturedBefore = m_core->capture().size();
        char buf[kReadChunk];
        for (;;) {
            const qsizetype n = m_pty->read(buf, kReadChunk);
            if (n <= 0)
                break;
            m_core->hostBytes(buf, n, now);
            // An unplug requested by host bytes takes effect at once; bytes still waiting in the
            // pty are not read.
            if (m_core->takeUnplugRequest()) {
                m_core->linkLost(now);
                m_pty->close();
                m_plugged = false;
                break;
            }
        }
        const QList<CapturedFrame>& capture = m_core->capture();
        for (qsizetype i = qMin(capturedBefore, capture.size()); i < capture.size(); ++i)
            received.append(capture.at(i));
        // Host commands just processed may have written flash, so the file is brought up to date
        // before time moves on.
        saveFlashIfChanged();

        // Ticking after the input lets commands received in this pass affect the records produced
        // now.
        m_core->tick(now);
        const bool present = m_pty->isOpen() && m_pty->hostPresent();
        if (!present) {
            // Nobody listens: what the device sends now is lost, not kept for the next opener.
            if (m_hostWasPresent)
                m_pty->discardPending();
            m_core->dropOutput();
            m_budget = 0.0;
        } else {
            // burst = 92160 × 10 / 1000 = 921.6 bytes; refill is elapsed seconds × 92160, so a 1
            // ms pass adds 92.16 bytes, capped at the burst.
            const double burst = kLineBytesPerSecond * kMaxBurstMs / 1000.0;
            m_budget = qMin(burst, m_budget + (now - m_lastRefillNs) * 1e-9 * kLineBytesPerSecond);
            for (;;) {
                const char* data = nullptr;
                qsizetype allowed = m_core->frontOutput(&data, now);
                if (!m_core->fastMode())
                    allowed = qMin<qsizetype>(allowed, qsizetype(m_budget));
                if (allowed <= 0)
                    break;
                const qsizetype written = m_pty->write(data, allowed);
                if (written > 0) {
                    m_core->consumeOutput(written);
                    if (!m_core->fastMode())
                        m_budget -= double(written);
                }
                // A short write ends the pass; the unwritten bytes stay at the front of the core's
                // output.
                if (written < allowed)
                    break; // the kernel is full, or the host just left
            }
        }
        m_hostWasPresent = present;
        // Updated on every pass, so time without a host never turns into budget later.
        m_lastRefillNs = now;
        // Woken after every pass, even when nothing changed; waiters check their own conditions
        // again.
        m_changed.wakeAll();
    }
    for (const CapturedFrame& frame : received) {
        // The queued call runs on the thread that owns this object, and the lambda holds its own
        // copy of the frame.
        QMetaObject::invokeMethod(
            this,
            [this, frame] {
                emit frameReceived(frame.bytes);
                emit frameCaptured(frame);
            },
            Qt::QueuedConnection);
    }
}

// ---- flash file ----------------------------------------------------------------------------

void DeviceEmulator::loadFlash()
{
    // A missing, unreadable, wrongly sized or wrongly headed file is ignored and the core keeps
    // the setup from the options.
    if (m_options.flashFile.isEmpty())
        return;
    QFile f(m_options.flashFile);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = f.readAll();
    if (all.size() != kFlashMagicSize + kConfigurationBlockSize + kCalibrationBlockSize ||
        !all.startsWith(kFlashMagic))
        return;
    const auto config =
        ConfigurationImage::fromBytes(all.mid(kFlashMagicSize, kConfigurationBlockSize));
    const auto table = calibrationTableFromBytes(
        all.mid(kFlashMagicSize + kConfigurationBlockSize, kCalibrationBlockSize));
    m_core->setFlashContents(config, table);
    m_core->restart(0); // power up from what flash holds
    // Records the loaded generation so the contents just read are not written straight back.
    m_savedFlashGeneration = m_core->flashGeneration();
}

void DeviceEmulator::saveFlashIfChanged()
{
    // The generation is taken even when no file is set or opening fails, so a failed save is not
    // retried until flash changes again.
    if (m_core->flashGeneration() == m_savedFlashGeneration)
        return;
    m_savedFlashGeneration = m_core->flashGeneration();
    if (m_options.flashFile.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an
    // interrupted save leaves the old file whole.
    QSaveFile f(m_options.flashFile);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(kFlashMagic, kFlashMagicSize);
    f.write(m_core->flashConfiguration().bytes());
    f.write(calibrationBlockBytes(m_core->flashCalibration()));
    f.commit();
}

// ---- inspection ----------------------------------------------------------------------------

#define KOLIX_EMU_GET(type, name, expr)                                                            \
    type DeviceEmulator::name() const                                                              \
    {                                                                                              \
        QMutexLocker lock(&m_mutex);                                                               \
        return expr;                                                                               \
    }

// Each getter takes the mutex and returns a copy of the core or pty state, so callers on other
// threads never hold references into the core.
KOLIX_EMU_GET(DeviceMode, mode, m_core->mode())
KOLIX_EMU_GET(bool, isStarted, m_core->started())
KOLIX_EMU_GET(bool, isStreaming, m_core->streaming())
KOLIX_EMU_GET(bool, inBootLoader, m_core->inBootLoader())
KOLIX_EMU_GET(bool, inCalibrationMenu, m_core->inCalibrationMenu())
KOLIX_EMU_GET(int, rateCode, m_core->rateCode())
KOLIX_EMU_GET(ConfigurationImage, configuration, m_core->configuration())
KOLIX_EMU_GET(ConfigurationImage, flashConfiguration, m_core->flashConfiguration())
KOLIX_EMU_GET(CalibrationTable, calibration, m_core->calibration())
KOLIX_EMU_GET(CalibrationTable, flashCalibration, m_core->flashCalibration())
KOLIX_EMU_GET(StatusCounters, statusCounters, m_core->status())
KOLIX_EMU_GET(quint64, heartbeatCount, m_core->heartbeats())
KOLIX_EMU_GET(quint64, recordsSent, m_core->recordsSent())
KOLIX_EMU_GET(quint16, lastSequence, m_core->lastSequence())
KOLIX_EMU_GET(quint64, recordIndexAtStart, m_core->recordIndexAtStart())
KOLIX_EMU_GET(DeviceClock, deviceClock, m_core->clock())
KOLIX_EMU_GET(quint64, unknownFrameCount, m_core->unknownFrames())
KOLIX_EMU_GET(quint8, lastOpcode, m_core->lastOpcode())
KOLIX_EMU_GET(bool, isHostConnected, m_pty->isOpen() && m_pty->hostPresent())
KOLIX_EMU_GET(bool, isPlugged, m_plugged)
KOLIX_EMU_GET(QStringList, eventLog, m_core->eventLog())
KOLIX_EMU_GET(QList<CapturedFrame>, capturedFrames, m_core->capture())
KOLIX_EMU_GET(EmulatorFaults, faults, m_core->faults())

#undef KOLIX_EMU_GET

void DeviceEmulator::clearCapture()
{
    QMutexLocker lock(&m_mutex);
    m_core->clearCapture();
}

qsizetype DeviceEmulator::waitForFrame(const QByteArray& prefix, int timeoutMs,
                                       qsizetype from) const
{
    // The deadline starts before the lock is taken, so time spent waiting for the mutex counts
    // against timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_mutex);
    for (;;) {
        const QList<CapturedFrame>& capture = m_core->capture();
        // A negative from is treated as 0.
        for (qsizetype i = qMax<qsizetype>(0, from); i < capture.size(); ++i) {
            if (capture.at(i).bytes.startsWith(prefix))
                return i;
        }
        // wait() releases the mutex while sleeping and is woken by pump; after a timeout the scan
        // below still catches a frame that arrived at the last moment.
        if (deadline.hasExpired() || !m_changed.wait(&m_mutex, deadline))
            break;
    }
    const QList<CapturedFrame>& capture = m_core->capture();
    for (qsizetype i = qMax<qsizetype>(0, from); i < capture.size(); ++i) {
        if (capture.at(i).bytes.startsWith(prefix))
            return i;
    }
    return -1;
}

bool DeviceEmulator::waitForRecords(quint64 total, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_mutex);
    while (m_core->recordsSent() < total) {
        if (!m_changed.wait(&m_mutex, deadline))
            return m_core->recordsSent() >= total;
    }
    return true;
}

// ---- driving -------------------------------------------------------------------------------

void DeviceEmulator::setWaveform(int channel, const Waveform& waveform)
{
    QMutexLocker lock(&m_mutex);
    m_core->setWaveform(channel, waveform);
}

void DeviceEmulator::setFirmwareId(int id)
{
    QMutexLocker lock(&m_mutex);
    // Read, change and write under one lock, so concurrent changes to the firmware ID and device
    // ID cannot overwrite each other.
    DeviceIdentity identity = m_core->identity();
    identity.firmwareId = id;
    m_core->setIdentity(identity);
}

void DeviceEmulator::setDeviceId(quint32 id)
{
    QMutexLocker lock(&m_mutex);
    DeviceIdentity identity = m_core->identity();
    identity.deviceId = id;
    m_core->setIdentity(identity);
}

void DeviceEmulator::setConfiguration(const ConfigurationImage& image)
{
    QMutexLocker lock(&m_mutex);
    m_core->setConfiguration(image);
}

void DeviceEmulator::setCalibration(const CalibrationTable& table)
{
    QMutexLocker lock(&m_mutex);
    m_core->setCalibration(table);
}

void DeviceEmulator::setStatusCounters(const StatusCounters& counters)
{
    QMutexLocker lock(&m_mutex);
    m_core->setStatus(counters);
}

void DeviceEmulator::setTemperature(float celsius)
{
    QMutexLocker lock(&m_mutex);
    m_core->setTemperature(celsius);
}

void DeviceEmulator::setFaults(const EmulatorFaults& faults)
{
    QMutexLocker lock(&m_mutex);
    m_core->setFaults(faults);
}

void DeviceEmulator::setFastMode(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_core->setFastMode(on);
}

void DeviceEmulator::sendRaw(const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    // Released at the current time, behind whatever output is already queued.
    m_core->injectOutput(bytes, nowNs());
}

void DeviceEmulator::unplug()
{
    QMutexLocker lock(&m_mutex);
    m_core->linkLost(nowNs());
    m_pty->close();
    m_plugged = false;
    // Cleared so that, after a replug, the first pass without a host does not discard anything.
    m_hostWasPresent = false;
}

bool DeviceEmulator::replug(bool keepState)
{
    QMutexLocker lock(&m_mutex);
    // Empty until start() has chosen a path, so replug before start fails.
    if (m_symlinkPath.isEmpty())
        return false;
    m_core->linkLost(nowNs());
    m_pty->close();
    // Without keepState the device powers up again at the current time before the new pty opens.
    if (!keepState)
        m_core->restart(nowNs());
    // On failure m_error holds the pty's reason.
    if (!m_pty->open(m_symlinkPath, &m_error))
        return false;
    m_plugged = true;
    m_hostWasPresent = false;
    return true;
}

void DeviceEmulator::restartDevice()
{
    QMutexLocker lock(&m_mutex);
    // Only the device restarts; the pty and the plugged state stay as they are.
    m_core->restart(nowNs());
}

} // namespace kolix::emu
