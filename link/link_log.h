#pragma once

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <limits>

namespace kolix::link {

// File names of the link's own logs, joined to the Documents folder with "/".
inline constexpr char kSerialPortLogName[] = "/KOLIX-9RX_serial_port.log";
inline constexpr char kSerialReaderLogName[] = "/KOLIX-9RX_SerialReader.log";
inline constexpr char kCommandLogName[] = "/komut.log";

// Full path of one of the link logs in the Documents folder.
QString linkLogPath(const char* fileName);

// How far one link log may grow. A noisy line makes the reader report junk a thousand times a
// second, and the logs are kept across sessions.
struct LinkLogLimits
{
    // Above this the file becomes its previous copy ("name.1.log") and a new file begins.
    qint64 maxFileBytes = 4 * 1024 * 1024;
    // Lines of one kind that repeats with the data (resyncs, rejected records, CRC and sequence
    // faults, empty reads; a kind is the first two words, digits aside) written in full per
    // window; the rest are counted, and the count is written once the window has passed. No
    // other line is ever left out.
    int linesPerKind = 20;
    qint64 windowMs = 60'000;
};

// A monotonic clock in milliseconds; tests pass their own.
using LogClock = std::function<qint64()>;

// One link log file: lines "yyyy-MM-dd hh:mm:ss.zzz - <text>" (local time), written to a file
// kept open and handed to the system at once, so a crash loses none that were written. Lines
// that repeat with the data are limited with a count of what was left out, and the file is
// capped in size with one previous copy. Any thread may append.
class LinkLogFile
{
public:
    explicit LinkLogFile(QString path, LinkLogLimits limits = {}, LogClock clock = {});
    ~LinkLogFile();
    LinkLogFile(const LinkLogFile&) = delete;
    LinkLogFile& operator=(const LinkLogFile&) = delete;

    void append(const QString& text);
    // Writes the counts of lines left out so far, without waiting for their windows to pass.
    void writeLeftOutCounts();

    // The one object of the process for the file at `path`, so that every writer of a file
    // shares its limits and its size; the first call sets the limits.
    static LinkLogFile& forPath(const QString& path, const LinkLogLimits& limits = {});

private:
    struct Kind
    {
        qint64 windowStartMs = 0;
        int written = 0;
        qint64 leftOut = 0;
    };

    bool admit(const QString& kind, qint64 nowMs);
    void writeSummariesOfPassedWindows(qint64 nowMs);
    void writeSummary(const QString& kind, Kind& state);
    void writeLine(const QString& text);
    bool openFile();

    const QString m_path;
    const LinkLogLimits m_limits;
    const LogClock m_clock;
    QMutex m_mutex;
    QFile m_file;
    qint64 m_size = 0;
    QHash<QString, Kind> m_kinds;
    // When the first window with lines left out has passed.
    qint64 m_nextSummaryMs = std::numeric_limits<qint64>::max();
};

// Appends one line to the process's log file at `path`; a file that cannot be opened drops it.
void appendLogLine(const QString& path, const QString& text);

// The same for the command log, one line per write the program made: those are never left out
// whatever they say, only the file's size is capped.
void appendCommandLogLine(const QString& path, const QString& text);

} // namespace kolix::link
