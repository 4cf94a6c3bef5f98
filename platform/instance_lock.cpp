#include "platform/instance_lock.h"

#include "platform/regular_file.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kolix::platform {
namespace {

// Readable and writable by every user, whatever the umask of the one who made it: a write
// lock needs a descriptor open for writing, and the next start may be another user's.
constexpr mode_t kSharedMode = 0666;
// O_NONBLOCK: a FIFO planted under the name must not hold the start up.
constexpr int kOpenFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
// Starts that make the file at the same moment as another find it made on the next round.
constexpr int kMakeAttempts = 3;

struct flock wholeFile(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

std::optional<uid_t> userOfProcess(pid_t pid)
{
    struct stat info = {};
    if (pid <= 0 || ::stat(QByteArray("/proc/" + QByteArray::number(pid)).constData(), &info) != 0)
        return std::nullopt;
    return info.st_uid;
}

// Makes the file under `path` with the shared mode before anyone can open it: a private file
// is given the mode, then linked in under the name. Returns the open descriptor, or -1 with
// errno set (EEXIST: another start made it first).
int makeShared(const QByteArray& path)
{
    QByteArray temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    int linked = ::fchmod(fd, kSharedMode);
    if (linked == 0)
        linked = ::link(temporary.constData(), path.constData());
    const int error = errno;
    ::unlink(temporary.constData());
    if (linked == 0)
        return fd;
    ::close(fd);
    if (error == EPERM || error == EOPNOTSUPP) {
        // A file system without hard links: made in place, the mode set right after.
        const int made = ::open(path.constData(), kOpenFlags | O_CREAT | O_EXCL, kSharedMode);
        if (made >= 0 && ::fchmod(made, kSharedMode) == 0)
            return made;
        if (made >= 0)
            ::close(made);
        return -1;
    }
    errno = error;
    return -1;
}

} // namespace

InstanceLock::InstanceLock(QString path) : m_path(std::move(path)) {}

InstanceLock::~InstanceLock()
{
    unlock();
}

// Opened without O_CREAT while the file exists: a sticky temporary folder may refuse that for
// another user's file (fs.protected_regular), whatever the file's mode.
int InstanceLock::openFile()
{
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
        int fd = ::open(path.constData(), kOpenFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = makeShared(path);
            if (fd < 0 && errno == EEXIST)
                continue;
        }
        if (fd < 0) {
            m_error = m_path + QStringLiteral(": ") + systemErrorText(errno);
            return -1;
        }
        struct stat info = {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            m_error = m_path + QStringLiteral(": not a regular file");
            return -1;
        }
        return fd;
    }
    m_error = m_path + QStringLiteral(": ") + systemErrorText(EEXIST);
    return -1;
}

std::optional<bool> InstanceLock::probe(int fd)
{
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_GETLK, &lock) != 0) {
        m_error = m_path + QStringLiteral(": ") + systemErrorText(errno);
        return std::nullopt;
    }
    if (lock.l_type == F_UNLCK)
        return false;
    m_holderUid = userOfProcess(lock.l_pid);
    return true;
}

InstanceLock::Result InstanceLock::tryLock()
{
    if (isLocked())
        return Result::Acquired;
    m_error.clear();
    m_holderUid.reset();
    const int fd = openFile();
    if (fd < 0)
        return Result::Failed;
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_SETLK, &lock) == 0) {
        m_fd = fd;
        return Result::Acquired;
    }
    const int error = errno;
    Result result = Result::Failed;
    if (error == EACCES || error == EAGAIN) {
        // Who holds it is looked up while the descriptor is still open; a holder that ended in
        // between leaves it unknown.
        probe(fd);
        result = Result::HeldElsewhere;
    } else {
        m_error = m_path + QStringLiteral(": ") + systemErrorText(error);
    }
    ::close(fd);
    return result;
}

bool InstanceLock::isHeldElsewhere()
{
    // Closing a second descriptor of the file would drop this process's own lock.
    if (isLocked())
        return false;
    m_error.clear();
    m_holderUid.reset();
    const int fd = openFile();
    if (fd < 0)
        return false;
    const std::optional<bool> held = probe(fd);
    ::close(fd);
    return held.value_or(false);
}

void InstanceLock::unlock()
{
    if (m_fd < 0)
        return;
    // Closing the only descriptor lets go of the lock. The file stays: removing it could
    // let a start lock a new file while another start still holds the old one.
    ::close(m_fd);
    m_fd = -1;
}

} // namespace kolix::platform
