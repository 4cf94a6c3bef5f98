#include "csv_recording_reader.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>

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
    qsizetype pos = 0;
    const std::optional<double> key = timeKeys.secondsSinceEpoch(nextField(line, pos));
    if (!key) {
        ++into.skippedRows;
        return;
    }
    nextField(line, pos); // elapsed seconds: not plotted
    for (int ch = 0; ch < kRecordedChannels; ++ch) {
        const QByteArrayView field = nextField(line, pos);
        if (selected[size_t(ch)])
            into.channels[size_t(ch)].append(QCPGraphData(*key, numbers.parse(field)));
    }
    ++into.rows;
}

void CsvRecordingReader::addLine(QByteArrayView line, CsvRecording& into)
{
    ++linesRead;
    if (headerLinesLeft > 0) {
        --headerLinesLeft;
        return;
    }
    addRow(line, into);
}

void CsvRecordingReader::refuseLongLine(CsvRecording& into) const
{
    into.refusal = CsvRecording::Refusal::LineTooLong;
    into.refusedLine = linesRead + 1;
}

CsvRecording CsvRecordingReader::read(QIODevice& device)
{
    CsvRecording result;
    headerLinesLeft = kHeaderLines;
    linesRead = 0;
    timeKeys = LocalTimeKeyDecoder();
    if (!device.isSequential() && device.size() > kMaxFileBytes) {
        result.refusal = CsvRecording::Refusal::FileTooLarge;
        return result;
    }
    QByteArray pending;
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = device.read(chunk.data(), kReadChunk);
        if (got <= 0)
            break;
        // A device that keeps giving (a growing file, a pipe) is held to the same bound.
        total += got;
        if (total > kMaxFileBytes) {
            result.refusal = CsvRecording::Refusal::FileTooLarge;
            break;
        }
        QByteArrayView data(chunk.constData(), got);
        if (!pending.isEmpty()) {
            // Complete the line that straddles two chunks.
            const qsizetype nl = data.indexOf('\n');
            if (nl < 0) {
                if (pending.size() + data.size() > kMaxLineBytes) {
                    refuseLongLine(result);
                    break;
                }
                pending.append(data);
                continue;
            }
            if (pending.size() + nl > kMaxLineBytes) {
                refuseLongLine(result);
                break;
            }
            pending.append(data.first(nl));
            addLine(pending, result);
            pending.clear();
            data = data.sliced(nl + 1);
        }
        while (!data.isEmpty()) {
            const char* hit =
                static_cast<const char*>(std::memchr(data.data(), '\n', size_t(data.size())));
            if (!hit)
                break;
            const qsizetype nl = hit - data.data();
            if (nl > kMaxLineBytes)
                break;
            addLine(data.first(nl), result);
            data = data.sliced(nl + 1);
        }
        if (data.size() > kMaxLineBytes) {
            refuseLongLine(result);
            break;
        }
        pending.append(data);
    }
    // A last line without its line end (the recorder stopped mid-row) still counts.
    if (result.refusal == CsvRecording::Refusal::None && !pending.isEmpty())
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
