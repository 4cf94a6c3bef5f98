#pragma once

#include "link/link_recovery.h"
#include "platform/system_load.h"
#include "protocol/configuration_block.h"
#include "protocol/host_stream.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <memory>

class QThread;
class QTimer;
class SerialReader;

// The device link's face towards the program, on the GUI thread: owns the worker thread with
// the SerialReader, paces queued commands onto the port, keeps the device awake, relays
// records and reply frames upward, and brings the stream back after stalls or a lost port.
class serial_port : public QObject
{
    Q_OBJECT
public:
    enum RecoveryMode
    {
        NORMAL = 0,
        DATA_ZERO = 1
    };
    Q_ENUM(RecoveryMode)

    static const QByteArray CMD_STOP;
    static const QByteArray CMD_SETTINGS;
    static const QByteArray CMD_DOWNLOAD;
    static const QByteArray CMD_WAKE;
    static const QByteArray CMD_NORMAL;
    static const QByteArray CMD_START;

    explicit serial_port(QObject* parent = nullptr);
    ~serial_port() override;

    bool isPortOpen() const { return m_readerPortOpen; }
    bool isCalibrationMode() const { return m_calibrationMode; }
    bool isRecoveryActive() const { return m_recovery->isActive(); }
    // The link tries to get the device back (a recovery runs or awaits its first data) and the
    // user has not closed it.
    bool isReconnecting() const { return m_reconnecting; }
    // Why the last open_serial() could not open the port; empty when it opened.
    QString openError() const { return m_openError; }
    // The kind of that failure, so that a refused permission can be told apart.
    QSerialPort::SerialPortError openErrorKind() const { return m_openErrorKind; }

    // For tests and diagnostics: the reader living on the worker thread.
    SerialReader* reader() const { return m_reader; }
    bool isConnectEnabled() const { return m_connectEnable; }
    bool isPumpRunning() const;
    int recoveryState() const { return int(m_recovery->state()); }

    // Marks every write_serial() that follows, until changed (0: none). Marks are the caller's
    // own; the link reports whether the marked bytes reached the device (markedWritesDelivered)
    // or not (markedWritesLost). Consecutive writes with the same marks are one marked write.
    void setWriteMarks(quint8 marks) { m_writeMarks = marks; }
    // The number of the last marked write; every later one has a higher number.
    qint64 lastMarkedWrite() const { return m_markedWriteCount; }
    // What is queued now restates what the device holds: its marks owe nothing, dropped or sent.
    void forgetQueuedMarks() { m_markedSpans.clear(); }
    // The number of the latest write with any of `marks` still queued or not yet confirmed
    // delivered; 0 when there is none.
    qint64 lastPendingMarkedWrite(quint8 marks) const;
    // Ports lost since the link was opened; a restarted count tells a reopened port.
    int portLossCount() const { return m_portLossCount; }
    // How long the link still keeps a lost port closed, so that a device holding the start of
    // a cut payload lets it go before anything else is sent; 0 when it does not.
    int reopenHoldMs() const;

signals:
    void serial_read_data(qulonglong buffer_length, ushort data_length, QByteArray data_from_uart);
    // The next serial_read_data begins with the first record after a silence of the line,
    // which arrived at `arrivalMs` (milliseconds since the epoch) with `recordsInRead` - 1 more.
    void streamResumed(qlonglong arrivalMs, int recordsInRead);
    void serial_port_state(bool state);
    void recoveryStarted();
    void recoveryCompleted(bool success, int durationMs);
    void reconnectingChanged(bool reconnecting);
    void recoveryNeeded(int attemptCount);
    void criticalError(QString message);
    // Marked bytes never reached the device: dropped with the queue (a reset, a close, a port
    // lost before they left or gone when they were queued) or handed to a port lost before they
    // could leave. `marks` is the union of their marks, `lastWrite` the number of the latest.
    void markedWritesLost(quint8 marks, qint64 lastWrite);
    // Marked bytes left the host and no port loss followed.
    void markedWritesDelivered(quint8 marks, qint64 lastWrite);
    void calibrationDataReceived(QByteArray data);
    void calibrationDownloadTimeout();
    void statusDumpReceived(QByteArray data);
    void statusDumpTimedOut();

public slots:
    void open_serial();
    void close_serial();
    void write_serial(const QByteArray& packet_data);
    void set_serial_port(QString baud, QString com);
    void reset_buffer();
    void set_frequency(ushort frekans);
    void set_connect_enable();
    void set_add_queue(bool value);
    void reset_read_buffer();
    void setCalibrationMode(bool enabled);
    qlonglong rxSilenceMs();
    int pendingTxBytes() const;
    void drainQueue();
    // The same, for at most `maxMs`.
    void drainQueueFor(int maxMs);
    void setFirmwareId(uint rawId);
    void startStatusDump();
    void setHeartbeatPaused(bool paused);
    void flushRxUntilQuiet();
    void startCalibrationDownload();
    void timeout();
    void wake_up_timeout();
    void safeShutdown();

private slots:
    void onPacketsReady(qulonglong buffer_length, ushort data_length, QByteArray data);
    void onStallDetected(qlonglong msSinceLastData, qlonglong bytesAvailable);
    void onPortLost(QString portName, QString errorString, qlonglong lastValidPacketAgeMs);
    void onCalibrationDataReady(QByteArray data);
    void onCalibrationDownloadTimeout();
    void watchdogCheck();
    void systemMonitorCheck();
    void recoveryStep();

private:
    void onPortStateChanged(bool isOpen);
    void onStatusDumpReady(QByteArray frame);
    void onStatusDumpTimeout();
    void writeLog(const QString& text) const;
    void sendCommandDirect(const QByteArray& cmd);
    // Follows the bytes handed to the port through the device's parser.
    void noteSent(const QByteArray& bytes);
    // The device may still be inside a payload: the port was lost in it, or too soon after its
    // last bytes were handed to be sure they left.
    bool payloadMayBeCut() const;
    void sendOrQueue(const QByteArray& cmd);
    void sendQueuedFrame();
    void appendToQueue(const QByteArray& bytes, quint8 marks);
    // Hands bytes to the port, following where they leave the device's parser and which
    // marked writes they complete.
    void handToPort(const QByteArray& bytes);
    // The rest of a payload whose announce frame has left waits at the head of the queue: it
    // goes before anything else, whole.
    qsizetype startedPayloadInQueue() const;
    void finishStartedPayload();
    // Drops what waits in the queue behind the rest of a started payload (everything, when
    // `keepStartedPayload` is false), logged with `when` and reporting the marks dropped.
    void dropQueue(const char* when, bool keepStartedPayload);
    // Marked writes handed to the port: delivered once nothing lost the port for a while.
    void confirmDeliveries();
    void reportHandedWritesLost();
    // Handed writes old enough to have left count as delivered; all of them (`evenIfRecent`)
    // when the link closes the port itself, which writes out what it holds.
    void reportHandedWritesDelivered(bool evenIfRecent);
    void forgetMarkedWrites();
    void updatePump();
    bool isConfigMode() const { return m_chunkSize == kolix::protocol::kConfigurationBlockSize; }

    // The recovery machine decides; these carry its actions out on the reader and the timer.
    class RecoveryCarrier;
    kolix::link::LinkConditions linkConditions() const;
    void noteReconnecting();
    qint64 nowMs() const { return m_clock.elapsed(); }

    quint16 m_packetSize = 40;
    quint16 m_chunkSize = kolix::protocol::kConfigurationBlockSize;
    QThread* m_thread = nullptr;
    SerialReader* m_reader = nullptr;
    QByteArray m_commandBuffer;
    // Marked stretches of the queue, by their place in all bytes ever queued.
    struct MarkedSpan
    {
        qint64 begin = 0;
        qint64 end = 0;
        quint8 marks = 0;
        qint64 number = 0;
        qint64 handedAtMs = 0; // on m_clock, once its last byte went to the port
    };
    QList<MarkedSpan> m_markedSpans; // still queued, whole or in part
    QList<MarkedSpan> m_handedSpans; // handed whole to the port, delivery not yet confirmed
    void noteHanded(MarkedSpan span);
    qint64 m_queuedTotal = 0; // every byte ever put through the link, queued or direct
    qint64 m_handedTotal = 0; // of those, the ones handed to the port or dropped
    quint8 m_writeMarks = 0;
    qint64 m_markedWriteCount = 0;
    QTimer* m_deliveryTimer = nullptr;
    int m_portLossCount = 0;
    // Where the bytes handed to the port leave the device's parser: inside a payload or not.
    kolix::protocol::HostStreamPosition m_sentStream;
    bool m_portGone = false;         // lost, and not open again yet
    qint64 m_payloadEndedMs = -1;    // on m_clock: the last payload's last byte went to the port
    qint64 m_reopenNotBeforeMs = -1; // on m_clock
    quint16 m_frequency = 20;
    QTimer* m_txTimer = nullptr;
    int m_pumpIntervalMs = 0;
    QTimer* m_heartbeatTimer = nullptr;
    QTimer* m_watchdogTimer = nullptr;
    QTimer* m_systemMonitorTimer = nullptr;
    bool m_connectEnable = false;
    bool m_addQueue = true;
    bool m_userClose = false;
    bool m_readerPortOpen = false;
    bool m_calibrationMode = false;
    bool m_savedCalibrationMode = false;
    bool m_heartbeatPaused = false;
    QString m_portName;
    qint32 m_baudRate = 0;
    qint64 m_lastPacketMs = 0; // on m_clock: the watchdog's gap is no wall-clock step

    QTimer* m_recoveryTimer = nullptr;
    // The time every recovery event carries; the pump's beats fall on whole intervals of it.
    QElapsedTimer m_clock;
    std::unique_ptr<RecoveryCarrier> m_recoveryCarrier;
    std::unique_ptr<kolix::link::LinkRecovery> m_recovery;

    bool m_reconnecting = false;
    bool m_statusDumpPending = false; // a second request would overwrite the saved mode
    kolix::platform::SystemLoad m_systemLoad;
    QString m_openError;
    QSerialPort::SerialPortError m_openErrorKind = QSerialPort::NoError;
    QString m_logPath;
};
