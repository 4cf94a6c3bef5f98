#include "controller/csv_format.h"

#include "protocol/configuration_block.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace kolix::measurement {

QString saveTimeText(const QDateTime& start)
{
    return start.toString(QLatin1String(kSaveTimeFormat));
}

QString recordingPartPath(const QString& dataFolder, const QString& saveTimeText, int part)
{
    return dataFolder + QLatin1Char('/') + saveTimeText + QLatin1String("_Save_part_") +
           QString::number(part) + QLatin1String(".csv");
}

QString singleLine(QString text)
{
    for (QChar& c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return text;
}

QString headerNotes(const QString& notes)
{
    qsizetype length = std::min<qsizetype>(notes.size(), kMaxNotesLength);
    // Never half a surrogate pair at the cut.
    if (length < notes.size() && length > 0 && notes.at(length - 1).isHighSurrogate())
        --length;
    return singleLine(notes.first(length));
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

CsvRowFormatter::CsvRowFormatter(const QLocale& locale) : m_numbers(locale)
{
    m_row.reserve(128);
}

void CsvRowFormatter::appendDateTime(qint64 ms)
{
    const qint64 second = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    if (second != m_second) {
        m_second = second;
        m_secondText = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(Qt::ISODate);
    }
    const int milli = int(ms - second * 1000);
    m_row += m_secondText;
    const char digits[4] = {'.', char('0' + milli / 100), char('0' + milli / 10 % 10),
                            char('0' + milli % 10)};
    m_row += QLatin1String(digits, 4);
}

const QString& CsvRowFormatter::formatRow(qint64 timeMs, double saveTime,
                                          const std::array<float, 4>& values,
                                          const std::array<bool, 4>& saved, int decimals)
{
    m_row.clear();
    appendDateTime(timeMs);
    m_row += QLatin1Char(';');
    m_numbers.append(m_row, saveTime, 3);
    for (int ch = 0; ch < 4; ++ch) {
        m_row += QLatin1Char(';');
        if (saved[ch])
            m_numbers.append(m_row, double(values[ch]), decimals);
    }
    m_row += QLatin1Char('\n');
    return m_row;
}

void CsvRowFormatter::writeRow(QTextStream& out, qint64 timeMs, double saveTime,
                               const std::array<float, 4>& values, const std::array<bool, 4>& saved,
                               int decimals)
{
    out << formatRow(timeMs, saveTime, values, saved, decimals);
}

} // namespace kolix::measurement
