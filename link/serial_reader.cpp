/*
 * Runs one serial port for the link, set to eight data bits, no parity, one stop bit and no flow
 * control, and turns what arrives into signals for the rest of the link. Each readyRead goes to
 * one reader, chosen in this order: status dump, calibration download, one configuration block, or
 * the measurement framer. Writes are remembered until bytesWritten accounts for them, so those
 * that never leave can be marked FAILED in the command log. A periodic check logs telemetry,
 * reports stalls and reports a lost port. Port errors decide whether the port is gone; if so,
 * closeLostPort runs from the event loop and the check emits portLost. The flags m_discarding,
 * m_portWanted and m_lossPending tie these paths together.
 */
#include "link/serial_reader.h"

#include "link/link_log.h"
#include "link/link_timing.h"
#include "platform/device_port.h"
#include "platform/latency_timer.h"
#include "platform/timescale.h"
#include "protocol/configuration_block.h"
#include "protocol/crc16.h"
#include "protocol/device_command.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <chrono>

using kolix::platform::scaledMs;
namespace timing = kolix::link::timing;

namespace {

// Passed to setReadBufferSize only after a successful open; the value is 262144 bytes (256 KiB).
constexpr qint64 kReadBufferSize = 262144;
// m_rx_history keeps at most this many reads; readMeasurementMode drops the oldest beyond it.
constexpr int kHistoryLimit = 20;
// getPreFailureSnapshot shows at most this many of the newest history entries.
constexpr int kSnapshotEntries = 5;
// While a wanted port stays closed, PORT_STILL_CLOSED is logged on every sixth check, that is,
// once per six kPortCheckIntervalMs.
constexpr int kClosedChecksPerNotice = 6;

// Notices that would otherwise repeat per read or per write; counted from program start.
struct ReaderLogBudget
{
    int availableNotice = 3;
    int measurementNotice = 3;
    int writtenNotice = 5;
    int ignoredReadErrorNotice = 10; // a wake-up with nothing to read may come per read
    int streamResumedNotice = 50;    // a jittery line at the slowest rate may pause often
};

// A function-local static, so the budget is shared by every SerialReader in the process and never
// refills.
ReaderLogBudget& readerBudget()
{
    static ReaderLogBudget budget;
    return budget;
}

// Spends one unit of the budget and says whether a line may be written. For example,
// availableNotice starts at 3: the first three calls return true, and every later call returns
// false with the count left at 0.
bool takeOne(int& budget)
{
    if (budget <= 0)
        return false;
    --budget;
    return true;
}

QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// QSerialPort names a node under /dev by its bare name ("ttyUSB0", "pts/3") and anything else
// by its path (the emulator's symlink).
QString systemLocation(const QString& portName)
{
    if (portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./")) ||
        portName.startsWith(QLatin1String("../")))
        return portName;
    // For example, "ttyUSB0" becomes "/dev/ttyUSB0" and "pts/3" becomes "/dev/pts/3", while
    // "/tmp/link" and "./link" are returned unchanged.
    return QStringLiteral("/dev/") + portName;
}

// Command-log entries kept until the port reports them written out.
constexpr qsizetype kMaxUnconfirmedWrites = 256;

} // namespace

// The steady clock measures intervals (last read, stall age, holds). The wall clock only stamps
// history entries and is handed to the framer.
kolix::link::ReaderClocks kolix::link::ReaderClocks::system()
{
    return {[] {
                return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
            },
            [] { return QDateTime::currentMSecsSinceEpoch(); }};
}

// The framer is built with a reference to this reader. Both log files take their paths from
// linkLogPath.
SerialReader::SerialReader(QObject* parent)
    : QObject(parent), m_framer(*this),
      m_logPath(kolix::link::linkLogPath(kolix::link::kSerialReaderLogName)),
      m_commandLogPath(kolix::link::linkLogPath(kolix::link::kCommandLogName))
{
    m_uart = new QSerialPort(this);
    m_uart->setDataBits(QSerialPort::Data8);
    m_uart->setParity(QSerialPort::NoParity);
    m_uart->setStopBits(QSerialPort::OneStop);
    m_uart->setFlowControl(QSerialPort::NoFlowControl);
    // readyRead drives every read path. errorOccurred decides whether the port is lost.
    // bytesWritten confirms queued commands.
    connect(m_uart, &QSerialPort::readyRead, this, &SerialReader::onReadyRead);
    connect(m_uart, &QSerialPort::errorOccurred, this, &SerialReader::onPortError);
    connect(m_uart, &QSerialPort::bytesWritten, this, &SerialReader::onBytesWritten);

    m_port_check_timer = new QTimer(this);
    connect(m_port_check_timer, &QTimer::timeout, this, &SerialReader::checkPortStatus);
    // Started from the event loop of whichever thread the reader lives on by then: a timer
    // started here and then moved with the reader would leave a re-registration pending on the
    // worker thread, lost (and leaked) when the link is torn down before that thread runs it.
    QMetaObject::invokeMethod(
        m_port_check_timer,
        [timer = m_port_check_timer] { timer->start(scaledMs(timing::kPortCheckIntervalMs)); },
        Qt::QueuedConnection);

    // Single-shot, so a calibration download gets one bounded wait. setCalibrationDownloadMode
    // starts it, and a finished or failed frame stops it.
    m_calib_timer = new QTimer(this);
    m_calib_timer->setSingleShot(true);
    connect(m_calib_timer, &QTimer::timeout, this, &SerialReader::onCalibrationDownloadTimeout);

    // The chunk size starts from m_data_rate's initial value until setFrequency changes it.
    m_framer.setChunkSize(m_data_rate);
    writeLog(QStringLiteral("SerialReader created"));
}

SerialReader::~SerialReader()
{
    // Unlike closePort, this neither flushes the port nor marks unconfirmed commands as failed.
    if (m_uart && m_uart->isOpen())
        m_uart->close();
}

quint16 SerialReader::crc16X25(const uchar* data, int len)
{
    return kolix::protocol::crc16X25(data, len);
}

void SerialReader::writeLog(const QString& text) const
{
    kolix::link::appendLogLine(m_logPath, text);
}

void SerialReader::framerLog(const QString& line)
{
    writeLog(line);
}

void SerialReader::resyncDropped(int invalidCount, qsizetype rxBuf, const char* head,
                                 qsizetype headLen)
{
    writeLog(kolix::link::resyncLine(invalidCount, rxBuf, head, headLen));
}

void SerialReader::aggressiveSkip(qsizetype rxBuf)
{
    writeLog(kolix::link::aggressiveSkipLine(rxBuf));
}

void SerialReader::framerWarning(const QString& text)
{
    qWarning().noquote() << text;
}

void SerialReader::chunkReady(const QByteArray& chunk, int chunkSize)
{
    emit packetsReady(qulonglong(chunk.size()), ushort(chunkSize), chunk);
}

void SerialReader::sequenceGap(uint lostRecords)
{
    emit seqGapDetected(lostRecords);
}

void SerialReader::silenceEnded(qint64 silentMs, qint64 arrivalMs, int recordsInRead)
{
    if (takeOne(readerBudget().streamResumedNotice))
        writeLog(QStringLiteral("SR STREAM_RESUMED silentMs=%1 recordsInRead=%2")
                     .arg(silentMs)
                     .arg(recordsInRead));
    emit streamResumed(qlonglong(arrivalMs), recordsInRead);
}

void SerialReader::clearFramingBuffers()
{
    m_framer.clearBuffers();
    m_framer.resetInvalidCount();
}

void SerialReader::openPort(QString portName, int baudRate)
{
    // Every failure path emits portStateChanged(false), so the caller always gets an answer.
    if (!m_uart) {
        writeLog(QStringLiteral("ERROR: SerialReader::openPort - m_uart is null!"));
        emit portStateChanged(false);
        return;
    }
    writeLog(
        QStringLiteral("SerialReader::openPort - Port: %1 Baud: %2").arg(portName).arg(baudRate));
    // Opening an open port would fail and leave the caller believing it closed while it
    // stays open: start from a closed port instead.
    if (m_uart->isOpen()) {
        writeLog(QStringLiteral("SerialReader::openPort - Port already open, closing it first"));
        m_uart->close();
    }
    // These belong to the previous session: a pending loss, a read-error streak or unconfirmed
    // writes would otherwise carry over into the new one.
    m_lossPending = false;
    m_readErrorStreak = 0;
    m_unconfirmed.clear();
    // Set before the open attempt. If the open fails while m_port_closed is still false, the next
    // checkPortStatus treats the port as lost and emits portLost.
    m_portWanted = true;
    m_uart->setPortName(portName);
    m_uart->setBaudRate(baudRate, QSerialPort::AllDirections);
    if (!m_uart->open(QIODevice::ReadWrite)) {
        writeLog(QStringLiteral("ERROR: SerialReader::openPort - Failed: %1")
                     .arg(m_uart->errorString()));
        emit portStateChanged(false);
        return;
    }
    m_uart->setReadBufferSize(kReadBufferSize);
    // The adapter's latency timer (1 ms) through the open handle; a pty is skipped.
    kolix::platform::setLowLatency(systemLocation(portName), static_cast<int>(m_uart->handle()));
    writeLog(
        QStringLiteral("SerialReader::openPort - Read buffer size set to: %1 bytes (requested: %2)")
            .arg(m_uart->readBufferSize())
            .arg(kReadBufferSize));
    m_framer.clearBuffers();
    m_framer.resetInvalidCount();
    // Stall age is measured from the open rather than from data of an earlier session, which would
    // otherwise raise a stall on the first check.
    m_framer.setLastValidMs(m_clocks.steadyMs());
    // Clearing these lets a later loss of this port be reported again.
    m_port_closed = false;
    m_closed_check_count = 0;
    writeLog(QStringLiteral("SUCCESS: SerialReader::openPort - Port opened successfully!"));
    emit portStateChanged(true);
}

void SerialReader::closePort()
{
    if (!m_uart)
        return;
    // Cleared first, so checkPortStatus sees the closed port as closed on purpose and emits no
    // portLost for it.
    m_portWanted = false;
    if (m_uart->isOpen()) {
        // flush pushes out what it can. Whatever is still queued after it never left, so its
        // command-log entries are marked FAILED before the close.
        if (m_uart->bytesToWrite() > 0)
            m_uart->flush();
        if (m_uart->bytesToWrite() > 0)
            markUnsentCommandsFailed(QStringLiteral("port closed"));
        m_uart->close();
    }
    m_unconfirmed.clear();
    // Emitted even when the port was already closed.
    emit portStateChanged(false);
}

void SerialReader::setFrequency(ushort frekans)
{
    // A frequency equal to kConfigurationBlockSize selects configuration mode: onReadyRead
    // compares m_data_rate with that size to route reads. Any other frequency gives a chunk of
    // m_packet_size bytes times recordsPerChunk(frekans).
    m_data_rate = frekans == kolix::protocol::kConfigurationBlockSize
                      ? ushort(kolix::protocol::kConfigurationBlockSize)
                      : ushort(m_packet_size * kolix::protocol::recordsPerChunk(frekans));
    m_framer.setChunkSize(m_data_rate);
    m_framer.clearBuffers();
    // Bytes framed at the old chunk size are dropped from both the framer and the port, so they
    // are never read at the new size.
    if (m_uart && m_uart->isOpen())
        m_uart->clear(QSerialPort::Input);
}

void SerialReader::resetReadBuffer()
{
    if (m_uart && m_uart->isOpen())
        m_uart->clear(QSerialPort::Input);
    m_framer.clearBuffers();
}

void SerialReader::setCrcCheckEnabled(bool enabled)
{
    m_framer.setCrcCheckEnabled(enabled);
}

qlonglong SerialReader::msSinceLastRx()
{
    // Returns -1 until the first readyRead since this reader was created; later opens do not reset
    // it.
    if (m_lastRxMs < 0)
        return -1;
    return m_clocks.steadyMs() - m_lastRxMs;
}

void SerialReader::setCalibrationDownloadMode(bool enabled)
{
    m_calib_mode = enabled;
    // The assembler restarts empty on both enable and disable.
    m_calib_buffer.clear();
    if (enabled) {
        // Old measurement bytes in the port and in the framer are discarded, so they cannot pass
        // for the start of the calibration frame.
        if (m_uart && m_uart->isOpen())
            m_uart->clear(QSerialPort::Input);
        m_framer.clearBuffers();
        m_calib_timer->start(scaledMs(timing::kCalibrationTimeoutMs));
        writeLog(
            QStringLiteral("SerialReader::setCalibrationDownloadMode - ENABLED (timeout: %1 ms)")
                .arg(timing::kCalibrationTimeoutMs));
    } else {
        m_calib_timer->stop();
        writeLog(QStringLiteral("SerialReader::setCalibrationDownloadMode - DISABLED"));
    }
}

void SerialReader::setStatusDumpMode(bool enabled)
{
    // The status timer is created on first use and reused afterwards.
    if (!m_status_timer) {
        m_status_timer = new QTimer(this);
        m_status_timer->setSingleShot(true);
        connect(m_status_timer, &QTimer::timeout, this, &SerialReader::onStatusDumpTimeout);
    }
    m_status_mode = enabled;
    m_status_buffer.clear();
    if (enabled) {
        if (m_uart && m_uart->isOpen())
            m_uart->clear(QSerialPort::Input);
        m_status_timer->start(scaledMs(timing::kStatusTimeoutMs));
        writeLog(QStringLiteral("SerialReader::setStatusDumpMode - ENABLED (timeout: %1 ms)")
                     .arg(timing::kStatusTimeoutMs));
    } else {
        m_status_timer->stop();
        writeLog(QStringLiteral("SerialReader::setStatusDumpMode - DISABLED"));
    }
}

void SerialReader::writeData(QByteArray data)
{
    if (!m_uart || !m_uart->isOpen()) {
        writeLog(QStringLiteral("ERROR: SerialReader::writeData - Port not open! isOpen: %1")
                     .arg(m_uart ? QStringLiteral("false") : QStringLiteral("null")));
        return;
    }
    // Only queues the bytes; the actual send, or its failure, is reported later through
    // bytesWritten or errorOccurred.
    const qint64 written = m_uart->write(data);
    // A failed write reports -1: it must neither shrink the total nor pass for a sent command.
    const bool failed = written < 0;
    if (!failed)
        m_total_tx += written;
    const QString entry = writeCommandLog(data, failed);
    // Taken is not sent: the port writes later, and a failure then comes as an error.
    if (!failed && written > 0) {
        m_unconfirmed.append({entry, written});
        // A port that never reports its writes must not grow this without end.
        if (m_unconfirmed.size() > kMaxUnconfirmedWrites)
            m_unconfirmed.removeFirst();
    }
    if (failed)
        writeLog(QStringLiteral("ERROR: SerialReader::writeData - Write failed: %1 (%2 bytes)")
                     .arg(m_uart->errorString())
                     .arg(data.size()));
    else if (written != data.size())
        writeLog(QStringLiteral("WARNING: SerialReader::writeData - Partial write: %1/%2 bytes")
                     .arg(written)
                     .arg(data.size()));
    if (takeOne(readerBudget().writtenNotice))
        writeLog(QStringLiteral("SerialReader::writeData - Written %1 bytes (data: %2)")
                     .arg(written)
                     .arg(kolix::protocol::hexBytes(data)));
}

QString SerialReader::writeCommandLog(const QByteArray& data, bool failed)
{
    // Returns the entry without the FAILED suffix, so a later markUnsentCommandsFailed adds it
    // only once.
    QString entry = kolix::protocol::commandLogEntry(data);
    kolix::link::appendCommandLogLine(m_commandLogPath,
                                      failed ? entry + QStringLiteral(" FAILED") : entry);
    return entry;
}

void SerialReader::onBytesWritten(qint64 bytes)
{
    // Entries whose last byte the port has written out are known to have left.
    while (bytes > 0 && !m_unconfirmed.isEmpty()) {
        UnconfirmedWrite& first = m_unconfirmed.first();
        const qint64 taken = qMin(bytes, first.bytes);
        first.bytes -= taken;
        bytes -= taken;
        if (first.bytes == 0)
            m_unconfirmed.removeFirst();
    }
}

// The command log listed these as sent when the port took them; they never left.
void SerialReader::markUnsentCommandsFailed(const QString& reason)
{
    if (m_unconfirmed.isEmpty())
        return;
    writeLog(
        QStringLiteral("SR WRITE_FAILED %1 command(s) since the last good write never left: %2")
            .arg(m_unconfirmed.size())
            .arg(reason));
    for (const UnconfirmedWrite& write : std::as_const(m_unconfirmed))
        kolix::link::appendCommandLogLine(m_commandLogPath,
                                          write.entry + QStringLiteral(" FAILED"));
    // Each entry is marked once; after this the list starts again from empty.
    m_unconfirmed.clear();
}

void SerialReader::drainBuffer(int maxMs)
{
    if (!m_uart || !m_uart->isOpen())
        return;
    // While this is set, onReadyRead returns early, so readyRead emitted during these waits frames
    // nothing. The rollback restores the old value on every return.
    const QScopedValueRollback<bool> discarding(m_discarding, true);
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 drained = 0;
    // Reads and discards for the whole maxMs, not just until the line goes quiet. It stops early
    // only if the port closes.
    while (elapsed.elapsed() < maxMs) {
        if (m_uart->bytesAvailable() == 0)
            m_uart->waitForReadyRead(1); // the port only fills its buffer while waited on
        drained += m_uart->readAll().size();
        if (!m_uart->isOpen())
            break;
    }
    writeLog(QStringLiteral("SR DRAIN drained=%1 ms=%2").arg(drained).arg(elapsed.elapsed()));
    // Framer remains from before the drain are cleared too, so the next read starts from empty
    // buffers.
    clearFramingBuffers();
}

void SerialReader::flushUntilQuiet(int quietMs, int maxMs)
{
    if (!m_uart || !m_uart->isOpen())
        return;
    const QScopedValueRollback<bool> discarding(m_discarding, true);
    QElapsedTimer elapsed;
    elapsed.start();
    // Whatever is already buffered is dropped before waiting for new bytes.
    qint64 drained = m_uart->readAll().size();
    while (elapsed.elapsed() < maxMs && m_uart->isOpen()) {
        // Ends once quietMs pass with no byte arriving, or when maxMs is reached. Each wait can
        // run up to quietMs past maxMs before the check after it.
        if (!m_uart->waitForReadyRead(quietMs) && m_uart->bytesAvailable() == 0)
            break;
        drained += m_uart->readAll().size();
        if (elapsed.elapsed() >= maxMs)
            break;
    }
    clearFramingBuffers();
    if (m_uart->isOpen() && m_uart->bytesAvailable() > 0)
        m_uart->clear(QSerialPort::Input);
    writeLog(QStringLiteral("SR FLUSH_QUIET drained=%1 ms=%2").arg(drained).arg(elapsed.elapsed()));
}

void SerialReader::hardResetPort()
{
    if (!m_uart) {
        writeLog(QStringLiteral("SR HARD_RESET skipped - m_uart is null"));
        return;
    }
    if (!m_uart->isOpen()) {
        writeLog(QStringLiteral("SR HARD_RESET skipped - port not open"));
        return;
    }
    writeLog(QStringLiteral("SR HARD_RESET start - port=%1 bytesAvail=%2")
                 .arg(m_uart->portName())
                 .arg(m_uart->bytesAvailable()));
    // DTR and RTS are held low for kHardResetLowMs. The sleep blocks this thread, and calls queued
    // for the reader wait behind it.
    m_uart->setDataTerminalReady(false);
    m_uart->setRequestToSend(false);
    QThread::msleep(ulong(scaledMs(timing::kHardResetLowMs)));
    m_uart->setDataTerminalReady(true);
    m_uart->setRequestToSend(true);
    if (m_uart->isOpen())
        m_uart->clear(QSerialPort::AllDirections);
    clearFramingBuffers();
    writeLog(QStringLiteral("SR HARD_RESET done - isOpen=%1 error=%2 errorString=")
                 .arg(m_uart->isOpen() ? 1 : 0)
                 .arg(int(m_uart->error())) +
             quoted(m_uart->errorString()));
}

QString SerialReader::getPortDiagnostics()
{
    if (!m_uart)
        return QStringLiteral("m_uart=null");
    const QString name = m_uart->portName();
    // Reports zero bytes available when the port is closed, since a closed port has nothing to
    // count.
    return QStringLiteral("port=%1 isOpen=%2 enumerated=%3 error=%4 errorStr=")
               .arg(name)
               .arg(m_uart->isOpen() ? 1 : 0)
               .arg(kolix::platform::isPortEnumerated(name) ? 1 : 0)
               .arg(int(m_uart->error())) +
           quoted(m_uart->errorString()) +
           QStringLiteral(" bytesAvail=%1 totalRx=%2 totalTx=%3 msSinceLastRx=%4 readyReadCnt=%5")
               .arg(m_uart->isOpen() ? m_uart->bytesAvailable() : 0)
               .arg(m_total_rx)
               .arg(m_total_tx)
               .arg(msSinceLastRx())
               .arg(m_ready_read_count);
}

QString SerialReader::getPreFailureSnapshot()
{
    if (m_rx_history.isEmpty())
        return QStringLiteral("NO_RX_HISTORY");
    QStringList events;
    // For example, with 12 entries first is 7, so entries 7 to 11 are shown; with 3 entries all
    // three are shown.
    const qsizetype first = qMax<qsizetype>(0, m_rx_history.size() - kSnapshotEntries);
    for (qsizetype i = first; i < m_rx_history.size(); ++i) {
        const RxEvent& e = m_rx_history.at(i);
        events << QStringLiteral("%1:%2b")
                      .arg(e.time.toUTC().toString(QStringLiteral("hh:mm:ss.zzz")))
                      .arg(e.bytes);
    }
    return QStringLiteral("lastEvents=[%1] historySize=%2")
        .arg(events.join(QStringLiteral(", ")))
        .arg(m_rx_history.size());
}

void SerialReader::onReadyRead()
{
    // Reset before the discarding check, so bytes read during a drain also end a read-error
    // streak.
    m_readErrorStreak = 0; // the port delivered bytes: earlier read errors were no loss
    if (m_discarding)
        return;
    if (!m_uart) {
        writeLog(QStringLiteral("ERROR: SerialReader::onReadyRead - m_uart is null!"));
        return;
    }
    if (!m_uart->isOpen()) {
        writeLog(QStringLiteral("ERROR: SerialReader::onReadyRead - Port not open!"));
        return;
    }
    const qint64 available = m_uart->bytesAvailable();
    const qint64 now = m_clocks.steadyMs();
    // Reads close together, or one that took what came during a hold: records stream in.
    const bool streaming = (m_lastRxMs >= 0 && now - m_lastRxMs < timing::kReadCoalesceMs) ||
                           (m_readHoldEndMs >= 0 && now - m_readHoldEndMs <= 1);
    m_lastRxMs = now;
    ++m_ready_read_count;
    if (takeOne(readerBudget().availableNotice))
        writeLog(QStringLiteral("SerialReader::onReadyRead - Available: %1 bytes, m_data_rate: %2")
                     .arg(available)
                     .arg(m_data_rate));
    // Status dump wins over calibration, and calibration wins over configuration. Only measurement
    // reads are ever held.
    if (m_status_mode)
        readStatusMode();
    else if (m_calib_mode)
        readCalibrationMode();
    else if (m_data_rate == kolix::protocol::kConfigurationBlockSize)
        readConfigurationMode();
    else {
        readMeasurementMode(now);
        if (streaming)
            holdReads();
    }
}

void SerialReader::holdReads()
{
    // A sleep, not a timer that turns the port's notifier off and on: toggling a notifier
    // wakes the event loop twice more, which costs about what the saved wake-ups did. Calls
    // queued for the reader wait as long, a few milliseconds, and only while records stream.
    QThread::usleep(ulong(timing::kReadCoalesceMs) * 1000);
    // Recorded so the next read, which collects what piled up during the sleep, still counts as
    // streaming.
    m_readHoldEndMs = m_clocks.steadyMs();
}

void SerialReader::readMeasurementMode(qint64 steadyMs)
{
    const QByteArray bytes = m_uart->readAll();
    if (bytes.isEmpty()) {
        writeLog(QStringLiteral("SerialReader::onReadyRead - No data received"));
        return;
    }
    m_total_rx += bytes.size();
    const qint64 wallMs = m_clocks.wallMs();
    m_rx_history.append(
        RxEvent{QDateTime::fromMSecsSinceEpoch(wallMs, Qt::UTC), bytes.size(), m_total_rx});
    while (m_rx_history.size() > kHistoryLimit)
        m_rx_history.removeFirst();
    if (takeOne(readerBudget().measurementNotice))
        writeLog(QStringLiteral("SerialReader::onReadyRead - MEASUREMENT MODE: Received %1 bytes")
                     .arg(bytes.size()));
    m_framer.feed(bytes, steadyMs, wallMs);
}

void SerialReader::readConfigurationMode()
{
    // Waits until a whole block is buffered. Bytes beyond one block stay in the port until a later
    // readyRead.
    if (m_uart->bytesAvailable() < kolix::protocol::kConfigurationBlockSize)
        return;
    const QByteArray block = m_uart->read(kolix::protocol::kConfigurationBlockSize);
    m_total_rx += block.size();
    writeLog(
        QStringLiteral("SerialReader::onReadyRead - CONFIG MODE: Read %1 bytes").arg(block.size()));
    emit packetsReady(qulonglong(block.size()), m_data_rate, block);
}

void SerialReader::readCalibrationMode()
{
    const QByteArray bytes = m_uart->readAll();
    qsizetype slide = 0;
    QByteArray payload;
    const qsizetype before = m_calib_buffer.size();
    const auto outcome = m_calib_buffer.feed(bytes, &slide, &payload);
    writeLog(
        QStringLiteral("SerialReader::onReadyRead - CALIB_DOWNLOAD: Received %1 bytes, Total: %2")
            .arg(bytes.size())
            .arg(before + bytes.size()));
    if (slide > 0)
        writeLog(QStringLiteral("CALIB_DOWNLOAD - Header slide: dropped %1 residual byte(s)")
                     .arg(slide));
    using Outcome = kolix::protocol::CalibrationFrameAssembler::Outcome;
    // Any outcome other than Waiting ends calibration mode. Complete delivers the payload; any
    // other outcome is reported as a timeout.
    if (outcome == Outcome::Waiting)
        return;
    m_calib_timer->stop();
    m_calib_mode = false;
    m_calib_buffer.clear();
    if (outcome == Outcome::Complete) {
        writeLog(QStringLiteral("SUCCESS: CALIB_DOWNLOAD - Complete packet received"));
        emit calibrationDataReady(payload);
    } else {
        writeLog(QStringLiteral("ERROR: CALIB_DOWNLOAD - Footer mismatch, signalling timeout"));
        emit calibrationDownloadTimeout();
    }
}

void SerialReader::onCalibrationDownloadTimeout()
{
    writeLog(QStringLiteral(
                 "ERROR: CALIB_DOWNLOAD - Timeout! No response from device within %1 seconds.")
                 .arg(timing::kCalibrationTimeoutMs / 1000));
    // The mode ends here, so later bytes go back to the other readers.
    m_calib_mode = false;
    m_calib_buffer.clear();
    emit calibrationDownloadTimeout();
}

void SerialReader::readStatusMode()
{
    QByteArray frame;
    // feed returns false until a full frame is collected, and the mode stays on until then or
    // until the timeout.
    if (!m_status_buffer.feed(m_uart->readAll(), &frame))
        return;
    m_status_timer->stop();
    m_status_mode = false;
    m_status_buffer.clear();
    writeLog(QStringLiteral("SUCCESS: STATUS_DUMP - %1B frame received").arg(frame.size()));
    emit statusDumpReady(frame);
}

void SerialReader::onStatusDumpTimeout()
{
    writeLog(
        QStringLiteral("ERROR: STATUS_DUMP - Timeout! (FW >= 4.03 mu? cihaz settings'te mi?)"));
    m_status_mode = false;
    m_status_buffer.clear();
    emit statusDumpTimeout();
}

// A pty or USB node that vanished can leave QSerialPort reporting itself open.
bool SerialReader::portPathGone() const
{
    const QString name = m_uart->portName();
    // An empty port name never counts as gone.
    return !name.isEmpty() && !QFileInfo::exists(systemLocation(name));
}

// Counts one read error; true once enough came in a row, with no byte read in between,
// within the window.
bool SerialReader::isReadErrorStorm()
{
    // A new streak starts when none is running or the window has passed. For example, errors at 0
    // ms and again past the window give a streak of 1 each time. onReadyRead resets the streak
    // whenever bytes arrive.
    if (m_readErrorStreak == 0 ||
        m_readErrorStreakClock.elapsed() > scaledMs(timing::kReadErrorStormWindowMs)) {
        m_readErrorStreak = 0;
        m_readErrorStreakClock.start();
    }
    return ++m_readErrorStreak >= timing::kReadErrorStormCount;
}

void SerialReader::checkPortStatus()
{
    if (!m_uart) {
        writeLog(QStringLiteral("PORT STATUS: m_uart is null!"));
        return;
    }
    // A node that has vanished is closed here, so the closed-port branch below reports it in the
    // same check.
    if (m_uart->isOpen() && portPathGone()) {
        writeLog(QStringLiteral("SR PORT_PATH_GONE - closing port (device node removed)"));
        m_uart->close();
    }
    const qint64 now = m_clocks.steadyMs();
    if (m_uart->isOpen()) {
        if (m_port_closed) {
            writeLog(QStringLiteral("SR PORT_REOPENED closedDuration=%1ms port=%2")
                         .arg(now - m_portClosedSinceMs)
                         .arg(m_uart->portName()));
            m_port_closed = false;
            m_closed_check_count = 0;
        }
        const qint64 rxDelta = m_total_rx - m_last_total_rx;
        // Right after the first check, or while nothing has been read yet, m_last_total_rx is 0
        // and the line is plain TELEMETRY, never TELEMETRY_STALL.
        if (m_last_total_rx == 0 || rxDelta >= 1)
            writeLog(QStringLiteral(
                         "SR TELEMETRY totalRx=%1 totalTx=%2 rxDelta=%3 readyReadCnt=%4 error=%5")
                         .arg(m_total_rx)
                         .arg(m_total_tx)
                         .arg(rxDelta)
                         .arg(m_ready_read_count)
                         .arg(int(m_uart->error())));
        else
            writeLog(QStringLiteral("SR TELEMETRY_STALL totalRx=%1 rxDelta=0 msSinceLastRx=%2 "
                                    "error=%3 bytesAvail=%4")
                         .arg(m_total_rx)
                         .arg(msSinceLastRx())
                         .arg(int(m_uart->error()))
                         .arg(m_uart->bytesAvailable()));
        m_last_total_rx = m_total_rx;
        const qint64 lastValid = m_framer.lastValidMs();
        // With no valid record yet, the age is 0 and no stall is raised.
        const qint64 age = lastValid < 0 ? 0 : now - lastValid;
        // Raised on every check while the age stays over the threshold, not only once.
        if (age > scaledMs(timing::kStallThresholdMs)) {
            const qint64 available = m_uart->bytesAvailable();
            writeLog(QStringLiteral("SR STALL ms=%1 bytesAvail=%2 rxBuf=%3 invalid=%4")
                         .arg(age)
                         .arg(available)
                         .arg(m_framer.bufferedBytes())
                         .arg(m_framer.invalidCount()));
            emit stallDetected(age, available);
        }
        return;
    }
    // A port never opened, or closed on purpose, was not lost: a report of it would reach the
    // GUI thread only after a later open and set a recovery on the port just opened.
    if (!m_portWanted)
        return;
    // Already reported: only the periodic notice is logged until the port is seen open again.
    if (m_port_closed) {
        if (++m_closed_check_count >= kClosedChecksPerNotice) {
            writeLog(QStringLiteral("SR PORT_STILL_CLOSED duration=%1s port=%2")
                         .arg((now - m_portClosedSinceMs) / 1000)
                         .arg(m_uart->portName()));
            m_closed_check_count = 0;
        }
        return;
    }
    m_portClosedSinceMs = now;
    const qint64 lastValid = m_framer.lastValidMs();
    const qint64 age = lastValid < 0 ? 0 : now - lastValid;
    writeLog(QStringLiteral("SR PORT_CLOSED port=%1 lastValidPacketAge=%2ms error=")
                 .arg(m_uart->portName())
                 .arg(age) +
             quoted(m_uart->errorString()) +
             QStringLiteral(" rxBuf=%1").arg(m_framer.bufferedBytes()));
    m_port_closed = true;
    m_closed_check_count = 0;
    // Emitted once per closure. m_port_closed keeps it from repeating until an open, or an open
    // port seen by a check, clears it.
    emit portLost(m_uart->portName(), m_uart->errorString(), age);
}

void SerialReader::onPortError(QSerialPort::SerialPortError error)
{
    // While a close is queued, further errors from the dying port are ignored.
    if (error == QSerialPort::NoError || m_lossPending)
        return;
    // Only errors raised during drainBuffer or flushUntilQuiet are cleared silently.
    if (error == QSerialPort::TimeoutError && m_discarding) {
        // The drain's own short waits run out on a quiet line, once per millisecond: no
        // port failure, and not worth a log line each.
        m_uart->clearError();
        return;
    }
    const bool open = m_uart->isOpen();
    const bool readError = error == QSerialPort::ReadError;
    // Write and resource errors settle the unconfirmed commands even when no loss follows.
    if (error == QSerialPort::WriteError || error == QSerialPort::ResourceError)
        markUnsentCommandsFailed(m_uart->errorString());
    // Qt 6.4 reports a vanished pty or USB node as one ResourceError or as a storm of
    // ReadErrors while isOpen() stays true. It also turns a wake-up with nothing to read into
    // a lone ReadError carrying a stale errno: closing on that would lose records of a
    // perfectly alive port.
    QString loss;
    if (open && error == QSerialPort::ResourceError)
        loss = QStringLiteral("SR RESOURCE_ERROR - closing port immediately (USB removed)");
    else if (open && readError && portPathGone())
        loss = QStringLiteral("SR PORT_PATH_GONE - closing port (device node removed)");
    else if (open && readError && isReadErrorStorm())
        loss = QStringLiteral("SR READ_ERROR_STORM - closing port (%1 read errors without data)")
                   .arg(m_readErrorStreak);
    // An isolated read error on a port that is still present: it is logged within its budget and
    // cleared, and the port stays open.
    const bool ignored = open && readError && loss.isEmpty();
    if (!ignored || takeOne(readerBudget().ignoredReadErrorNotice)) {
        writeLog(
            QStringLiteral("ERROR: QSerialPort errorOccurred: %1 | isOpen=%2 | bytesAvailable=%3")
                .arg(m_uart->errorString())
                .arg(open ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(open ? m_uart->bytesAvailable() : 0));
        if (ignored)
            writeLog(QStringLiteral("SR READ_ERROR ignored - port still present (streak=%1/%2)")
                         .arg(m_readErrorStreak)
                         .arg(timing::kReadErrorStormCount));
    }
    if (ignored) {
        // Later telemetry and diagnostics must not report the healthy port as failed.
        m_uart->clearError();
        return;
    }
    // Other errors, including every error on a closed port, are logged but close nothing.
    if (loss.isEmpty())
        return;
    writeLog(loss);
    m_lossPending = true;
    // Closed from the event loop rather than inside the port's own notification.
    QMetaObject::invokeMethod(this, &SerialReader::closeLostPort, Qt::QueuedConnection);
}

void SerialReader::closeLostPort()
{
    markUnsentCommandsFailed(QStringLiteral("port lost"));
    if (m_uart->isOpen())
        m_uart->close();
    // Cleared before the check, so errors on a port opened later are handled again.
    m_lossPending = false;
    // With the port now closed and still wanted, this emits portLost right away instead of waiting
    // for the next timer tick.
    checkPortStatus();
}
