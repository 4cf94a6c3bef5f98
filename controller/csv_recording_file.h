#pragma once

#include "controller/csv_format.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QString>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace kolix::measurement {

// One recording: a series of CSV part files sharing one save time, each with the full
// header. Rows are buffered and reach the disk at every tick, at stop, and whenever the buffer
// passes kPushBytes, so that its memory does not grow with the rate. A failure to create,
// continue or write a part is reported with the system's reason, never swallowed (one of a push
// between two ticks by the next tick, stop or start); a part that the disk took only in part
// ends on its last whole row, and one left without a row (a header alone, or less) is removed.
class CsvRecordingFile
{
public:
    static constexpr qint64 kPartSizeLimit = 51100000;
    // Large enough that a push costs one write call per thousands of rows.
    static constexpr qsizetype kPushBytes = 1 << 20;

    // Rows in the system locale without group separators.
    CsvRecordingFile();
    explicit CsvRecordingFile(const QLocale& rowLocale);
    ~CsvRecordingFile();
    CsvRecordingFile(const CsvRecordingFile&) = delete;
    CsvRecordingFile& operator=(const CsvRecordingFile&) = delete;

    // Opens part 0 in `dataFolder`. An earlier recording is never overwritten: when its name
    // is taken the save time text gets a " (2)", " (3)" ... suffix, in the file name and in
    // the header alike. False with errorString() set when the part cannot be created, or when
    // the recording before failed between two ticks and nobody was told yet.
    bool start(const QString& dataFolder, const QDateTime& startTime, const QString& notes,
               const ChannelTitles& titles);

    void writeRow(qint64 timeMs, double saveTime, const std::array<float, 4>& values,
                  const std::array<bool, 4>& saved, int decimals)
    {
        if (!m_file)
            return;
        // While a part is open the buffer holds less than kPushBytes and has room for a row
        // beyond them, so a row goes straight in.
        if (char* end = m_rows.writeFastRow(m_buffer.data() + m_buffered, timeMs, saveTime, values,
                                            saved, decimals))
            m_buffered = end - m_buffer.data();
        else
            buffer(m_rows.formatRow(timeMs, saveTime, values, saved, decimals));
        if (m_buffered >= kPushBytes)
            push();
    }

    // The 1000 ms tick: pushes the buffered rows to the disk, then continues in the next part
    // when this one has passed the size limit. False with errorString() set on a failure.
    bool tick(const ChannelTitles& titles);

    // Pushes the rest to the disk and closes. False when the last rows could not be written, or
    // a push between two ticks failed and was not told yet.
    bool stop();

    bool isOpen() const { return m_file != nullptr; }
    // The part being written, or the one that failed last.
    QString fileName() const { return m_path; }
    int partNumber() const { return m_part; }
    QString saveTimeText() const { return m_saveTime; }
    QString notes() const { return m_notes; }
    // The failing path and the system's reason.
    QString errorString() const { return m_error; }
    // Whether the last failure was a full disk.
    bool diskFull() const { return m_diskFull; }

    // Tests make parts roll over without writing 51 MB.
    void setPartSizeLimit(qint64 bytes) { m_limit = bytes; }

private:
    enum class Open
    {
        Opened,
        NameTaken,
        Failed,
    };
    Open openPart(const QString& path, const ChannelTitles& titles);
    void buffer(QByteArrayView bytes);
    // Between two ticks: a failure closes the part at once and waits to be told.
    void push();
    bool flush();
    bool takeUntoldFailure() { return std::exchange(m_failureUntold, false); }
    void closePart();
    void fail(const QString& reason);
    static bool recordingNameTaken(const QString& dataFolder, const QString& saveTime);

    // Made afresh for every part; the buffer is emptied with it, so nothing buffered for a
    // failed part can reach the next one.
    std::unique_ptr<QFile> m_file;
    // Rows as UTF-8, whole rows only, in the first m_buffered bytes; the buffer holds its room
    // from a part's start to the stop.
    std::vector<char> m_buffer;
    qsizetype m_buffered = 0;
    CsvRowFormatter m_rows;
    QString m_path;
    QString m_folder;
    QString m_saveTime;
    QString m_notes;
    QString m_error;
    int m_part = 0;
    qint64 m_headerBytes = 0;
    bool m_diskFull = false;
    bool m_failureUntold = false;
    qint64 m_limit = kPartSizeLimit;
};

} // namespace kolix::measurement
