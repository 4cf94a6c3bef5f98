#pragma once

#include <QString>

namespace kolix::emu {

// The device's end of a pseudo-terminal: a raw, non-blocking master whose slave is published
// at a stable symlink, because every new pty gets a new /dev/pts/N.
class PtyChannel
{
public:
    PtyChannel() = default;
    ~PtyChannel();
    PtyChannel(const PtyChannel&) = delete;
    PtyChannel& operator=(const PtyChannel&) = delete;

    bool open(const QString& symlinkPath, QString* error);
    void close(); // closes the master and removes the symlink if it is still ours
    bool isOpen() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }

    // True while some process holds the slave open; without one the master reports a hang-up
    // and whatever is written would wait in the kernel for the next opener.
    bool hostPresent() const;
    // Discards what the kernel holds in both directions (bytes written while nobody listened).
    void discardPending();
    // Non-blocking; 0 when nothing is there, -1 when the host is gone or on a hard error.
    qsizetype read(char* buf, qsizetype max);
    // Non-blocking; the number of bytes the kernel took (0 when full), -1 on a hard error.
    qsizetype write(const char* data, qsizetype len);

private:
    int m_master = -1;
    QString m_slavePath;
    QString m_symlinkPath;
};

} // namespace kolix::emu
