#include "viewmodels/recording_check.h"

#include "plot/csv_recording_reader.h"
#include "plot/recording_open.h"

#include <QByteArray>
#include <QStringDecoder>

namespace kolix::viewmodels {

namespace {

constexpr int kColumnHeaderLine = 4;
constexpr int kColumnsInHeader = 6;
// A recording's header lines are short; a longer "line" is no header, and capping the read
// keeps a large file without line breaks from being read whole.
constexpr qint64 kLongestHeaderLine = kolix::plot::CsvRecordingReader::kMaxLineBytes;

} // namespace

RecordingProblem checkRecordingHead(QIODevice& file)
{
    QByteArray head;
    for (int line = 1; line <= kColumnHeaderLine && !file.atEnd(); ++line) {
        head = file.readLine(kLongestHeaderLine);
        if (line == 1 && kolix::plot::isUtf16(head))
            return RecordingProblem::Utf16;
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(head);
        if (head.contains('\0') || utf8.hasError())
            return RecordingProblem::NotText;
        if (line == 1 && text.trimmed().isEmpty() && file.atEnd())
            return RecordingProblem::Empty;
        if (line == kColumnHeaderLine)
            return text.count(u';') + 1 >= kColumnsInHeader ? RecordingProblem::None
                                                            : RecordingProblem::NoColumnHeader;
    }
    return head.isEmpty() ? RecordingProblem::Empty : RecordingProblem::NoColumnHeader;
}

} // namespace kolix::viewmodels
