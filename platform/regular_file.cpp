/*
 * Opens a path for reading only when it is a regular file, and otherwise reports what was found as
 * a FileKind. The path is checked with stat(), opened without blocking, checked again on the
 * descriptor, and then handed to the QFile. failed() maps an errno to a result.
 */
#include "platform/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kolix::platform {

namespace {

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    return FileKind::Other;
}

RegularFileOpen failed(int error)
{
    if (error == ENOENT)
        return {FileKind::Missing, 0};
    // Any other error keeps the kind Regular with the errno, so opened() is false.
    return {FileKind::Regular, error};
}

} // namespace

RegularFileOpen openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode extra)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        struct stat link = {};
        // stat() follows links, so ENOENT may mean a link whose target is gone; lstat() tells that
        // apart from nothing being there.
        if (error == ENOENT && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return {FileKind::BrokenLink, 0};
        return failed(error);
    }
    if (const FileKind kind = kindOf(info.st_mode); kind != FileKind::Regular)
        return {kind, 0};
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    // What was opened may not be what was looked at.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const FileKind kind = kindOf(info.st_mode);
        ::close(fd);
        // If fstat() itself failed, the mode left from stat() reads as regular, so that case is
        // reported as Other.
        return {kind == FileKind::Regular ? FileKind::Other : kind, 0};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Blocking reads are restored before Qt takes the descriptor. AutoCloseHandle makes the QFile
    // close it later.
    if (!file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        // A refusal by QFile carries no errno, so EIO stands in for it.
        return {FileKind::Regular, EIO};
    }
    return {};
}

QString systemErrorText(int systemError)
{
    return QString::fromLocal8Bit(std::strerror(systemError));
}

} // namespace kolix::platform
