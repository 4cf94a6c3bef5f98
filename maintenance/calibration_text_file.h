#pragma once

#include "protocol/calibration_block.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

// The calibration text file: a commented header and one "index<TAB>label<TAB>value" row per
// value. The user may edit the values by hand and upload the file again, so the reader is
// lenient about white space and comments but strict about indices and numbers.
namespace kolix::maintenance {

inline constexpr int kQuotedLineLimit = 60;
// A written file is about 13 KB; room for comments added by hand, but not for reading a
// huge file into memory.
inline constexpr qint64 kMaxCalibrationFileBytes = 1024 * 1024;

// "KOLIX-9RX_kalibrasyon_yyyy-MM-dd_HHmmss.txt" for the given local time.
QString calibrationBackupFileName(const QDateTime& localTime);

// The whole file in UTF-8: 14 header lines, then block.size() / 4 data rows.
QByteArray formatCalibrationTextFile(QByteArrayView block, const QDateTime& localTime,
                                     const QString& ftdiSerialNumber, quint32 deviceId);

struct CalibrationParseResult
{
    enum class Error
    {
        None,
        BadLine,        // line, quotedLine
        DuplicateIndex, // index, line
        MissingValues   // missing
    };
    Error error = Error::None;
    int line = 0; // 1-based, comment and empty lines counted
    QString quotedLine;
    int index = -1;
    int missing = 0;
    protocol::CalibrationValues values{};

    bool ok() const { return error == Error::None; }
};

CalibrationParseResult parseCalibrationText(QByteArrayView text);

} // namespace kolix::maintenance
