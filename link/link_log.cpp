#include "link/link_log.h"

#include "platform/documents.h"
#include "platform/log_rotation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>

namespace kolix::link {
namespace {

// Kinds told apart at most; lines of further kinds share one, so that the table stays small
// whatever the lines say.
constexpr qsizetype kMaxKinds = 256;
const QString kOtherKind = QStringLiteral("(other kinds)");

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Lines that come with the data and repeat as often as it does on a bad line: resyncs, junk
// and rejected records, CRC and sequence faults, empty reads. Only these are limited; every
// other line diagnoses the link (recovery, init, open, close, failures, commands) and is kept.
constexpr QLatin1StringView kRepeatingWithData[] = {
    QLatin1StringView("SR RESYNC"),
    QLatin1StringView("SR VALIDATE_FAIL"),
    QLatin1StringView("SR CRC_FAIL"),
    QLatin1StringView("SR SEQ_GAP"),
    QLatin1StringView("SR SEQ_REBASE"),
    QLatin1StringView("WARNING: Buffer overflow"),
    QLatin1StringView("SerialReader::onReadyRead - No data received"),
};

bool repeatsWithData(const QString& text)
{
    return std::ranges::any_of(kRepeatingWithData,
                               [&](QLatin1StringView start) { return text.startsWith(start); });
}

// The first two words of a line with their digits dropped: "SR RESYNC" for every resync
// line, "SR RESYNC_AGGRESSIVE" for every skip.
QString kindOf(const QString& text)
{
    QString kind;
    int spaces = 0;
    for (const QChar c : text) {
        if (c == u' ' && ++spaces == 2)
            break;
        if (c < u'0' || c > u'9')
            kind += c;
    }
    return kind;
}

} // namespace

QString linkLogPath(const char* fileName)
{
    return kolix::platform::documentsFolder() + QLatin1String(fileName);
}

LinkLogFile::LinkLogFile(QString path, LinkLogLimits limits, LogClock clock)
    : m_path(std::move(path)), m_limits(limits), m_clock(clock ? std::move(clock) : steadyMs)
{
}

LinkLogFile::~LinkLogFile()
{
    writeLeftOutCounts();
}

void LinkLogFile::writeLeftOutCounts()
{
    const QMutexLocker locker(&m_mutex);
    for (auto it = m_kinds.begin(); it != m_kinds.end(); ++it) {
        if (it->leftOut > 0)
            writeSummary(it.key(), *it);
    }
}

namespace {

struct SharedFiles
{
    QMutex mutex;
    std::map<QString, std::unique_ptr<LinkLogFile>> files;
};

SharedFiles& sharedFiles()
{
    static SharedFiles shared;
    return shared;
}

// Run while the application object is still there: at static destruction the time of a line
// can no longer be formatted.
void writeLeftOutCountsOfSharedFiles()
{
    SharedFiles& shared = sharedFiles();
    const QMutexLocker locker(&shared.mutex);
    for (auto& [path, file] : shared.files)
        file->writeLeftOutCounts();
}

} // namespace

LinkLogFile& LinkLogFile::forPath(const QString& path, const LinkLogLimits& limits)
{
    SharedFiles& shared = sharedFiles();
    const QMutexLocker locker(&shared.mutex);
    if (shared.files.empty())
        qAddPostRoutine(writeLeftOutCountsOfSharedFiles);
    std::unique_ptr<LinkLogFile>& file = shared.files[path];
    if (!file)
        file = std::make_unique<LinkLogFile>(path, limits);
    return *file;
}

void LinkLogFile::append(const QString& text)
{
    const QMutexLocker locker(&m_mutex);
    const qint64 now = m_clock();
    if (now >= m_nextSummaryMs)
        writeSummariesOfPassedWindows(now);
    if (!repeatsWithData(text) || admit(kindOf(text), now))
        writeLine(text);
}

bool LinkLogFile::admit(const QString& name, qint64 nowMs)
{
    auto it = m_kinds.find(name);
    if (it == m_kinds.end()) {
        const QString& key = m_kinds.size() < kMaxKinds ? name : kOtherKind;
        it = m_kinds.find(key);
        if (it == m_kinds.end())
            it = m_kinds.insert(key, Kind{nowMs});
    }
    Kind& kind = *it;
    if (nowMs - kind.windowStartMs >= m_limits.windowMs) {
        if (kind.leftOut > 0)
            writeSummary(it.key(), kind);
        kind = Kind{nowMs};
    }
    if (kind.written < m_limits.linesPerKind) {
        ++kind.written;
        return true;
    }
    if (kind.leftOut++ == 0)
        m_nextSummaryMs = std::min(m_nextSummaryMs, kind.windowStartMs + m_limits.windowMs);
    return false;
}

// A burst that ended is told when the next line of any kind comes, not only of its own.
void LinkLogFile::writeSummariesOfPassedWindows(qint64 nowMs)
{
    m_nextSummaryMs = std::numeric_limits<qint64>::max();
    for (auto it = m_kinds.begin(); it != m_kinds.end(); ++it) {
        if (it->leftOut == 0)
            continue;
        const qint64 windowEnd = it->windowStartMs + m_limits.windowMs;
        if (nowMs >= windowEnd) {
            writeSummary(it.key(), *it);
            *it = Kind{nowMs};
        } else {
            m_nextSummaryMs = std::min(m_nextSummaryMs, windowEnd);
        }
    }
}

void LinkLogFile::writeSummary(const QString& kind, Kind& state)
{
    writeLine(QStringLiteral("%1 (%2 more such lines left out within %3 s)")
                  .arg(kind)
                  .arg(state.leftOut)
                  .arg(m_limits.windowMs / 1000));
    state.leftOut = 0;
}

void LinkLogFile::writeLine(const QString& text)
{
    // A log removed while the program runs (to make room) is begun again.
    if (m_file.isOpen() && !QFileInfo::exists(m_path))
        m_file.close();
    if (!m_file.isOpen() && !openFile())
        return;
    const QByteArray line =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
         QStringLiteral(" - ") + text + QLatin1Char('\n'))
            .toUtf8();
    if (m_size > 0 && m_size + line.size() > m_limits.maxFileBytes) {
        m_file.close();
        kolix::platform::keepAsPreviousLog(m_path);
        if (!openFile())
            return;
    }
    const qint64 written = m_file.write(line);
    if (written > 0)
        m_size += written;
}

// Kept open and unbuffered: every line reaches the system as it is written, without the
// open and close per line that a noisy line made a thousand times a second.
bool LinkLogFile::openFile()
{
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    m_size = m_file.size();
    return true;
}

void appendLogLine(const QString& path, const QString& text)
{
    LinkLogFile::forPath(path).append(text);
}

void appendCommandLogLine(const QString& path, const QString& text)
{
    LinkLogLimits limits;
    limits.linesPerKind = std::numeric_limits<int>::max();
    LinkLogFile::forPath(path, limits).append(text);
}

} // namespace kolix::link
