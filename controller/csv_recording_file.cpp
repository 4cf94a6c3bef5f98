#include "controller/csv_recording_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstring>
#include <limits>

namespace kolix::measurement {

namespace {
// Far more recordings than anyone starts within one second.
constexpr int kMaxNameSuffix = 1000;
constexpr qsizetype kBufferBytes = CsvRecordingFile::kPushBytes + CsvRowFormatter::kFastRowRoom;

QLocale systemLocaleWithoutGroups()
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}
} // namespace

CsvRecordingFile::CsvRecordingFile() : CsvRecordingFile(systemLocaleWithoutGroups()) {}

CsvRecordingFile::CsvRecordingFile(const QLocale& rowLocale) : m_rows(rowLocale) {}

CsvRecordingFile::~CsvRecordingFile()
{
    stop();
}

bool CsvRecordingFile::recordingNameTaken(const QString& dataFolder, const QString& saveTime)
{
    const QString prefix = saveTime + QLatin1String("_Save_part_");
    const QStringList taken =
        QDir(dataFolder)
            .entryList({prefix + QLatin1String("*.csv")}, QDir::Files | QDir::Dirs | QDir::System |
                                                              QDir::Hidden | QDir::NoDotAndDotDot);
    return !taken.isEmpty();
}

bool CsvRecordingFile::start(const QString& dataFolder, const QDateTime& startTime,
                             const QString& notes, const ChannelTitles& titles)
{
    if (takeUntoldFailure())
        return false;
    stop();
    m_error.clear();
    m_diskFull = false;
    m_folder = dataFolder;
    // Kept as the header writes them: notes of any size would be held, and written, whole.
    m_notes = headerNotes(notes);
    m_part = 0;
    const QString base = measurement::saveTimeText(startTime);
    for (int n = 1; n <= kMaxNameSuffix; ++n) {
        m_saveTime = n == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (recordingNameTaken(dataFolder, m_saveTime))
            continue;
        const Open result = openPart(recordingPartPath(dataFolder, m_saveTime, 0), titles);
        if (result != Open::NameTaken)
            return result == Open::Opened;
        // Lost a race for the name: try the next one.
    }
    m_path = recordingPartPath(dataFolder, base, 0);
    fail(QStringLiteral("no free file name"));
    return false;
}

CsvRecordingFile::Open CsvRecordingFile::openPart(const QString& path, const ChannelTitles& titles)
{
    m_path = path;
    auto file = std::make_unique<QFile>(path);
    // NewOnly: an existing file is never emptied. Unbuffered: the recording's own buffer is
    // the only one, and its flush is a write to the file.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        fail(file->errorString());
        const QFileInfo info(path);
        return info.exists() || info.isSymLink() ? Open::NameTaken : Open::Failed;
    }
    m_error.clear();
    m_diskFull = false;
    m_file = std::move(file);
    m_buffered = 0;
    if (m_buffer.size() < size_t(kBufferBytes))
        m_buffer.resize(size_t(kBufferBytes));
    QByteArray header;
    {
        QTextStream stream(&header, QIODevice::WriteOnly);
        stream.setEncoding(QStringConverter::Utf8);
        writeCsvHeader(stream, m_saveTime, m_notes, titles);
    }
    buffer(header);
    // The header reaches the disk at once, so even an empty recording is a readable file; one
    // that does not get there whole is no recording at all.
    m_headerBytes = std::numeric_limits<qint64>::max();
    if (!flush())
        return Open::Failed;
    m_headerBytes = m_file->pos();
    return Open::Opened;
}

void CsvRecordingFile::buffer(QByteArrayView bytes)
{
    if (m_buffer.size() - size_t(m_buffered) < size_t(bytes.size()))
        m_buffer.resize(size_t(m_buffered + bytes.size()));
    std::memcpy(m_buffer.data() + m_buffered, bytes.data(), size_t(bytes.size()));
    m_buffered += bytes.size();
}

void CsvRecordingFile::push()
{
    if (!flush())
        m_failureUntold = true;
}

bool CsvRecordingFile::flush()
{
    if (!m_file)
        return false;
    const qint64 start = m_file->pos();
    qint64 written = 0;
    // A disk that takes a write only in part gives its reason at the next one.
    while (written < m_buffered) {
        const qint64 n = m_file->write(m_buffer.data() + written, m_buffered - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written == m_buffered) {
        m_buffered = 0;
        return true;
    }
    const QString reason = m_file->error() != QFileDevice::NoError ? m_file->errorString()
                                                                   : QStringLiteral("write failed");
    // Qt's error for a write refused for want of space.
    m_diskFull = m_file->error() == QFileDevice::ResourceError;
    // The part ends on its last whole row, never on one cut in two; a part that holds no row
    // (a header alone, or part of one) holds nothing recorded and is not left behind.
    const qint64 whole = start + QByteArrayView(m_buffer.data(), written).lastIndexOf('\n') + 1;
    const bool holdsRows = whole > m_headerBytes;
    if (holdsRows)
        m_file->resize(whole);
    closePart();
    if (!holdsRows)
        QFile::remove(m_path);
    fail(reason);
    return false;
}

void CsvRecordingFile::closePart()
{
    m_file.reset();
    m_buffered = 0;
}

bool CsvRecordingFile::tick(const ChannelTitles& titles)
{
    // A failed push is told now, by the false below.
    m_failureUntold = false;
    if (!flush())
        return false;
    // A part that holds nothing but its header stays open even above the limit: the next
    // part's header would be just as large, and rolling over would only fill the disk.
    // Asked of the open file, not of its path: no lookup of the name every second.
    const qint64 size = m_file->size();
    if (size <= m_limit || size <= m_headerBytes)
        return true;
    closePart();
    ++m_part;
    return openPart(recordingPartPath(m_folder, m_saveTime, m_part), titles) == Open::Opened;
}

bool CsvRecordingFile::stop()
{
    // A failed push has closed the part already.
    bool ok = !takeUntoldFailure();
    if (m_file) {
        ok = flush();
        closePart();
        m_part = 0;
    }
    // The buffer's room goes with the recording.
    m_buffer = std::vector<char>();
    return ok;
}

void CsvRecordingFile::fail(const QString& reason)
{
    m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), reason);
}

} // namespace kolix::measurement
