// Fuzz entry point for the recording reader with its time and number parsing: whatever bytes a
// file holds, every channel gets one point per row, the points come out ordered, each value is
// a finite number or a counted gap, a refused file yields nothing, and the reader never reads
// outside what it was given.
#include "plot/csv_recording_reader.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>

using namespace kolix::plot;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A zone with summer time, so the repeated and the skipped hour are reachable.
void useZoneWithSummerTime()
{
    static const bool done = [] {
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    useZoneWithSummerTime();
    if (size < 1)
        return 0;
    // Byte 0: the locale and the channels chosen.
    const uint8_t choice = data[0];
    static const QLocale locales[] = {QLocale::c(), QLocale(QStringLiteral("tr_TR")),
                                      QLocale(QStringLiteral("de_CH"))};
    const QLocale& locale = locales[(choice >> 4) % 3];
    const ChannelSelection selected{bool(choice & 1), bool(choice & 2), bool(choice & 4),
                                    bool(choice & 8)};
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    CsvRecordingReader reader(locale, selected);
    const CsvRecording recording = reader.read(buffer);
    check(recording.rows >= 0 && recording.skippedRows >= 0);
    check(recording.rows + recording.skippedRows <= bytes.count('\n') + 1);
    check(recording.longRows <= recording.skippedRows);
    if (recording.tooLarge)
        check(bytes.size() > CsvRecordingReader::kMaxFileBytes && recording.rows == 0);
    qsizetype gaps = 0;
    for (size_t ch = 0; ch < recording.channels.size(); ++ch) {
        const auto& points = recording.channels[ch];
        check(points.size() == (selected[ch] ? recording.rows : 0));
        check(std::is_sorted(points.cbegin(), points.cend(),
                             [](const auto& a, const auto& b) { return a.key < b.key; }));
        // A value is a finite number or a gap, and every gap is counted.
        for (const auto& p : points) {
            check(std::isnan(p.value) || std::isfinite(p.value));
            gaps += std::isnan(p.value) ? 1 : 0;
        }
    }
    check(gaps == recording.unreadableValues);

    // The same bytes as single rows, straight into the time and number parsing.
    CsvRecording rows;
    CsvRecordingReader rowReader(locale, {true, true, true, true});
    for (const QByteArray& line : bytes.split('\n'))
        rowReader.addRow(line, rows);
    for (const auto& points : rows.channels)
        check(points.size() == rows.rows);
    return 0;
}
