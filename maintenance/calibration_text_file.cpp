/*
 * Writes a calibration block as an editable text file and parses such a file back into values.
 * formatCalibrationTextFile emits a comment header, then one tab-separated row for each 4-byte
 * value, using calibrationValueAt and calibrationLabel. parseCalibrationText skips blank lines and
 * '#' lines, accepts any white space between fields, and requires every index from 0 to
 * kCalibrationValueCount - 1 exactly once. Values are printed with 9 significant digits, which is
 * enough for any float to be read back to the same value.
 */
#include "maintenance/calibration_text_file.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace kolix::maintenance {

using namespace kolix::protocol;

QString calibrationBackupFileName(const QDateTime& localTime)
{
    return QStringLiteral("KOLIX-9RX_kalibrasyon_") +
           localTime.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QStringLiteral(".txt");
}

QByteArray formatCalibrationTextFile(QByteArrayView block, const QDateTime& localTime,
                                     const QString& ftdiSerialNumber, quint32 deviceId)
{
    const qsizetype size = block.size();
    // Bytes beyond a multiple of 4 get no row, though the header still reports the full byte
    // count. For example, 2116 bytes give 529 rows.
    const qsizetype rows = size / 4;
    QString text;
    // Only a capacity estimate; a longer text still grows as needed.
    text.reserve(1200 + rows * 40);
    text += QStringLiteral("# KOLIX-9RX Kalibrasyon Yedegi\n");
    text += QStringLiteral("# Tarih         : ") +
            localTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + '\n';
    text += QStringLiteral("# Cihaz (FTDI S/N): ") +
            (ftdiSerialNumber.isEmpty() ? QStringLiteral("bilinmiyor") : ftdiSerialNumber) + '\n';
    text += QStringLiteral("# Cihaz ic ID    : ") + QString::number(deviceId) +
            (deviceId != 0 ? QStringLiteral("  (config'ten)")
                           : QStringLiteral("  (config'ten; 0 = henuz okunmadi)")) +
            '\n';
    text += QStringLiteral("# Toplam         : %1 bayt (%2 float)\n").arg(size).arg(size / 4);
    text += QStringLiteral("#\n");
    text += QStringLiteral("# Bu dosya elle duzenlenip cihaza geri yuklenebilir (YUKLE butonu, "
                           "firmware >= 4.02).\n");
    text += QStringLiteral("# Kurallar: '#' satirlarina dokunabilirsiniz; veri satirlarinda "
                           "yalnizca DEGER\n");
    text += QStringLiteral("# kolonunu degistirin, index sirasini/sayisini bozmayin (529 satir "
                           "olmali).\n");
    text += QStringLiteral("#\n");
    text += QStringLiteral("# Bolgeler: [0..251] ADC Offset (9 aralik x 7 hiz x 4 kanal)\n");
    text += QStringLiteral("#           [252..503] ADC Gain  [504..511] Akim Kaynagi  [512..527] "
                           "DAC  [528] CalState\n");
    text += QStringLiteral("#\n");
    text += QStringLiteral("# Index\tEtiket\tDeger\n");
    for (qsizetype i = 0; i < rows; ++i) {
        const double value = calibrationValueAt(block, static_cast<int>(i));
        text += QString::number(i) + '\t' + calibrationLabel(static_cast<int>(i)) + '\t' +
                QString::number(value, 'g', 9) + '\n';
    }
    return text.toUtf8();
}

namespace {

// Doubles below this magnitude round to a finite float (FLT_MAX plus half a unit in the last
// place).
constexpr double kFloatRoundingLimit = 0x1.ffffffp+127;

QString quoted(const QString& trimmed)
{
    // Keeps an echoed line in an error message to at most 60 characters.
    return trimmed.size() > kQuotedLineLimit ? trimmed.left(kQuotedLineLimit) : trimmed;
}

} // namespace

CalibrationParseResult parseCalibrationText(QByteArrayView text)
{
    // Static, so the pattern is compiled once and shared by every call.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    CalibrationParseResult result;
    std::array<bool, kCalibrationValueCount> seen{};

    qsizetype start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        // The last line may lack a trailing newline.
        if (end < 0) {
            end = text.size();
        }
        ++lineNumber;
        // Trimming removes a trailing '\r' and leading spaces, so CRLF files and indented rows
        // parse too.
        const QString line = QString::fromUtf8(text.sliced(start, end - start)).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }

        const QStringList parts = line.split(whiteSpace, Qt::SkipEmptyParts);
        bool indexOk = false;
        bool valueOk = false;
        // Only the first and last fields are used, so the label may contain spaces or be absent.
        // Both "12 0.5" and "12\tlabel\t0.5" give index 12 and value 0.5, while a line with a
        // single field is a BadLine.
        const int index = parts.size() >= 2 ? parts.first().toInt(&indexOk, 10) : -1;
        const double value = parts.size() >= 2 ? parts.last().toDouble(&valueOk) : 0.0;
        // A finite double beyond float range would reach the device as infinity.
        const bool fitsFloat =
            valueOk && std::isfinite(value) && std::fabs(value) < kFloatRoundingLimit;
        // Parsing stops at the first bad line, so later lines are not checked.
        if (!indexOk || index < 0 || index >= kCalibrationValueCount || !fitsFloat) {
            result.error = CalibrationParseResult::Error::BadLine;
            result.line = lineNumber;
            result.quotedLine = quoted(line);
            return result;
        }
        // The first occurrence has already been stored, and the second one is reported by its own
        // line number.
        if (seen[static_cast<size_t>(index)]) {
            result.error = CalibrationParseResult::Error::DuplicateIndex;
            result.index = index;
            result.line = lineNumber;
            return result;
        }
        seen[static_cast<size_t>(index)] = true;
        // fitsFloat guarantees that this narrowing gives a finite float.
        result.values[static_cast<size_t>(index)] = static_cast<float>(value);
    }

    int missing = 0;
    // Counts the indices never seen. For example, a file with one row deleted gives missing = 1.
    for (const bool present : seen) {
        missing += present ? 0 : 1;
    }
    if (missing > 0) {
        result.error = CalibrationParseResult::Error::MissingValues;
        result.missing = missing;
    }
    return result;
}

} // namespace kolix::maintenance
