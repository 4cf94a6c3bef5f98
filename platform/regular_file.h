#pragma once

#include <QFile>
#include <QString>

namespace kolix::platform {

// What was found where a file was to be read.
enum class FileKind
{
    Regular,
    Missing,
    // A link whose target does not exist.
    BrokenLink,
    Folder,
    Fifo,
    Socket,
    Device,
    Other,
};

struct RegularFileOpen
{
    FileKind kind = FileKind::Regular;
    // The system's error (errno) when a regular file, or the path to it, could not be
    // opened; 0 otherwise.
    int systemError = 0;

    bool opened() const { return kind == FileKind::Regular && systemError == 0; }
};

// Opens `path` into `file` for reading (`extra` may add Text), but only a regular file; a link
// is followed. Anything else is refused before it is opened: a named pipe would hold the open
// until a writer came, a device may never end. The open itself never waits either, so a pipe
// put in the file's place in between is refused too. The file is opened from its descriptor,
// so its fileName() is empty: callers keep the path.
RegularFileOpen openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode extra = {});

// The system's text for a systemError.
QString systemErrorText(int systemError);

} // namespace kolix::platform
