/*
 * Creates a pseudo-terminal pair already in raw mode at 921600 baud. It keeps only the master,
 * made non-blocking and close-on-exec, and publishes the slave's name at a symlink swapped in by
 * rename. close undoes both, and read/write report "try again" as 0 and real errors as -1.
 * hostPresent polls the master for a hang-up.
 */
#include "tools/emulator/pty_channel.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace kolix::emu {

PtyChannel::~PtyChannel()
{
    close();
}

bool PtyChannel::open(const QString& symlinkPath, QString* error)
{
    // Reopening first releases the previous pty and its link.
    close();
    int master = -1;
    int slave = -1;
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B921600);
    cfsetospeed(&raw, B921600);
    // Raw from the first moment: a fresh pty echoes and translates line ends.
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0) {
        if (error)
            *error = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    ::tcsetattr(slave, TCSANOW, &raw);
    ::close(slave);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);

    const QByteArray target = QByteArray(name);
    const QByteArray link = QFile::encodeName(symlinkPath);
    // The link is created under a temporary name and renamed over the real path, so the path
    // always names an old or a new pty. A leftover .new is unlinked first.
    const QByteArray tmp = link + ".new";
    ::unlink(tmp.constData());
    if (::symlink(target.constData(), tmp.constData()) != 0 ||
        ::rename(tmp.constData(), link.constData()) != 0) {
        // The message is built before the cleanup calls below can change errno.
        if (error)
            *error = QStringLiteral("symlink %1: %2")
                         .arg(symlinkPath, QString::fromLocal8Bit(strerror(errno)));
        ::unlink(tmp.constData());
        ::close(master);
        return false;
    }
    m_master = master;
    m_slavePath = QString::fromLocal8Bit(name);
    m_symlinkPath = symlinkPath;
    return true;
}

void PtyChannel::close()
{
    if (m_master < 0)
        return;
    ::close(m_master);
    m_master = -1;
    // Remove the link only while it still names our pty; a newer one may have replaced it.
    const QByteArray link = QFile::encodeName(m_symlinkPath);
    char target[256] = {};
    // readlink does not add a terminator; only n bytes are used, and one byte is reserved.
    const ssize_t n = ::readlink(link.constData(), target, sizeof(target) - 1);
    if (n > 0 && QString::fromLocal8Bit(target, n) == m_slavePath)
        ::unlink(link.constData());
    m_slavePath.clear();
}

bool PtyChannel::hostPresent() const
{
    if (m_master < 0)
        return false;
    pollfd p{m_master, POLLIN, 0};
    // A zero timeout makes poll return at once; a poll failure counts as no host.
    if (::poll(&p, 1, 0) < 0)
        return false;
    return !(p.revents & POLLHUP);
}

void PtyChannel::discardPending()
{
    if (m_master >= 0)
        ::tcflush(m_master, TCIOFLUSH);
}

qsizetype PtyChannel::read(char* buf, qsizetype max)
{
    if (m_master < 0)
        return -1;
    const ssize_t n = ::read(m_master, buf, static_cast<size_t>(max));
    if (n >= 0)
        return n;
    // EAGAIN and EINTR only mean "nothing now", so callers see 0 rather than the -1 of a lost
    // link.
    if (errno == EAGAIN || errno == EINTR)
        return 0;
    return -1;
}

qsizetype PtyChannel::write(const char* data, qsizetype len)
{
    if (m_master < 0)
        return -1;
    const ssize_t n = ::write(m_master, data, static_cast<size_t>(len));
    if (n >= 0)
        return n;
    if (errno == EAGAIN || errno == EINTR)
        return 0;
    return -1;
}

} // namespace kolix::emu
