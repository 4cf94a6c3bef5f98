/*
 * Runs the device link from the GUI thread and hands every port operation to a SerialReader living
 * on its own worker thread, through queued or blocking invokeMethod calls. Commands either go
 * straight to the reader or wait in m_commandBuffer, which a timer pump sends out one
 * command-sized frame per beat. Bytes are tracked by their position in everything ever queued, so
 * marked writes move from queued spans to handed spans and are then reported delivered or lost. A
 * payload whose announce frame has left is always finished whole before a direct frame, a drop or
 * a close. Nothing leaves the queue until open_serial() or set_connect_enable() sets
 * m_connectEnable.
 */
#include "link/serial_port.h"

#include "link/link_log.h"
#include "link/link_timing.h"
#include "link/recovery_carrier.h"
#include "link/serial_reader.h"
#include "platform/device_port.h"
#include "platform/timescale.h"
#include "protocol/configuration_block.h"
#include "protocol/device_command.h"
#include "protocol/measurement_record.h"

#include <QThread>
#include <QTimer>

using kolix::platform::scaledMs;
namespace timing = kolix::link::timing;
using kolix::protocol::kConfigurationBlockSize;

using kolix::protocol::DeviceCommand;

// Built once during static initialisation, so every send of these commands reuses the same bytes.
const QByteArray serial_port::CMD_STOP = DeviceCommand::stop();
const QByteArray serial_port::CMD_SETTINGS = DeviceCommand::settingsMode();
const QByteArray serial_port::CMD_DOWNLOAD = DeviceCommand::configurationRequest();
const QByteArray serial_port::CMD_WAKE = DeviceCommand::wake();
const QByteArray serial_port::CMD_NORMAL = DeviceCommand::measureMode();
const QByteArray serial_port::CMD_START = DeviceCommand::start();

namespace {

// The counter lives at file scope, is shared by every serial_port and is never reset, so at most
// five such warnings are logged per run. updatePump() also keeps the pump beating only while
// warnings remain.
constexpr int kPumpWarningLimit = 5;
int pumpWarningsLogged = 0; // counted from program start

} // namespace

// m_recoveryCarrier is declared before m_recovery, so it already exists when LinkRecovery takes a
// reference to it.
serial_port::serial_port(QObject* parent)
    : QObject(parent), m_recoveryCarrier(std::make_unique<RecoveryCarrier>(*this)),
      m_recovery(std::make_unique<kolix::link::LinkRecovery>(*m_recoveryCarrier, &scaledMs)),
      m_logPath(kolix::link::linkLogPath(kolix::link::kSerialPortLogName))
{
    // Started first: nowMs() feeds updatePump() and m_lastPacketMs below.
    m_clock.start();
    m_thread = new QThread(this);
    m_reader = new SerialReader();
    // The reader has no parent so it can be moved. From here on it is touched only through
    // invokeMethod on its own thread.
    m_reader->moveToThread(m_thread);

    connect(m_thread, &QThread::finished, m_reader, &QObject::deleteLater);
    connect(m_reader, &SerialReader::packetsReady, this, &serial_port::onPacketsReady);
    connect(m_reader, &SerialReader::streamResumed, this, &serial_port::streamResumed);
    connect(m_reader, &SerialReader::portStateChanged, this, &serial_port::onPortStateChanged);
    connect(m_reader, &SerialReader::stallDetected, this, &serial_port::onStallDetected);
    connect(m_reader, &SerialReader::portLost, this, &serial_port::onPortLost);
    connect(m_reader, &SerialReader::calibrationDataReady, this,
            &serial_port::onCalibrationDataReady);
    connect(m_reader, &SerialReader::calibrationDownloadTimeout, this,
            &serial_port::onCalibrationDownloadTimeout);
    connect(m_reader, &SerialReader::statusDumpReady, this, &serial_port::onStatusDumpReady);
    connect(m_reader, &SerialReader::statusDumpTimeout, this, &serial_port::onStatusDumpTimeout);

    m_thread->start();

    m_txTimer = new QTimer(this);
    m_heartbeatTimer = new QTimer(this);
    m_watchdogTimer = new QTimer(this);
    m_systemMonitorTimer = new QTimer(this);
    m_recoveryTimer = new QTimer(this);

    m_deliveryTimer = new QTimer(this);
    m_deliveryTimer->setSingleShot(true);
    connect(m_deliveryTimer, &QTimer::timeout, this, &serial_port::confirmDeliveries);

    connect(m_txTimer, &QTimer::timeout, this, &serial_port::timeout);
    // Must be set before updatePump(). Before any connection the warning rule makes the pump
    // needed, and updatePump() takes nowMs() modulo this interval, which must not be zero.
    m_pumpIntervalMs = scaledMs(timing::kPumpIntervalMs);
    updatePump();
    connect(m_heartbeatTimer, &QTimer::timeout, this, &serial_port::wake_up_timeout);
    m_heartbeatTimer->start(scaledMs(timing::kHeartbeatIntervalMs));
    connect(m_watchdogTimer, &QTimer::timeout, this, &serial_port::watchdogCheck);
    m_watchdogTimer->start(scaledMs(timing::kWatchdogIntervalMs));
    // Seeds the watchdog's last-data time so the gap is measured from creation, not from zero.
    m_lastPacketMs = nowMs();

    m_recoveryTimer->setSingleShot(true);
    connect(m_recoveryTimer, &QTimer::timeout, this, &serial_port::recoveryStep);

    connect(m_systemMonitorTimer, &QTimer::timeout, this, &serial_port::systemMonitorCheck);
    m_systemMonitorTimer->start(scaledMs(timing::kSystemMonitorIntervalMs));

    // Starts in configuration-block size, so isConfigMode() holds until set_frequency() picks a
    // record chunk.
    m_chunkSize = kConfigurationBlockSize;
    writeLog(QStringLiteral("serial_port created - Reader thread started"));
}

serial_port::~serial_port()
{
    // A payload under way still leaves whole, and the port writes it out before it closes: a
    // device left inside it would count the next connection's frames into it.
    if (m_reader && m_thread->isRunning() && startedPayloadInQueue() > 0) {
        // This queues the payload's rest to the reader before the blocking close. Both run in
        // order on the reader thread, so the bytes are written before the port closes.
        finishStartedPayload();
        QMetaObject::invokeMethod(
            m_reader, [r = m_reader] { r->closePort(); }, Qt::BlockingQueuedConnection);
    }
    // Deleted on its own thread while that thread still runs its event loop: a deferred delete
    // posted by the thread's finished signal is not reliably processed any more.
    if (m_reader && m_thread->isRunning())
        QMetaObject::invokeMethod(
            m_reader, [r = m_reader] { delete r; }, Qt::BlockingQueuedConnection);
    // Cleared before the thread stops, so the reader is no longer reachable through this object.
    m_reader = nullptr;
    m_thread->quit();
    m_thread->wait();
}

void serial_port::writeLog(const QString& text) const
{
    kolix::link::appendLogLine(m_logPath, text);
}

// ---- transmit path -------------------------------------------------------------------------

void serial_port::write_serial(const QByteArray& packet_data)
{
    // m_addQueue decides whether the frame waits for the pump or goes straight to the reader.
    sendOrQueue(packet_data);
}

void serial_port::timeout()
{
    // A restarted pump's first beat was shorter; the ones after it are whole again.
    if (m_txTimer->isActive() && m_txTimer->interval() != m_pumpIntervalMs)
        m_txTimer->setInterval(m_pumpIntervalMs);
    // Sends the frame first and only then re-evaluates the pump, so the pump stops once the last
    // whole frame has left.
    sendQueuedFrame();
    updatePump();
}

void serial_port::sendQueuedFrame()
{
    // The queue is kept while sending is disabled. Only the capped warning is logged.
    if (!m_connectEnable) {
        if (pumpWarningsLogged < kPumpWarningLimit) {
            writeLog(QStringLiteral(
                "WARNING: serial_port::timeout - m_connectEnable is false, commands not sent"));
            ++pumpWarningsLogged;
        }
        return;
    }
    // A partial frame at the tail waits until the rest of its bytes are queued.
    if (m_commandBuffer.size() < kolix::protocol::kCommandSize)
        return;
    // A piece pumped into a port that is gone would vanish unreported.
    if (m_portGone) {
        // Everything is dropped, including a started payload's rest, and the lost marks are
        // reported.
        dropQueue("while the port is gone", false);
        return;
    }
    // Exactly one command-sized frame leaves per beat.
    const QByteArray piece = m_commandBuffer.left(kolix::protocol::kCommandSize);
    m_commandBuffer.remove(0, kolix::protocol::kCommandSize);
    writeLog(QStringLiteral("serial_port::timeout - Sending command, buffer size: %1")
                 .arg(m_commandBuffer.size()));
    handToPort(piece);
}

void serial_port::noteSent(const QByteArray& bytes)
{
    // sent() advances the device-parser position. When it reports that these bytes finished a
    // payload, the time is kept for payloadMayBeCut().
    if (m_sentStream.sent(bytes))
        m_payloadEndedMs = nowMs();
}

bool serial_port::payloadMayBeCut() const
{
    // -1 means no payload has ended yet. Otherwise the device counts as possibly inside a payload
    // for kDeliveryConfirmMs after the payload's last byte was handed over.
    return m_sentStream.insidePayload() ||
           (m_payloadEndedMs >= 0 && nowMs() - m_payloadEndedMs < timing::kDeliveryConfirmMs);
}

void serial_port::handToPort(const QByteArray& bytes)
{
    noteSent(bytes);
    QMetaObject::invokeMethod(
        m_reader, [r = m_reader, bytes] { r->writeData(bytes); }, Qt::QueuedConnection);
    // Stream position just past the bytes that have left the queue. Example: 120 bytes ever queued
    // with 40 still waiting gives head 80, so a span ending at 80 has been handed whole.
    const qint64 head = m_queuedTotal - m_commandBuffer.size();
    while (!m_markedSpans.isEmpty() && m_markedSpans.first().end <= head)
        noteHanded(m_markedSpans.takeFirst());
}

void serial_port::noteHanded(MarkedSpan span)
{
    // Stamped when its last byte was handed over; the delivery window counts from here.
    span.handedAtMs = nowMs();
    m_handedSpans.append(span);
    // Only started when idle, so the timer follows the oldest handed span. confirmDeliveries()
    // re-arms it for the next one.
    if (!m_deliveryTimer->isActive())
        m_deliveryTimer->start(timing::kDeliveryConfirmMs);
}

qsizetype serial_port::startedPayloadInQueue() const
{
    // Nothing is held back for a lost port.
    if (m_portGone)
        return 0;
    // The queue may hold less than the payload still owes, when the caller has not queued the rest
    // yet.
    return qMin(m_sentStream.payloadBytesLeft(), m_commandBuffer.size());
}

// Whatever overtakes the queue (a direct frame, a closing) would otherwise land inside the
// payload the device is taking in: it would apply a block completed with those frames' bytes
// and read the payload's rest as commands. The rest leaves first, in one write.
void serial_port::finishStartedPayload()
{
    const qsizetype rest = startedPayloadInQueue();
    if (rest == 0)
        return;
    const QByteArray bytes = m_commandBuffer.left(rest);
    m_commandBuffer.remove(0, rest);
    writeLog(QStringLiteral("SP PAYLOAD_FINISH: %1 bytes of a started payload sent at once, "
                            "ahead of a direct write")
                 .arg(rest));
    handToPort(bytes);
    // The queue may now hold no whole frame, so the pump is re-evaluated.
    updatePump();
}

// The pump beats only while a beat has something to do: a whole frame to send, or (before
// the first connection) the warning that nothing may be sent. Restarted, it keeps the beat it
// had from the start, so that a frame waits for the next beat exactly as with a pump that never
// rested, and frames still leave one per beat.
void serial_port::updatePump()
{
    const bool needed = m_commandBuffer.size() >= kolix::protocol::kCommandSize ||
                        (!m_connectEnable && pumpWarningsLogged < kPumpWarningLimit);
    if (!needed) {
        m_txTimer->stop();
        return;
    }
    if (m_txTimer->isActive())
        return;
    // Aligns restarts to whole beats of m_clock. Example: a 50 ms interval at nowMs() 1234 gives
    // intoBeat 34 and a 16 ms first beat, so the pump fires at 1250. timeout() then sets the full
    // interval again.
    const qint64 intoBeat = nowMs() % m_pumpIntervalMs;
    m_txTimer->start(int(m_pumpIntervalMs - intoBeat));
}

void serial_port::appendToQueue(const QByteArray& bytes, quint8 marks)
{
    // Spans are placed in the stream of all bytes ever queued, not in buffer offsets, so they stay
    // valid while frames leave the front of the buffer.
    const qint64 begin = m_queuedTotal;
    m_commandBuffer.append(bytes);
    m_queuedTotal += bytes.size();
    // Unmarked bytes such as heartbeats create no span but still advance m_queuedTotal. A marked
    // write after them therefore starts a new span instead of merging with the previous one.
    if (marks != 0) {
        // A frame and the payload it announces, queued one after the other, are one write.
        if (!m_markedSpans.isEmpty() && m_markedSpans.last().end == begin &&
            m_markedSpans.last().marks == marks) {
            // A merged span takes the new write's number, so it reports as the latest write it
            // contains.
            m_markedSpans.last().end = m_queuedTotal;
            m_markedSpans.last().number = ++m_markedWriteCount;
        } else {
            m_markedSpans.append({begin, m_queuedTotal, marks, ++m_markedWriteCount, 0});
        }
    }
    updatePump();
}

void serial_port::dropQueue(const char* when, bool keepStartedPayload)
{
    // The kept bytes sit at the head of the buffer. Everything behind them is dropped.
    const qsizetype kept = keepStartedPayload ? startedPayloadInQueue() : 0;
    const qsizetype dropped = m_commandBuffer.size() - kept;
    // Example: 200 bytes ever queued, 60 waiting and 20 kept gives 40 dropped, so dropping starts
    // at position 160.
    const qint64 dropFrom = m_queuedTotal - dropped;
    quint8 lost = 0;
    qint64 lastLost = 0;
    for (auto it = m_markedSpans.begin(); it != m_markedSpans.end();) {
        if (it->end <= dropFrom) {
            ++it;
            continue;
        }
        lost |= it->marks;
        lastLost = qMax(lastLost, it->number);
        // With dropFrom 160, a span [150,180) is cut to [150,160) and stays queued, but its marks
        // are still reported lost.
        if (it->begin < dropFrom) {
            it->end = dropFrom; // its start stays, as the rest of a started payload
            ++it;
        } else {
            it = m_markedSpans.erase(it);
        }
    }
    if (kept > 0)
        writeLog(
            QStringLiteral("SP BUFFER_KEEP: %1 bytes of a started payload stay queued").arg(kept));
    // A null `when` (reset_buffer) suppresses only the clear message, not the lost-marks report.
    if (dropped > 0 && when)
        writeLog(QStringLiteral("SP BUFFER_CLEAR: Clearing %1 bytes from command buffer %2")
                     .arg(dropped)
                     .arg(QLatin1String(when)));
    m_commandBuffer.truncate(kept);
    // Rewinds the stream position so that bytes queued next continue right after the kept ones,
    // matching the truncated buffer.
    m_queuedTotal = dropFrom;
    updatePump();
    if (lost != 0) {
        writeLog(QStringLiteral("SP MARKED_WRITES_LOST marks=%1").arg(lost));
        emit markedWritesLost(lost, lastLost);
    }
}

qint64 serial_port::lastPendingMarkedWrite(quint8 marks) const
{
    qint64 last = 0;
    // Looks in both queued and handed spans. Numbers only grow, so the maximum is the latest
    // write.
    for (const QList<MarkedSpan>* spans : {&m_markedSpans, &m_handedSpans}) {
        for (const MarkedSpan& span : *spans) {
            if (span.marks & marks)
                last = qMax(last, span.number);
        }
    }
    return last;
}

void serial_port::forgetMarkedWrites()
{
    // Nothing is reported for these; callers use this when the marks no longer matter.
    m_markedSpans.clear();
    m_handedSpans.clear();
    m_deliveryTimer->stop();
}

void serial_port::reportHandedWritesLost()
{
    quint8 lost = 0;
    qint64 lastLost = 0;
    // Every handed span counts as lost, however long ago it was handed.
    for (const MarkedSpan& span : std::as_const(m_handedSpans)) {
        lost |= span.marks;
        lastLost = qMax(lastLost, span.number);
    }
    m_handedSpans.clear();
    m_deliveryTimer->stop();
    if (lost != 0) {
        writeLog(
            QStringLiteral("SP MARKED_WRITES_LOST marks=%1 (handed to the lost port)").arg(lost));
        emit markedWritesLost(lost, lastLost);
    }
}

void serial_port::reportHandedWritesDelivered(bool evenIfRecent)
{
    quint8 delivered = 0;
    qint64 last = 0;
    const qint64 now = nowMs();
    // Spans are handed in order, so the loop stops at the first one still inside the window unless
    // evenIfRecent takes them all.
    while (!m_handedSpans.isEmpty() &&
           (evenIfRecent || now - m_handedSpans.first().handedAtMs >= timing::kDeliveryConfirmMs)) {
        const MarkedSpan span = m_handedSpans.takeFirst();
        delivered |= span.marks;
        last = qMax(last, span.number);
    }
    if (delivered != 0) {
        writeLog(QStringLiteral("SP MARKED_WRITES_DELIVERED marks=%1").arg(delivered));
        emit markedWritesDelivered(delivered, last);
    }
}

// A marked write is delivered once it was handed to the port long enough ago for a loss to
// have been found, and the port is still there. The reader is asked, since a loss it found is
// still on its way to this thread.
void serial_port::confirmDeliveries()
{
    // While the port is gone the spans stay unconfirmed and the timer is not re-armed.
    if (m_handedSpans.isEmpty() || m_portGone)
        return;
    bool healthy = false;
    // Blocks the GUI thread until the reader answers. A loss the reader already found but has not
    // yet signalled makes it report unhealthy.
    QMetaObject::invokeMethod(
        m_reader, [r = m_reader, &healthy] { healthy = r->isPortHealthy(); },
        Qt::BlockingQueuedConnection);
    if (healthy)
        reportHandedWritesDelivered(false);
    if (!m_handedSpans.isEmpty()) {
        // Example: with a 500 ms window, a span handed at 1200 and nowMs() 1500 is due in 200 ms.
        // The bound keeps the re-arm between 1 ms and one window, even for a span already past
        // due.
        const qint64 due = m_handedSpans.first().handedAtMs + timing::kDeliveryConfirmMs - nowMs();
        m_deliveryTimer->start(int(qBound<qint64>(1, due, qint64(timing::kDeliveryConfirmMs))));
    }
}

int serial_port::reopenHoldMs() const
{
    // -1 means no hold is set. A hold that has passed also gives 0, never a negative value.
    return m_reopenNotBeforeMs < 0 ? 0 : int(qMax<qint64>(0, m_reopenNotBeforeMs - nowMs()));
}

int serial_port::pendingTxBytes() const
{
    return int(m_commandBuffer.size());
}

bool serial_port::isPumpRunning() const
{
    return m_txTimer->isActive();
}

// Sends what the queue holds, at the pump's pace, before the caller blocks the GUI thread and
// writes its own frames directly: a frame queued earlier (a configuration block after an
// import) would otherwise reach the device after them and undo what they did.
void serial_port::drainQueue()
{
    drainQueueFor(-1);
}

// Blocks the calling thread, sleeping one pump interval between frames. It stops when sending is
// disabled, fewer than a frame's bytes remain, or maxMs runs out; a negative maxMs means no limit.
// If the port is gone, sendQueuedFrame() drops the queue, which also ends the loop.
void serial_port::drainQueueFor(int maxMs)
{
    QElapsedTimer waited;
    waited.start();
    while (m_connectEnable && m_commandBuffer.size() >= kolix::protocol::kCommandSize &&
           (maxMs < 0 || waited.elapsed() < maxMs)) {
        sendQueuedFrame();
        QThread::msleep(static_cast<unsigned long>(scaledMs(timing::kPumpIntervalMs)));
    }
}

// The rest of a payload already started stays: dropped, it would leave the device counting
// whatever comes next into it.
void serial_port::reset_buffer()
{
    dropQueue(nullptr, true);
}

void serial_port::set_add_queue(bool value)
{
    m_addQueue = value;
}

void serial_port::set_connect_enable()
{
    // Restarts the pump for any frames that waited while sending was disabled.
    m_connectEnable = true;
    updatePump();
}

void serial_port::sendCommandDirect(const QByteArray& cmd)
{
    // Without a reader the frame is silently discarded.
    if (!m_reader)
        return;
    // The started payload's rest goes first, so the direct frame cannot land inside it.
    finishStartedPayload();
    // Direct frames move the parser position but create no span; sendOrQueue() accounts for their
    // marks.
    noteSent(cmd);
    QMetaObject::invokeMethod(
        m_reader, [r = m_reader, cmd] { r->writeData(cmd); }, Qt::QueuedConnection);
}

void serial_port::sendOrQueue(const QByteArray& cmd)
{
    if (m_addQueue) {
        appendToQueue(cmd, m_writeMarks);
        return;
    }
    sendCommandDirect(cmd);
    if (m_writeMarks != 0)
        noteHanded({0, 0, m_writeMarks, ++m_markedWriteCount, 0});
}

// ---- configuration and port ----------------------------------------------------------------

void serial_port::set_serial_port(QString baud, QString com)
{
    m_portName = com;
    bool ok = false;
    const int rate = baud.toInt(&ok, 10);
    // A non-numeric baud rate becomes 0, which open_serial() refuses. Nothing is reopened here.
    m_baudRate = ok ? rate : 0;
}

void serial_port::set_frequency(ushort frekans)
{
    // The configuration block size acts as a selector for configuration mode. Any other value sets
    // chunks of m_packetSize-byte records.
    m_chunkSize = frekans == kConfigurationBlockSize
                      ? quint16(kConfigurationBlockSize)
                      : quint16(m_packetSize * kolix::protocol::recordsPerChunk(frekans));
    QMetaObject::invokeMethod(
        m_reader, [r = m_reader, frekans] { r->setFrequency(frekans); }, Qt::QueuedConnection);
    m_frequency = frekans;
}

void serial_port::reset_read_buffer()
{
    QMetaObject::invokeMethod(
        m_reader, [r = m_reader] { r->resetReadBuffer(); }, Qt::QueuedConnection);
}

void serial_port::open_serial()
{
    m_openError.clear();
    m_openErrorKind = QSerialPort::NoError;
    if (m_portName.isEmpty() || m_baudRate <= 0) {
        m_openError = QStringLiteral("Port not configured");
        writeLog(QStringLiteral("ERROR: serial_port::open_serial - Port not configured!"));
        emit serial_port_state(false);
        return;
    }
    writeLog(QStringLiteral("serial_port::open_serial - Opening port: %1 Baud: %2")
                 .arg(m_portName)
                 .arg(m_baudRate));
    // What waited was meant for the connection before; its marks are no one's concern now.
    forgetMarkedWrites();
    dropQueue("before open", false);
    // Every span was cleared just above, so stream positions can restart from zero.
    m_queuedTotal = 0;
    m_portLossCount = 0;
    m_portGone = false;
    m_reopenNotBeforeMs = -1;
    m_sentStream.restart();
    m_payloadEndedMs = -1;
    // Enabled before the open. A failed open disables it again below.
    m_connectEnable = true;
    updatePump();
    m_userClose = false;
    m_heartbeatPaused = false;
    // Checks stay off until setFirmwareId() enables them for this connection.
    QMetaObject::invokeMethod(
        m_reader, [r = m_reader] { r->setCrcCheckEnabled(false); }, Qt::QueuedConnection);
    QString openError;
    QSerialPort::SerialPortError openErrorKind = QSerialPort::NoError;
    // Blocks until the reader has tried to open. An empty error string afterwards means the port
    // opened.
    QMetaObject::invokeMethod(
        m_reader,
        [r = m_reader, name = m_portName, baud = m_baudRate, &openError, &openErrorKind] {
            r->openPort(name, baud);
            if (!r->isPortOpen()) {
                openError = r->portErrorString();
                openErrorKind = r->portError();
            }
        },
        Qt::BlockingQueuedConnection);
    m_openError = openError;
    m_openErrorKind = openErrorKind;
    if (!m_openError.isEmpty()) {
        // Nothing can be sent to a port that did not open; the caller reports it at once.
        writeLog(
            QStringLiteral("SP OPEN_FAILED port=%1 error=\"%2\"").arg(m_portName, m_openError));
        m_connectEnable = false;
        updatePump();
    }
    // Called whether or not the open succeeded.
    m_recovery->linkOpened();
    noteReconnecting();
    if (m_calibrationMode) {
        writeLog(QStringLiteral("SP CALIBRATION_MODE auto-reset on open"));
        m_calibrationMode = false;
    }
    // The reader returns to configuration-block framing for the new connection.
    QMetaObject::invokeMethod(
        m_reader, [r = m_reader] { r->setFrequency(kConfigurationBlockSize); },
        Qt::QueuedConnection);
}

void serial_port::close_serial()
{
    // Set before the shutdown commands, so recovery treats what follows as the user's close.
    m_userClose = true;
    m_recovery->userClosed();
    writeLog(QStringLiteral("SP USER_CLOSE requested"));
    // Runs while m_connectEnable still holds, since safeShutdown() does nothing otherwise.
    safeShutdown();
    // Handed before the port closes, which writes out what it still holds.
    if (!m_portGone)
        reportHandedWritesDelivered(true);
    m_connectEnable = false;
    // A port the user closed is not counted as lost, so the next open starts normally.
    m_portGone = false;
    noteReconnecting();
    dropQueue("on close", false);
    if (m_calibrationMode) {
        writeLog(QStringLiteral("SP CALIBRATION_MODE auto-reset on close"));
        m_calibrationMode = false;
    }
    QMetaObject::invokeMethod(
        m_reader, [r = m_reader] { r->closePort(); }, Qt::QueuedConnection);
}

void serial_port::safeShutdown()
{
    if (!m_connectEnable)
        return;
    writeLog(QStringLiteral("SP SHUTDOWN start"));
    // Sent directly, ahead of the queue except for a started payload. Each sleep blocks the GUI
    // thread for the pause.
    sendCommandDirect(CMD_STOP);
    QThread::msleep(ulong(scaledMs(timing::kShutdownPauseMs)));
    sendCommandDirect(CMD_NORMAL);
    QThread::msleep(ulong(scaledMs(timing::kShutdownPauseMs)));
    writeLog(QStringLiteral("SP SHUTDOWN done"));
}

void serial_port::onPortStateChanged(bool isOpen)
{
    m_readerPortOpen = isOpen;
    emit serial_port_state(isOpen);
    if (isOpen) {
        // Reopening ends the gone state, so the queue and payload rules apply again.
        m_portGone = false;
        m_recovery->portOpened();
        writeLog(QStringLiteral("SP PORT: Port opened (readerPortOpen=1)"));
    } else {
        writeLog(QStringLiteral("SP PORT: Port closed (readerPortOpen=0)"));
    }
}

void serial_port::onPacketsReady(qulonglong buffer_length, ushort data_length, QByteArray data)
{
    // Every batch of records refreshes the watchdog's last-data time before recovery sees it.
    m_lastPacketMs = nowMs();
    m_recovery->packet(m_lastPacketMs);
    noteReconnecting();
    emit serial_read_data(buffer_length, data_length, data);
}

// ---- heartbeat, modes and reply triggers ---------------------------------------------------

void serial_port::wake_up_timeout()
{
    // Only the pause flag stops the heartbeat; the timer keeps running.
    if (m_heartbeatPaused)
        return;
    if (m_connectEnable) {
        // Queued with no marks, so it never counts as a marked write.
        appendToQueue(CMD_WAKE, 0);
        writeLog(QStringLiteral(
            "serial_port::wake_up_timeout - Wake up command (0x34) added to buffer"));
    } else {
        writeLog(QStringLiteral(
            "WARNING: serial_port::wake_up_timeout - m_connectEnable is false, wake up not sent"));
    }
}

void serial_port::setHeartbeatPaused(bool paused)
{
    m_heartbeatPaused = paused;
    writeLog(QStringLiteral("SP HEARTBEAT %1")
                 .arg(paused ? QStringLiteral("PAUSED (calibration upload)")
                             : QStringLiteral("RESUMED")));
}

void serial_port::setCalibrationMode(bool enabled)
{
    m_calibrationMode = enabled;
    writeLog(QStringLiteral("SP CALIBRATION_MODE %1")
                 .arg(enabled ? QStringLiteral("ON") : QStringLiteral("OFF")));
}

void serial_port::startCalibrationDownload()
{
    // Set at once, although the request leaves only after the settle delay.
    m_calibrationMode = true;
    QTimer::singleShot(scaledMs(timing::kReplySettleMs), this, [this] {
        // Queued to the reader before the request is sent or queued, so the reader is in download
        // mode before any reply can arrive.
        QMetaObject::invokeMethod(
            m_reader, [r = m_reader] { r->setCalibrationDownloadMode(true); },
            Qt::QueuedConnection);
        sendOrQueue(DeviceCommand::calibrationRead());
        writeLog(QStringLiteral("SP CALIB_DOWNLOAD 0x40 sent (after settle)"));
    });
    writeLog(QStringLiteral("SP CALIB_DOWNLOAD scheduled (settle delay before 0x40)"));
}

void serial_port::onCalibrationDataReady(QByteArray data)
{
    writeLog(QStringLiteral("SP CALIB_DOWNLOAD data received (%1 bytes)").arg(data.size()));
    emit calibrationDataReceived(data);
}

void serial_port::onCalibrationDownloadTimeout()
{
    writeLog(QStringLiteral("SP CALIB_DOWNLOAD TIMEOUT - no response from device!"));
    emit calibrationDownloadTimeout();
}

void serial_port::startStatusDump()
{
    // A second request while one is pending would save "calibration mode on" as the mode to
    // return to, leaving watchdog and recovery switched off for good.
    if (m_statusDumpPending) {
        writeLog(QStringLiteral("SP STATUS_DUMP ignored - a status dump is already pending"));
        return;
    }
    // Cleared, and the saved mode restored, by onStatusDumpReady() or onStatusDumpTimeout().
    m_statusDumpPending = true;
    m_savedCalibrationMode = m_calibrationMode;
    m_calibrationMode = true;
    QTimer::singleShot(scaledMs(timing::kReplySettleMs), this, [this] {
        QMetaObject::invokeMethod(
            m_reader, [r = m_reader] { r->setStatusDumpMode(true); }, Qt::QueuedConnection);
        sendOrQueue(DeviceCommand::statusDump());
        writeLog(QStringLiteral("SP STATUS_DUMP 0x43 sent (after settle)"));
    });
    writeLog(QStringLiteral("SP STATUS_DUMP scheduled (settle delay before 0x43)"));
}

void serial_port::onStatusDumpReady(QByteArray frame)
{
    m_statusDumpPending = false;
    // Restores the mode saved when the request started.
    m_calibrationMode = m_savedCalibrationMode;
    writeLog(QStringLiteral("SP STATUS_DUMP received (%1 bytes)").arg(frame.size()));
    emit statusDumpReceived(frame);
}

void serial_port::onStatusDumpTimeout()
{
    m_statusDumpPending = false;
    m_calibrationMode = m_savedCalibrationMode;
    writeLog(QStringLiteral("SP STATUS_DUMP TIMEOUT - no response from device!"));
    emit statusDumpTimedOut();
}

void serial_port::flushRxUntilQuiet()
{
    if (!m_reader)
        return;
    // Blocks the GUI thread until the line is quiet or the maximum time has passed.
    QMetaObject::invokeMethod(
        m_reader,
        [r = m_reader] {
            r->flushUntilQuiet(scaledMs(timing::kFlushQuietMs), scaledMs(timing::kFlushMaxMs));
        },
        Qt::BlockingQueuedConnection);
}

qlonglong serial_port::rxSilenceMs()
{
    // -1 without a reader, the same value the result starts with.
    if (!m_reader)
        return -1;
    qlonglong ms = -1;
    QMetaObject::invokeMethod(
        m_reader, [r = m_reader, &ms] { ms = r->msSinceLastRx(); }, Qt::BlockingQueuedConnection);
    return ms;
}

void serial_port::setFirmwareId(uint rawId)
{
    if (!m_reader)
        return;
    // Firmware ids above kLastFirmwareWithoutCrc get CRC checks; equal or lower ids turn them off.
    const bool enabled = rawId > uint(kolix::protocol::kLastFirmwareWithoutCrc);
    QMetaObject::invokeMethod(
        m_reader, [r = m_reader, enabled] { r->setCrcCheckEnabled(enabled); },
        Qt::QueuedConnection);
}

void serial_port::systemMonitorCheck()
{
    // Load is logged only while sending is enabled.
    if (!m_connectEnable)
        return;
    const double cpu = m_systemLoad.cpuLoadPercent();
    const quint64 ram = m_systemLoad.usedMemoryMb();
    writeLog(QStringLiteral("SP SYSTEM cpu=%1 ram=%2MB").arg(cpu, 0, 'f', 1).arg(ram));
}
