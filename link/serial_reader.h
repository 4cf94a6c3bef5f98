#pragma once

#include "link/measurement_framer.h"
#include "protocol/reply_frames.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <functional>

class QTimer;

namespace kolix::link {

// The reader's clocks in milliseconds: silences and ages are measured on the monotonic one, so
// that a step of the system clock is no silence; the wall clock only stamps arrivals.
struct ReaderClocks
{
    std::function<qint64()> steadyMs;
    std::function<qint64()> wallMs; // since the epoch
    static ReaderClocks system();
};

} // namespace kolix::link

// Owns the serial port on the link's worker thread: reads every byte the device sends and
// passes complete units upward (measurement chunks, configuration blocks, calibration and
// status frames), writes every outgoing byte string and keeps the command log. Reached only
// through queued invocations; answers only through signals.
class SerialReader : public QObject, private kolix::link::FramerEvents
{
    Q_OBJECT
public:
    struct RxEvent
    {
        QDateTime time;
        qint64 bytes = 0;
        qint64 total = 0;
    };

    explicit SerialReader(QObject* parent = nullptr);
    ~SerialReader() override;

    static quint16 crc16X25(const uchar* data, int len);

    // Read-only views for diagnostics and tests; call on the reader's thread.
    bool crcGate() const { return m_framer.crcGate(); }
    ushort dataRate() const { return m_data_rate; }
    bool isCalibrationMode() const { return m_calib_mode; }
    bool isStatusMode() const { return m_status_mode; }
    bool isPortOpen() const { return m_uart && m_uart->isOpen(); }
    // Open, and no loss found that the link may not have heard of yet.
    bool isPortHealthy() const { return isPortOpen() && !m_lossPending && !m_port_closed; }
    QString portErrorString() const { return m_uart ? m_uart->errorString() : QString(); }
    QSerialPort::SerialPortError portError() const
    {
        return m_uart ? m_uart->error() : QSerialPort::NoError;
    }
    qint64 totalTx() const { return m_total_tx; }
    qint64 totalRx() const { return m_total_rx; }
    quint32 crcFailTotal() const { return m_framer.crcFailTotal(); }
    quint32 seqLostTotal() const { return m_framer.seqLostTotal(); }

    // Tests pass their own clocks; call on the reader's thread before the port is opened.
    void setClocks(kolix::link::ReaderClocks clocks) { m_clocks = std::move(clocks); }

public slots:
    void openPort(QString portName, int baudRate);
    void closePort();
    void setFrequency(ushort frekans);
    void resetReadBuffer();
    void setCrcCheckEnabled(bool enabled);
    void setCalibrationDownloadMode(bool enabled);
    void setStatusDumpMode(bool enabled);
    void writeData(QByteArray data);
    void drainBuffer(int maxMs = 500);
    void flushUntilQuiet(int quietMs, int maxMs);
    void hardResetPort();
    QString getPortDiagnostics();
    QString getPreFailureSnapshot();
    qlonglong msSinceLastRx();

signals:
    void packetsReady(qulonglong buffer_length, ushort data_length, QByteArray data);
    void calibrationDataReady(QByteArray data);
    void calibrationDownloadTimeout();
    void statusDumpReady(QByteArray frame);
    void statusDumpTimeout();
    void portStateChanged(bool isOpen);
    void stallDetected(qlonglong msSinceLastData, qlonglong bytesAvailable);
    void portLost(QString portName, QString errorString, qlonglong lastValidPacketAgeMs);
    void seqGapDetected(uint gapPackets);
    // The next packetsReady begins with the first record after a silence of the line.
    void streamResumed(qlonglong arrivalMs, int recordsInRead);

private slots:
    void onReadyRead();
    void onCalibrationDownloadTimeout();
    void checkPortStatus();
    void onStatusDumpTimeout();
    void onPortError(QSerialPort::SerialPortError error);
    void closeLostPort();

private:
    // kolix::link::FramerEvents
    void framerLog(const QString& line) override;
    void framerWarning(const QString& text) override;
    void resyncDropped(int invalidCount, qsizetype rxBuf, const char* head,
                       qsizetype headLen) override;
    void aggressiveSkip(qsizetype rxBuf) override;
    void chunkReady(const QByteArray& chunk, int chunkSize) override;
    void sequenceGap(uint lostRecords) override;
    void silenceEnded(qint64 silentMs, qint64 arrivalMs, int recordsInRead) override;

    void writeLog(const QString& text) const;
    QString writeCommandLog(const QByteArray& data, bool failed);
    void onBytesWritten(qint64 bytes);
    void markUnsentCommandsFailed(const QString& reason);
    void readConfigurationMode();
    void readCalibrationMode();
    void readStatusMode();
    // `steadyMs`: the monotonic time the port woke the reader.
    void readMeasurementMode(qint64 steadyMs);
    // Lets the records of the next few milliseconds gather before the port wakes the reader
    // again, after a read of a dense stream.
    void holdReads();
    void clearFramingBuffers();
    bool portPathGone() const;
    bool isReadErrorStorm();

    const quint16 m_packet_size = 40;
    QSerialPort* m_uart = nullptr;
    ushort m_data_rate = 40;
    bool m_calib_mode = false;
    kolix::protocol::CalibrationFrameAssembler m_calib_buffer;
    QTimer* m_calib_timer = nullptr;
    kolix::link::MeasurementFramer m_framer; // m_rx_buffer, m_valid_buffer and the checks
    kolix::link::ReaderClocks m_clocks = kolix::link::ReaderClocks::system();
    qint64 m_lastRxMs = -1;      // monotonic time of the last readyRead notification
    qint64 m_readHoldEndMs = -1; // monotonic end of the last pause after a read
    QTimer* m_port_check_timer = nullptr;
    // The link asked for the port to be open (an open was tried and no close asked for since):
    // only then is a closed port a lost one.
    bool m_portWanted = false;
    bool m_port_closed = false;
    qint64 m_portClosedSinceMs = 0; // monotonic
    int m_closed_check_count = 0;
    qint64 m_total_rx = 0;
    qint64 m_total_tx = 0;
    qint64 m_last_total_rx = 0;
    int m_ready_read_count = 0;
    QList<RxEvent> m_rx_history;
    bool m_status_mode = false;
    kolix::protocol::StatusFrameAssembler m_status_buffer;
    QTimer* m_status_timer = nullptr;

    bool m_discarding = false;  // drain/flush read the port themselves
    bool m_lossPending = false; // a lost port is being closed; further errors are its echo
    int m_readErrorStreak = 0;  // read errors since the last byte read
    QElapsedTimer m_readErrorStreakClock; // since the first error of the streak
    // Command-log entries the port has taken but not yet written out, oldest first.
    struct UnconfirmedWrite
    {
        QString entry;
        qint64 bytes = 0;
    };
    QList<UnconfirmedWrite> m_unconfirmed;
    QString m_logPath;
    QString m_commandLogPath;
};
