#pragma once

#include "controller/fixed_number.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTextStream>
#include <QtGlobal>

#include <array>
#include <limits>

namespace kolix::measurement {

inline constexpr char kSaveTimeFormat[] = "dd.MM.yyyy' 'hh.mm.ss";

// "05.12.2026 17.30.00": names the recording in its file name and in header line 1.
QString saveTimeText(const QDateTime& start);

// <dataFolder>/<saveTimeText>_Save_part_<part>.csv
QString recordingPartPath(const QString& dataFolder, const QString& saveTimeText, int part);

// Names and units of the four channels as they stand when a part is opened.
struct ChannelTitles
{
    std::array<QString, 4> names;
    std::array<QString, 4> units;
};

// The most the measurement page takes as notes. Whoever calls, the header holds no more notes
// than that and no longer names and units than the pages take, so it stays far below the part
// limit.
inline constexpr int kMaxNotesLength = 140;

// Readers find the column titles on line 4 and split them at ";", and take a file with a
// control character in its head for no text file: text that goes into the header carries no
// control characters (line breaks included) and titles carry no ";".
QString singleLine(QString text);
// A column title's name or unit, at most `maxLength` characters.
QString headerField(const QString& text, int maxLength);
// Notes as line 2 holds them: one line of at most kMaxNotesLength characters.
QString headerNotes(const QString& notes);

// The five header lines, after a byte-order mark. The fixed words go through the
// translation of the controller's context.
void writeCsvHeader(QTextStream& out, const QString& saveTimeText, const QString& notes,
                    const ChannelTitles& titles);

// Formats data rows: local ISO date-time with milliseconds, recording clock, four values in
// the given (system) locale; channels not saved are empty fields. The date-time text is
// built once per second and reused for the rows within it.
class CsvRowFormatter
{
public:
    explicit CsvRowFormatter(const QLocale& locale);

    // `timeMs` is the timebase in whole milliseconds since the epoch.
    void writeRow(QTextStream& out, qint64 timeMs, double saveTime,
                  const std::array<float, 4>& values, const std::array<bool, 4>& saved,
                  int decimals);

    // The row without writing it, for checks and tools.
    const QString& formatRow(qint64 timeMs, double saveTime, const std::array<float, 4>& values,
                             const std::array<bool, 4>& saved, int decimals);

private:
    void appendDateTime(qint64 msSinceEpoch);

    FixedNumberFormatter m_numbers;
    QString m_row;
    QString m_secondText;
    qint64 m_second = std::numeric_limits<qint64>::min();
};

} // namespace kolix::measurement
