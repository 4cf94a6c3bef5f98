/*
 * Turns the result of opening a recording into a message for the user, and recognises UTF-16 text
 * from a file's head. openRecording hands the open to platform::openRegularFile and, on failure,
 * asks RecordingRefusal::notOpened for the text. tooLarge and utf16 build the other refusals, and
 * every refusal names the path with native separators.
 */
#include "recording_open.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <cerrno>

namespace kolix::plot {

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString RecordingRefusal::notOpened(const QString& path, const platform::RegularFileOpen& result)
{
    using platform::FileKind;
    switch (result.kind) {
    case FileKind::Regular:
        // A regular file that still failed to open falls through to the system error below.
        break;
    case FileKind::Missing:
        return tr("%1 cannot be read: it does not exist.").arg(shown(path));
    case FileKind::BrokenLink:
        return tr("%1 cannot be read: it is a link to a file that does not exist.")
            .arg(shown(path));
    case FileKind::Folder:
        return tr("%1 is not a recording: it is a folder.").arg(shown(path));
    case FileKind::Fifo:
        return tr("%1 is not a recording: it is a named pipe, not a file.").arg(shown(path));
    case FileKind::Socket:
        return tr("%1 is not a recording: it is a socket, not a file.").arg(shown(path));
    case FileKind::Device:
        return tr("%1 is not a recording: it is a device, not a file.").arg(shown(path));
    case FileKind::Other:
        return tr("%1 is not a recording: it is not a regular file.").arg(shown(path));
    }
    // Permission errors get their own wording; any other error number is shown with the system's
    // text for it.
    if (result.systemError == EACCES || result.systemError == EPERM)
        return tr("%1 cannot be read: you have no permission to read it.").arg(shown(path));
    return tr("%1 cannot be read: %2")
        .arg(shown(path), platform::systemErrorText(result.systemError));
}

QString RecordingRefusal::tooLarge(const QString& path, qint64 bytes, qint64 limit)
{
    return tr("%1 is not a recording: it holds %2 bytes, and a recording part holds at most %3 "
              "bytes.")
        .arg(shown(path))
        .arg(bytes)
        .arg(limit);
}

QString RecordingRefusal::utf16(const QString& path)
{
    return tr("%1 is not a recording: it is saved as UTF-16 text, and recordings are UTF-8 text.")
        .arg(shown(path));
}

QString openRecording(QFile& file, const QString& path, QIODevice::OpenMode extra)
{
    const platform::RegularFileOpen result = platform::openRegularFile(file, path, extra);
    return result.opened() ? QString() : RecordingRefusal::notOpened(path, result);
}

bool isUtf16(QByteArrayView head)
{
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return true;
    // Without a byte-order mark: a recording's head is ASCII, which UTF-16 pads with zeros.
    constexpr qsizetype kLooked = 64;
    // Only the first 64 bytes are examined, in whole pairs, and fewer than two pairs are too
    // little to judge.
    const qsizetype pairs = std::min(head.size(), kLooked) / 2;
    if (pairs < 2)
        return false;
    std::array<qsizetype, 2> zeros{};
    for (qsizetype i = 0; i < pairs * 2; ++i)
        zeros[size_t(i % 2)] += head[i] == '\0' ? 1 : 0;
    // Exactly one byte position of the pairs must be zero throughout: all even bytes for
    // big-endian text, all odd bytes for little-endian. A head of only zeros matches both and is
    // not counted as UTF-16. Example: bytes 'a', 0, 'b', 0 count zeros 0 and 2 over 2 pairs, so
    // the answer is true.
    return (zeros[0] == pairs) != (zeros[1] == pairs);
}

} // namespace kolix::plot
