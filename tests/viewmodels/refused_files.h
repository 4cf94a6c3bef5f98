#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kolix::test {

// A recording's five header lines as the recorder writes them.
inline constexpr char kRecordingHeader[] =
    "\xEF\xBB\xBFSave time: 05.12.2026 17.30.00\nNotes: n\n\n"
    "Time;Sample;Channel 1 [V];Channel 2 [V];Channel 3 [V];Channel 4 [V]\n\n";
inline constexpr char kRecordingRow[] = "2026-12-05T17:30:00.000;0.000;1.5;2.5;3.5;4.5\n";

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// UTF-16 little-endian of an ASCII text, with or without its byte-order mark.
inline QByteArray utf16(const QByteArray& ascii, bool withMark)
{
    QByteArray out = withMark ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (char c : ascii)
        out.append(c).append('\0');
    return out;
}

// Puts at `path` a thing offered as a recording that must be refused; false when this
// system cannot make it.
inline bool makeRefusedFile(const QString& kind, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray header(kRecordingHeader);
    if (kind == "folder")
        return QDir().mkdir(path);
    if (kind == "named pipe")
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == "socket") {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof(address.sun_path))
            return false;
        std::copy(name.begin(), name.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound =
            fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    if (kind == "device")
        return QFile::link(QStringLiteral("/dev/null"), path);
    if (kind == "dangling link")
        return QFile::link(path + ".gone", path);
    if (kind == "unreadable")
        return writeFile(path, header + kRecordingRow) && ::chmod(name.constData(), 0) == 0;
    if (kind == "UTF-16 with its mark")
        return writeFile(path, utf16(QByteArray(kRecordingHeader + 3) + kRecordingRow, true));
    if (kind == "UTF-16 without a mark")
        return writeFile(path, utf16(QByteArray(kRecordingHeader + 3) + kRecordingRow, false));
    return false;
}

// Whether anything opened a named pipe for reading while the watch ran. A reader that waits in
// its open for a writer is let go at once (the watch opens as a writer and closes again), so a
// blocking open shows up here instead of hanging the test.
class PipeOpenWatch
{
public:
    explicit PipeOpenWatch(const QString& path)
        : m_name(QFile::encodeName(path)), m_thread([this] { watch(); })
    {
    }
    ~PipeOpenWatch() { stop(); }
    PipeOpenWatch(const PipeOpenWatch&) = delete;
    PipeOpenWatch& operator=(const PipeOpenWatch&) = delete;

    // True when a reader had it open.
    bool stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_readerSeen;
    }

private:
    void watch()
    {
        while (!m_stop) {
            // Without a reader this fails (ENXIO) and never waits.
            const int fd = ::open(m_name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_readerSeen = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    QByteArray m_name;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_readerSeen{false};
    std::thread m_thread;
};

// Runs `open` on the thing of `kind` at `path`; true when that opened a named pipe.
template <typename Open> bool pipeOpenedBy(const QString& kind, const QString& path, Open open)
{
    std::optional<PipeOpenWatch> pipe;
    if (kind == "named pipe")
        pipe.emplace(path);
    open();
    return pipe && pipe->stop();
}

} // namespace kolix::test
