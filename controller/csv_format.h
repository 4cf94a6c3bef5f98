#pragma once

#include "controller/fixed_number.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTextStream>
#include <QtGlobal>

#include <array>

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

// Formats data rows as UTF-8: local ISO date-time with milliseconds, recording clock, four
// values in the given (system) locale; channels not saved are empty fields. The date-time text
// is built once per second and reused for the rows within it.
class CsvRowFormatter
{
    static constexpr int kSecondRoom = 32;      // "2026-12-05T17:30:00" and room to spare
    static constexpr int kMillisecondBytes = 4; // ".125"

public:
    // The recording clock and the four channels.
    static constexpr int kNumberFields = 5;
    // The room writeFastRow() needs at `out`.
    static constexpr qsizetype kFastRowRoom =
        kSecondRoom + kMillisecondBytes + kNumberFields * (FixedNumberFormatter::kFastRoom + 1) + 1;

    explicit CsvRowFormatter(const QLocale& locale);

    // Writes the row at `out`, which has kFastRowRoom bytes of room, and returns its end; or
    // nullptr when one of its texts takes Qt's path and may be of any length. `timeMs` is the
    // timebase in whole milliseconds since the epoch.
    char* writeFastRow(char* out, qint64 timeMs, double saveTime,
                       const std::array<float, 4>& values, const std::array<bool, 4>& saved,
                       int decimals);

    // The row built field by field, for any texts: what writeFastRow() leaves.
    const QByteArray& formatRow(qint64 timeMs, double saveTime, const std::array<float, 4>& values,
                                const std::array<bool, 4>& saved, int decimals);
    void writeRow(QTextStream& out, qint64 timeMs, double saveTime,
                  const std::array<float, 4>& values, const std::array<bool, 4>& saved,
                  int decimals);

private:
    // The milliseconds of `timeMs` into its second, whose text is made when the second changes.
    int takeSecond(qint64 timeMs)
    {
        const quint64 intoSecond = quint64(timeMs) - quint64(m_secondStartMs);
        return intoSecond < 1000 && m_secondKnown ? int(intoSecond) : newSecond(timeMs);
    }
    int newSecond(qint64 timeMs);

    FixedNumberFormatter m_numbers;
    QByteArray m_row;
    QByteArray m_secondText;
    // The same text in a block that is copied whole; unused when the text does not fit it.
    char m_secondBlock[kSecondRoom] = {};
    bool m_secondInBlock = false;
    bool m_secondKnown = false;
    qint64 m_secondStartMs = 0;
};

} // namespace kolix::measurement
