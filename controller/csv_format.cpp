/*
 * Builds the text of a recording's CSV files: part file names, a header with save time, notes and
 * channel titles, and one row per record. Header texts pass through singleLine, and notes also
 * through a surrogate filter and a length cut, so no field can break a line or the UTF-8 encoding.
 * CsvRowFormatter keeps the ISO text of the current second from newSecond; each row adds its
 * milliseconds from a table built at compile time and its numbers through m_numbers. writeFastRow
 * writes straight into a caller's buffer and returns null when it cannot, formatRow appends to a
 * reused QByteArray, and writeRow streams that row.
 */
#include "controller/csv_format.h"

#include "protocol/configuration_block.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace kolix::measurement {

QString saveTimeText(const QDateTime& start)
{
    return start.toString(QLatin1String(kSaveTimeFormat));
}

// Example: folder "/d", save time text "T" and part 2 give "/d/T_Save_part_2.csv".
QString recordingPartPath(const QString& dataFolder, const QString& saveTimeText, int part)
{
    return dataFolder + QLatin1Char('/') + saveTimeText + QLatin1String("_Save_part_") +
           QString::number(part) + QLatin1String(".csv");
}

QString singleLine(QString text)
{
    // Control characters (newline, carriage return, tab among them) and line or paragraph
    // separators become spaces, so the text stays on one CSV line and keeps its length.
    for (QChar& c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return text;
}

namespace {

// Half a surrogate pair has no UTF-8 form: the file would hold a replacement sign instead.
QString withoutLoneSurrogates(QString text)
{
    qsizetype kept = 0;
    // kept trails i: a high surrogate followed by a low one is copied as a pair, any other
    // surrogate is dropped, and the string shrinks in place.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            text[kept++] = c;
            text[kept++] = text.at(++i);
        } else if (!c.isSurrogate()) {
            text[kept++] = c;
        }
    }
    text.truncate(kept);
    return text;
}

} // namespace

QString headerNotes(const QString& notes)
{
    qsizetype length = std::min<qsizetype>(notes.size(), kMaxNotesLength);
    // Never half a surrogate pair at the cut.
    if (length < notes.size() && length > 0 && notes.at(length - 1).isHighSurrogate() &&
        notes.at(length).isLowSurrogate())
        --length;
    // Cutting first keeps the filter's work bounded by kMaxNotesLength whatever the notes' size.
    return singleLine(withoutLoneSurrogates(notes.first(length)));
}

QString headerField(const QString& text, int maxLength)
{
    // Cut first: a text of any size is never copied whole.
    return protocol::channelText(
        singleLine(text.left(maxLength)).replace(QLatin1Char(';'), QLatin1Char(' ')), maxLength);
}

void writeCsvHeader(QTextStream& out, const QString& saveTimeText, const QString& notes,
                    const ChannelTitles& titles)
{
    static const char* const kContext = "MainWindow";
    // The byte order mark lets spreadsheet programs read the file as UTF-8.
    out.setGenerateByteOrderMark(true);
    out << QCoreApplication::translate(kContext, QT_TRANSLATE_NOOP("MainWindow", "Save time: "))
        << singleLine(saveTimeText) << '\n';
    out << QCoreApplication::translate(kContext, QT_TRANSLATE_NOOP("MainWindow", "Notes: "))
        << headerNotes(notes) << '\n';
    out << '\n';
    out << QCoreApplication::translate(kContext, QT_TRANSLATE_NOOP("MainWindow", "Time")) << ';'
        << QCoreApplication::translate(kContext, QT_TRANSLATE_NOOP("MainWindow", "Sample"));
    for (int ch = 0; ch < 4; ++ch)
        out << ';' << headerField(titles.names[ch], protocol::kChannelNameLength) << " ["
            << headerField(titles.units[ch], protocol::kChannelUnitLength) << ']';
    out << '\n';
    out << '\n';
}

namespace {
constexpr int kRecordingClockDecimals = 3;

// ".000" to ".999", so that a row's milliseconds are one copy.
constexpr auto kMillisecondTexts = [] {
    struct Texts
    {
        char text[1000][4];
    } texts{};
    for (int ms = 0; ms < 1000; ++ms) {
        texts.text[ms][0] = '.';
        texts.text[ms][1] = char('0' + ms / 100);
        texts.text[ms][2] = char('0' + ms / 10 % 10);
        texts.text[ms][3] = char('0' + ms % 10);
    }
    return texts;
}();

// Five fields: the save time, always present with three decimals, then the four channels, each
// present only where saved says so.
std::array<NumberField, CsvRowFormatter::kNumberFields>
rowNumbers(double saveTime, const std::array<float, 4>& values, const std::array<bool, 4>& saved,
           int decimals)
{
    return {{
        {saveTime, kRecordingClockDecimals, true},
        {double(values[0]), decimals, saved[0]},
        {double(values[1]), decimals, saved[1]},
        {double(values[2]), decimals, saved[2]},
        {double(values[3]), decimals, saved[3]},
    }};
}

} // namespace

CsvRowFormatter::CsvRowFormatter(const QLocale& locale) : m_numbers(locale)
{
    m_row.reserve(kFastRowRoom);
}

int CsvRowFormatter::newSecond(qint64 timeMs)
{
    // Rounds toward minus infinity: -1 ms gives second -1 and start -1000, so the returned
    // milliseconds are 999; 1500 ms gives start 1000 and 500.
    const qint64 second = timeMs >= 0 ? timeMs / 1000 : -((-timeMs + 999) / 1000);
    m_secondKnown = true;
    m_secondStartMs = second * 1000;
    m_secondText = QDateTime::fromMSecsSinceEpoch(m_secondStartMs).toString(Qt::ISODate).toUtf8();
    // Only a second text that fits the fixed block can take the fast path.
    m_secondInBlock = m_secondText.size() <= kSecondRoom;
    if (m_secondInBlock)
        std::memcpy(m_secondBlock, m_secondText.constData(), size_t(m_secondText.size()));
    return int(timeMs - m_secondStartMs);
}

char* CsvRowFormatter::writeFastRow(char* out, qint64 timeMs, double saveTime,
                                    const std::array<float, 4>& values,
                                    const std::array<bool, 4>& saved, int decimals)
{
    const int milli = takeSecond(timeMs);
    if (!m_secondInBlock)
        return nullptr;
    // The whole block is copied, but p advances only by the text's length, so the milliseconds
    // overwrite the rest; out needs at least kSecondRoom bytes.
    std::memcpy(out, m_secondBlock, kSecondRoom);
    char* p = out + m_secondText.size();
    std::memcpy(p, kMillisecondTexts.text[milli], kMillisecondBytes);
    p += kMillisecondBytes;
    p = m_numbers.writeFields(p, rowNumbers(saveTime, values, saved, decimals));
    // A null from writeFields makes the whole row null, so the caller can fall back to formatRow.
    if (p)
        *p++ = '\n';
    return p;
}

const QByteArray& CsvRowFormatter::formatRow(qint64 timeMs, double saveTime,
                                             const std::array<float, 4>& values,
                                             const std::array<bool, 4>& saved, int decimals)
{
    // Field by field, each number on whichever path its text takes. Emptied, not assigned: the
    // row keeps its room.
    const int milli = takeSecond(timeMs);
    m_row.resize(0);
    m_row += m_secondText;
    m_row.append(kMillisecondTexts.text[milli], kMillisecondBytes);
    // Every field is preceded by a semicolon even when absent, so an unsaved channel leaves an
    // empty column and the columns stay aligned.
    for (const NumberField& field : rowNumbers(saveTime, values, saved, decimals)) {
        m_row += ';';
        if (field.present)
            m_numbers.append(m_row, field.value, field.decimals);
    }
    m_row += '\n';
    return m_row;
}

void CsvRowFormatter::writeRow(QTextStream& out, qint64 timeMs, double saveTime,
                               const std::array<float, 4>& values, const std::array<bool, 4>& saved,
                               int decimals)
{
    // The row buffer is reused, so its contents hold only until the next row is formatted.
    out << formatRow(timeMs, saveTime, values, saved, decimals);
}

} // namespace kolix::measurement
