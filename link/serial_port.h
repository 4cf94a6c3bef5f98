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
    // own; the link only reports those of queued bytes that never reached the port
    // (markedWritesLost).
    void setWriteMarks(quint8 marks) { m_writeMarks = marks; }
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
    // Marked bytes were dropped with the queue: the port was lost before they left, or they
    // were queued while it was gone. `marks` is the union of their marks.
    void markedWritesLost(quint8 marks);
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
    void sendOrQueue(const QByteArray& cmd);
    void sendQueuedFrame();
    void appendToQueue(const QByteArray& bytes, quint8 marks);
    // Drops what waits in the queue, logged with `when`; false when it held nothing.
    bool clearCommandBuffer(const char* when);
    // Drops the queue of a port that is gone, reporting the marks of what it held.
    void dropQueueOfLostPort(const char* when);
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
    };
    QList<MarkedSpan> m_markedSpans;
    qint64 m_queuedTotal = 0;
    quint8 m_writeMarks = 0;
    // Where the bytes handed to the port leave the device's parser: inside a payload or not.
    kolix::protocol::HostStreamPosition m_sentStream;
    bool m_portGone = false;         // lost, and not open again yet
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
