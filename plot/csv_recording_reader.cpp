#include "csv_recording_reader.h"

#include "recording_open.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <limits>

namespace kolix::plot {
namespace {

constexpr qint64 kReadChunk = 1 << 20;

QByteArrayView nextField(QByteArrayView line, qsizetype& pos)
{
    if (pos > line.size())
        return {};
    const qsizetype start = pos;
    const char* hit = start < line.size()
                          ? static_cast<const char*>(
                                std::memchr(line.data() + start, ';', size_t(line.size() - start)))
                          : nullptr;
    const qsizetype end = hit ? hit - line.data() : line.size();
    pos = end + 1;
    return line.sliced(start, end - start);
}

} // namespace

CsvRecordingReader::CsvRecordingReader(const QLocale& locale, ChannelSelection sel)
    : numbers(locale), selected(sel)
{
}

void CsvRecordingReader::addRow(QByteArrayView line, CsvRecording& into)
{
    if (!line.isEmpty() && line.back() == '\r')
        line.chop(1);
    // A blank line (one added by hand after the last row, say) is no row, and nothing to tell.
    if (line.trimmed().isEmpty())
        return;
    qsizetype pos = 0;
    const std::optional<double> key = timeKeys.secondsSinceEpoch(nextField(line, pos));
    if (!key) {
        ++into.skippedRows;
        return;
    }
    nextField(line, pos); // elapsed seconds: not plotted
    for (int ch = 0; ch < kRecordedChannels; ++ch) {
        const QByteArrayView field = nextField(line, pos);
        if (!selected[size_t(ch)])
            continue;
        const std::optional<double> value = numbers.parse(field);
        if (!value)
            ++into.unreadableValues;
        // NaN: the graph leaves a gap there.
        into.channels[size_t(ch)].append(
            QCPGraphData(*key, value.value_or(std::numeric_limits<double>::quiet_NaN())));
    }
    ++into.rows;
}

bool CsvRecordingReader::passHeaderLine()
{
    if (headerLinesLeft == 0)
        return false;
    --headerLinesLeft;
    return true;
}

void CsvRecordingReader::addLine(QByteArrayView line, CsvRecording& into)
{
    if (!passHeaderLine())
        addRow(line, into);
}

void CsvRecordingReader::skipLongLine(CsvRecording& into)
{
    if (passHeaderLine())
        return;
    ++into.skippedRows;
    ++into.longRows;
}

CsvRecording CsvRecordingReader::read(QIODevice& device)
{
    // Refused whole: not a part of any recording.
    const auto refused = [](bool CsvRecording::*why) {
        CsvRecording recording;
        recording.*why = true;
        return recording;
    };
    headerLinesLeft = kHeaderLines;
    timeKeys = LocalTimeKeyDecoder();
    if (!device.isSequential() && device.size() > kMaxFileBytes)
        return refused(&CsvRecording::tooLarge);
    CsvRecording result;
    // The start of a line that straddles two chunks; never more than the longest line.
    QByteArray pending;
    // Inside a line longer than that: its bytes are passed over up to its end.
    bool skipping = false;
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = device.read(chunk.data(), kReadChunk);
        if (got <= 0)
            break;
        // A device that keeps giving (a growing file, a pipe) is held to the same bound.
        total += got;
        if (total > kMaxFileBytes)
            return refused(&CsvRecording::tooLarge);
        QByteArrayView data(chunk.constData(), got);
        if (total == got && isUtf16(data))
            return refused(&CsvRecording::utf16);
        while (!data.isEmpty()) {
            const char* hit =
                static_cast<const char*>(std::memchr(data.data(), '\n', size_t(data.size())));
            const QByteArrayView piece = hit ? data.first(hit - data.data()) : data;
            if (!skipping) {
                if (pending.size() + piece.size() > kMaxLineBytes) {
                    skipLongLine(result);
                    pending.clear();
                    skipping = true;
                } else if (!hit) {
                    pending.append(piece);
                } else if (pending.isEmpty()) {
                    addLine(piece, result);
                } else {
                    pending.append(piece);
                    addLine(pending, result);
                    pending.clear();
                }
            }
            if (!hit)
                break;
            skipping = false;
            data = data.sliced(piece.size() + 1);
        }
    }
    // A last line without its line end (the recorder stopped mid-row) still counts.
    if (!skipping && !pending.isEmpty())
        addLine(pending, result);
    for (auto& points : result.channels)
        sortByKey(points);
    return result;
}

// Keys go backwards where the clocks went back; handing the graph sorted points keeps it
// off its slow one-by-one insert path. Stable, so equal keys stay in file order.
void CsvRecordingReader::sortByKey(QVector<QCPGraphData>& points)
{
    const auto byKey = [](const QCPGraphData& a, const QCPGraphData& b) { return a.key < b.key; };
    if (!std::is_sorted(points.cbegin(), points.cend(), byKey))
        std::stable_sort(points.begin(), points.end(), byKey);
}

} // namespace kolix::plot
