#include "controller/csv_recording_file.h"

#include <QDir>
#include <QFileInfo>

namespace kolix::measurement {

namespace {
// Far more recordings than anyone starts within one second.
constexpr int kMaxNameSuffix = 1000;
} // namespace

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
            .entryList({prefix + QLatin1String("*.csv")},
                       QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    return !taken.isEmpty();
}

bool CsvRecordingFile::start(const QString& dataFolder, const QDateTime& startTime,
                             const QString& notes, const ChannelTitles& titles)
{
    stop();
    m_error.clear();
    m_folder = dataFolder;
    m_notes = notes;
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
    fail(recordingPartPath(dataFolder, base, 0), QStringLiteral("no free file name"));
    return false;
}

CsvRecordingFile::Open CsvRecordingFile::openPart(const QString& path, const ChannelTitles& titles)
{
    m_file.setFileName(path);
    // NewOnly: an existing file is never emptied.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        fail(path, m_file.errorString());
        return QFileInfo(path).exists() || QFileInfo(path).isSymLink() ? Open::NameTaken
                                                                       : Open::Failed;
    }
    m_error.clear();
    m_stream.setDevice(&m_file);
    m_stream.setEncoding(QStringConverter::Utf8);
    m_stream.resetStatus();
    writeCsvHeader(m_stream, m_saveTime, m_notes, titles);
    // The header reaches the disk at once, so even an empty recording is a readable file.
    return flush() ? Open::Opened : Open::Failed;
}

bool CsvRecordingFile::flush()
{
    if (!m_file.isOpen())
        return false;
    m_stream.flush();
    if (m_stream.status() != QTextStream::Ok || !m_file.flush()) {
        const QString reason = m_file.error() != QFileDevice::NoError
                                   ? m_file.errorString()
                                   : QStringLiteral("write failed");
        const QString path = m_file.fileName();
        m_stream.setDevice(nullptr);
        m_file.close();
        fail(path, reason);
        return false;
    }
    return true;
}

bool CsvRecordingFile::tick(const ChannelTitles& titles)
{
    if (!flush())
        return false;
    if (QFileInfo(m_file.fileName()).size() <= m_limit)
        return true;
    m_stream.setDevice(nullptr);
    m_file.close();
    ++m_part;
    return openPart(recordingPartPath(m_folder, m_saveTime, m_part), titles) == Open::Opened;
}

bool CsvRecordingFile::stop()
{
    if (!m_file.isOpen())
        return true;
    const bool ok = flush();
    m_stream.setDevice(nullptr);
    m_file.close();
    m_part = 0;
    return ok;
}

void CsvRecordingFile::fail(const QString& path, const QString& reason)
{
    m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace kolix::measurement
