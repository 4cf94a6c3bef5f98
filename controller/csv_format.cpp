#include "controller/csv_format.h"

#include <QCoreApplication>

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
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x85 || u == 0x2028 ||
            u == 0x2029)
            c = QLatin1Char(' ');
    }
    return text;
}

QString headerField(QString text)
{
    text = singleLine(std::move(text));
    text.replace(QLatin1Char(';'), QLatin1Char(' '));
    return text;
}

void writeCsvHeader(QTextStream& out, const QString& saveTimeText, const QString& notes,
                    const ChannelTitles& titles)
{
    static const char* const kContext = "MainWindow";
    out.setGenerateByteOrderMark(true);
    out << QCoreApplication::translate(kContext, QT_TRANSLATE_NOOP("MainWindow", "Save time: "))
        << singleLine(saveTimeText) << '\n';
    out << QCoreApplication::translate(kContext, QT_TRANSLATE_NOOP("MainWindow", "Notes: "))
        << singleLine(notes) << '\n';
    out << '\n';
    out << QCoreApplication::translate(kContext, QT_TRANSLATE_NOOP("MainWindow", "Time")) << ';'
        << QCoreApplication::translate(kContext, QT_TRANSLATE_NOOP("MainWindow", "Sample"));
    for (int ch = 0; ch < 4; ++ch)
        out << ';' << headerField(titles.names[ch]) << " [" << headerField(titles.units[ch]) << ']';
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
