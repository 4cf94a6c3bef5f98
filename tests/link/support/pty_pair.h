/*
 * Provides test helpers for a device emulated on a pseudo-terminal and for reading the new lines
 * of a log file. PtyPair opens a raw pty, publishes the slave through a symlink in a temporary
 * directory, and lets the test write and read at the master. LogTail remembers a file offset and
 * returns the lines added after it, with their time stamps stripped.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace linktest {

// A raw pseudo-terminal standing in for the device: the program opens portPath() (a stable
// symlink to the slave), the test writes device bytes to the master and reads what the
// program sent. unplug() closes the master and removes the symlink, like a pulled cable.
class PtyPair
{
public:
    PtyPair()
    {
        char name[256] = {};
        // On failure the descriptors stay -1 and the name stays empty, so isValid() is false and
        // the caller must check it.
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        termios tio{};
        tcgetattr(m_slave, &tio);
        // Raw mode on both ends stops the line discipline from echoing bytes, translating them or
        // buffering them by line.
        cfmakeraw(&tio);
        tcsetattr(m_slave, TCSANOW, &tio);
        tcgetattr(m_master, &tio);
        cfmakeraw(&tio);
        tcsetattr(m_master, TCSANOW, &tio);
        // A non-blocking master lets readAvailable return once the data is drained, and makes
        // write see EAGAIN when the pty is full.
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_slaveName = QString::fromLocal8Bit(name);
        m_link = m_dir.filePath(QStringLiteral("kolix-port"));
        QFile::link(m_slaveName, m_link);
    }
    ~PtyPair() { unplug(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return m_master >= 0 && !m_slaveName.isEmpty(); }
    QString portPath() const { return m_link; }

    bool write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        int spins = 0;
        // Retries partial writes. On EAGAIN or a zero return it sleeps 100 µs, and it gives up
        // after 100000 waits, which is about ten seconds of sleep.
        while (done < bytes.size() && spins < 100000) {
            const ssize_t n =
                ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EAGAIN)
                return false;
            else {
                ++spins;
                usleep(100);
            }
        }
        return done == bytes.size();
    }

    QByteArray readAvailable()
    {
        QByteArray out;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            // Stops at EAGAIN once the data is drained, and also on any error or end of file,
            // returning what was read so far.
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }

    void unplug()
    {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
        // Resetting the descriptors to -1 means a second unplug, such as the one in the
        // destructor, closes nothing twice.
        m_master = m_slave = -1;
        QFile::remove(m_link);
    }

private:
    // Declared first, so the directory exists before the constructor builds the link path and
    // still exists while the destructor runs unplug.
    QTemporaryDir m_dir;
    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
    QString m_link;
};

// Reads the lines a log file gained since the mark was taken.
class LogTail
{
public:
    explicit LogTail(QString path) : m_path(std::move(path)) { mark(); }
    LogTail(QString path, qint64 offset) : m_path(std::move(path)), m_offset(offset) {}
    void mark()
    {
        QFile f(m_path);
        // A missing file sets the offset to 0, so everything later written to it counts as new.
        m_offset = f.exists() ? f.size() : 0;
    }
    QStringList lines() const
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(m_offset);
        QStringList out;
        for (const QByteArray& l : f.readAll().split('\n')) {
            if (l.isEmpty())
                continue;
            // Drop "yyyy-MM-dd hh:mm:ss.zzz - ".
            out << QString::fromUtf8(l.mid(26));
        }
        return out;
    }
    bool contains(const QString& prefix) const { return count(prefix) > 0; }
    // Rereads the file on every call.
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& l : lines())
            n += l.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    QString m_path;
    qint64 m_offset = 0;
};

} // namespace linktest
