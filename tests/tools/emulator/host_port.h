#pragma once

// The host's side of the line for the emulator's own tests: a plain QSerialPort on the
// emulator's symlink, driven synchronously from the test thread.

#include "tools/emulator/wire.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QTest>

namespace kolix::emu::test {

inline constexpr int kWaitMs = 10000; // generous: the suite runs in parallel and under ASan

class HostPort
{
public:
    bool open(const QString& path)
    {
        m_port.setPortName(path);
        m_port.setBaudRate(921600);
        if (!m_port.open(QIODevice::ReadWrite))
            return false;
        m_port.clear();
        return true;
    }
    void close() { m_port.close(); }
    QSerialPort& port() { return m_port; }

    void send(const char* hex) { sendBytes(QByteArray::fromHex(hex)); }
    void sendBytes(const QByteArray& bytes)
    {
        m_port.write(bytes);
        m_port.waitForBytesWritten(kWaitMs);
    }

    // Reads until exactly n bytes arrived (or the deadline passed); extra bytes stay buffered.
    QByteArray readExactly(qsizetype n, int timeoutMs = kWaitMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (m_buffer.size() < n && !deadline.hasExpired()) {
            if (m_port.bytesAvailable() == 0)
                m_port.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            m_buffer.append(m_port.readAll());
        }
        QByteArray out = m_buffer.left(n);
        m_buffer.remove(0, out.size());
        return out;
    }

    // Drains the line until it has been quiet for quietMs.
    void drain(int quietMs = 150)
    {
        m_buffer.clear();
        while (m_port.waitForReadyRead(quietMs))
            m_port.readAll();
        m_port.readAll();
    }

    // The host's download-connect handshake, compressed: stop, settings, read configuration.
    QByteArray downloadConfiguration()
    {
        send("010000000000");
        send("000000000000");
        drain();
        send("310000000000");
        return readExactly(kConfigurationBlockSize);
    }

private:
    QSerialPort m_port;
    QByteArray m_buffer;
};

} // namespace kolix::emu::test
