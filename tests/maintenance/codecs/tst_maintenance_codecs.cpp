// The calibration block and its upload payload, the calibration text file (writer and
// reader) and the status frame decoder: pure code, checked byte for byte.
#include "maintenance/calibration_text_file.h"
#include "protocol/calibration_block.h"
#include "protocol/status_dump_frame.h"

#include <QTest>
#include <QVariantMap>
#include <QtEndian>
#include <cmath>
#include <limits>

using namespace kolix::maintenance;
using namespace kolix::protocol;

namespace {

// Index 0 holds -0.1, and each later index holds 0.001 more, giving distinct values with long
// binary fractions.
CalibrationValues rampValues()
{
    CalibrationValues values{};
    for (int i = 0; i < kCalibrationValueCount; ++i) {
        values[static_cast<size_t>(i)] = static_cast<float>(i) * 0.001f - 0.1f;
    }
    return values;
}

// Joins with eol and appends one more eol, so the last line also ends with one. Callers pass
// "\r\n" to test CRLF line ends.
QByteArray linesToText(const QStringList& lines, const char* eol = "\n")
{
    return lines.join(QString::fromLatin1(eol)).toUtf8() + eol;
}

// All 529 rows as "index<TAB>label<TAB>value", value = index / 8.
QStringList goodRows()
{
    // i / 8.0 is exact in binary and short in decimal, so index 12 reads as 1.5 and parses back to
    // exactly that float.
    QStringList rows;
    for (int i = 0; i < kCalibrationValueCount; ++i) {
        rows << QStringLiteral("%1\t%2\t%3").arg(i).arg(calibrationLabel(i)).arg(i / 8.0);
    }
    return rows;
}

// A status frame from its fields: AA AA 43, big-endian fields, optional build byte, trailer.
QByteArray statusFrame(quint32 resetCause, quint32 counter, std::optional<quint8> build,
                       quint8 trailer2 = 0x55)
{
    // The fields in order: header and opcode, a 16-bit firmware ID of 404, the 32-bit reset cause,
    // five 32-bit counters from counter to counter + 4, a status byte 4 and a 16-bit 0x0102. That
    // is 32 bytes, 34 with the trailer and 35 with the build byte.
    QByteArray frame = QByteArray::fromHex("AAAA43");
    const auto be16 = [&](quint16 v) {
        char b[2];
        qToBigEndian(v, b);
        frame.append(b, 2);
    };
    const auto be32 = [&](quint32 v) {
        char b[4];
        qToBigEndian(v, b);
        frame.append(b, 4);
    };
    be16(404);
    be32(resetCause);
    be32(counter);     // SPI resync
    be32(counter + 1); // SPI read timeout
    be32(counter + 2); // TX soft timeout
    be32(counter + 3); // swallowed SSI
    be32(counter + 4); // upload refusals
    frame.append(char(4));
    be16(0x0102);
    if (build) {
        frame.append(char(*build));
    }
    // The first trailer byte is fixed at 0x55 and only the second can vary, which is how the
    // "trailer 55 54" row is built.
    frame.append(char(0x55));
    frame.append(char(trailer2));
    return frame;
}

QString rowValue(const QVariantList& rows, int i, const char* key)
{
    // Reads one string field of a decoded row's map; a missing key gives an empty string.
    return rows.at(i).toMap().value(QString::fromLatin1(key)).toString();
}

} // namespace

class TestMaintenanceCodecs : public QObject
{
    Q_OBJECT

private slots:
    void labelsFollowTheRegions_data()
    {
        // The regions hold 252 offsets, 252 gains, 8 current sources, 16 DAC values and one state,
        // 529 in all. The rows check both ends of each region.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::newRow("first offset") << 0 << "ADC_Offset[0]";
        QTest::newRow("last offset") << 251 << "ADC_Offset[251]";
        QTest::newRow("first gain") << 252 << "ADC_Gain[0]";
        QTest::newRow("last gain") << 503 << "ADC_Gain[251]";
        QTest::newRow("first current source") << 504 << "Akim_Kaynagi[0]";
        QTest::newRow("last current source") << 511 << "Akim_Kaynagi[7]";
        QTest::newRow("first DAC") << 512 << "DAC[0]";
        QTest::newRow("last DAC") << 527 << "DAC[15]";
        QTest::newRow("state") << 528 << "CalState";
    }
    void labelsFollowTheRegions()
    {
        QFETCH(int, index);
        QFETCH(QString, label);
        QCOMPARE(calibrationLabel(index), label);
    }

    void checksumIsTheByteSumModulo65536_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("sum");
        // 2116 bytes is 529 floats of 4 bytes each.
        QTest::newRow("2116 zeros") << QByteArray(kCalibrationBlockSize, '\0') << 0;
        QByteArray wraps(kCalibrationBlockSize, '\0');
        wraps.replace(0, 257, QByteArray(257, char(0xFF)));
        wraps[257] = 1; // 257 * 255 + 1 = 65536
        // A byte sum of exactly 65536 must come out as 0, so the sum wraps modulo 65536 rather
        // than saturating or keeping the carry.
        QTest::newRow("sum of exactly 65536") << wraps << 0;
        QByteArray high(kCalibrationBlockSize, char(0x80)); // bytes are unsigned
        // Read as unsigned, 2116 * 128 = 270848, which is 8704 modulo 65536. Read as signed, the
        // sum would be negative.
        QTest::newRow("high bytes unsigned") << high << int((2116 * 128) % 65536);
    }
    void checksumIsTheByteSumModulo65536()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, sum);
        QCOMPARE(int(calibrationChecksum(block)), sum);
    }

    void payloadIsTheLittleEndianBlockThenItsSumLowByteFirst()
    {
        CalibrationValues values{};
        values[0] = 1.0f;    // 00 00 80 3F
        values[528] = -2.0f; // 00 00 00 C0
        // The payload is the 2116-byte block followed by its two-byte sum, all little-endian.
        const QByteArray payload = calibrationUploadPayload(values);
        QCOMPARE(payload.size(), kCalibrationPayloadSize);
        QCOMPARE(payload.first(4), QByteArray::fromHex("0000803F"));
        QCOMPARE(payload.sliced(4 * 528, 4), QByteArray::fromHex("000000C0"));
        // 0x80 + 0x3F + 0xC0 = 0x17F
        QCOMPARE(payload.last(2), QByteArray::fromHex("7F01"));
        // calibrationBlockFromValues gives the same bytes as the payload without its checksum.
        QCOMPARE(calibrationBlockFromValues(values), payload.first(kCalibrationBlockSize));
    }

    void textFileHeaderAndRows()
    {
        // A fixed time, so the header date and the file name can be compared exactly.
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        CalibrationValues values{};
        values[12] = 0.5f;
        values[13] = 1e-7f;
        const QByteArray block = calibrationBlockFromValues(values);

        const QStringList unknown =
            QString::fromUtf8(formatCalibrationTextFile(block, when, {}, 0)).split(u'\n');
        // 14 header lines, 529 rows, then one empty string after the final newline.
        QCOMPARE(unknown.size(), 14 + 529 + 1); // last line ends with a newline
        QCOMPARE(unknown.last(), QString());
        QCOMPARE(unknown[0], "# KOLIX-9RX Kalibrasyon Yedegi");
        QCOMPARE(unknown[1], "# Tarih         : 2026-03-04 05:06:07");
        QCOMPARE(unknown[2], "# Cihaz (FTDI S/N): bilinmiyor");
        QCOMPARE(unknown[3], "# Cihaz ic ID    : 0  (config'ten; 0 = henuz okunmadi)");
        QCOMPARE(unknown[4], "# Toplam         : 2116 bayt (529 float)");
        QCOMPARE(unknown[6], "# Bu dosya elle duzenlenip cihaza geri yuklenebilir (YUKLE butonu, "
                             "firmware >= 4.02).");
        QCOMPARE(unknown[11], "#           [252..503] ADC Gain  [504..511] Akim Kaynagi  "
                              "[512..527] DAC  [528] CalState");
        QCOMPARE(unknown[13], "# Index\tEtiket\tDeger");
        QCOMPARE(unknown[14], "0\tADC_Offset[0]\t0");
        QCOMPARE(unknown[14 + 12], "12\tADC_Offset[12]\t0.5");
        // The float nearest 1e-7, as a double, in exponent form with 9 digits.
        QCOMPARE(unknown[14 + 13], "13\tADC_Offset[13]\t1.00000001e-07");
        QCOMPARE(unknown[14 + 528], "528\tCalState\t0");

        const QStringList known =
            QString::fromUtf8(formatCalibrationTextFile(block, when, "FT12AB", 0xC0FFEE))
                .split(u'\n');
        QCOMPARE(known[2], "# Cihaz (FTDI S/N): FT12AB");
        // The ID is written in decimal (0xC0FFEE is 12648430). A non-zero ID drops the remark that
        // ID 0 gets after "config'ten".
        QCOMPARE(known[3], "# Cihaz ic ID    : 12648430  (config'ten)");

        // A short block gives size / 4 rows and says so.
        const QStringList shortFile =
            QString::fromUtf8(formatCalibrationTextFile(block.first(10), when, {}, 1)).split(u'\n');
        // 10 bytes give 10 / 4 = 2 whole floats, and the two trailing bytes get no row.
        QCOMPARE(shortFile[4], "# Toplam         : 10 bayt (2 float)");
        QCOMPARE(shortFile.size(), 14 + 2 + 1);

        // The file name carries the same timestamp with the time's separators dropped.
        QCOMPARE(calibrationBackupFileName(when), "KOLIX-9RX_kalibrasyon_2026-03-04_050607.txt");
    }

    // Every float survives the 9-digit text form, including the awkward ones.
    void writtenFileReadsBackBitExact()
    {
        CalibrationValues values = rampValues();
        // The ends of the float range, the smallest normal and subnormal values, a repeating
        // fraction and 16777217, which as a float rounds to 16777216, must all survive nine
        // significant digits.
        values[1] = std::numeric_limits<float>::max();
        values[2] = -std::numeric_limits<float>::max();
        values[3] = std::numeric_limits<float>::min();
        values[4] = std::numeric_limits<float>::denorm_min();
        values[6] = 1.0f / 3.0f;
        values[7] = 16777217.0f;
        const QByteArray block = calibrationBlockFromValues(values);
        const CalibrationParseResult parsed = parseCalibrationText(
            formatCalibrationTextFile(block, QDateTime::currentDateTime(), {}, 0));
        QVERIFY(parsed.ok());
        // Comparing the encoded blocks compares bits, so a value that came back as a neighbouring
        // float fails here even where a tolerant float comparison would pass.
        QCOMPARE(calibrationBlockFromValues(parsed.values), block);
    }

    void lenientAboutLayout()
    {
        QStringList rows = goodRows();
        // Rows in reverse order, with blanks, comments, odd spacing and a label-less row.
        std::reverse(rows.begin(), rows.end());
        // After the reverse, rows[0] is index 528 and rows[100] is index 428. Each replacement
        // keeps its index's value (528 / 8 = 66, 428 / 8 = 53.5), so the checks show the
        // reformatted rows were read and accepted.
        rows[0] = QStringLiteral("   528 \t  CalState    66   ");
        rows[100] = QStringLiteral("  428 53.5");
        // A comment line, an empty line and a whitespace-only line are inserted mid-table, and all
        // three are skipped.
        rows.insert(50, QStringLiteral("# a note in the middle"));
        rows.insert(51, QString());
        rows.insert(52, QStringLiteral("   \t "));
        // The whole text uses CRLF line ends.
        const CalibrationParseResult parsed = parseCalibrationText(linesToText(rows, "\r\n"));
        QVERIFY(parsed.ok());
        QCOMPARE(parsed.values[528], 66.0f);
        QCOMPARE(parsed.values[428], 53.5f);
        // Index 12 was not touched: 12 / 8 = 1.5.
        QCOMPARE(parsed.values[12], 1.5f);
        QCOMPARE(parsed.values[0], 0.0f);
    }

    void rejectsWithLineAndReason_data()
    {
        QTest::addColumn<int>("replaceRow");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("reportedLine");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<int>("index");

        const int bad = int(CalibrationParseResult::Error::BadLine);
        const int dup = int(CalibrationParseResult::Error::DuplicateIndex);
        // Rows follow one comment line, so row r is line r + 2.
        QTest::newRow("index only") << 5 << "  5  " << bad << 7 << "5" << -1;
        // 529 is one past the last index, 528.
        QTest::newRow("index past the table") << 5 << "529\tx\t1" << bad << 7 << "529\tx\t1" << -1;
        QTest::newRow("negative index") << 5 << "-1 1" << bad << 7 << "-1 1" << -1;
        QTest::newRow("hex index") << 5 << "0x5 1" << bad << 7 << "0x5 1" << -1;
        // 4294967301 is 2^32 + 5. It is rejected rather than wrapped to index 5.
        QTest::newRow("index beyond 32 bits")
            << 5 << "4294967301 1" << bad << 7 << "4294967301 1" << -1;
        QTest::newRow("nan value") << 5 << "5 nan" << bad << 7 << "5 nan" << -1;
        // With three fields, the third is the value, so the label does not hide the infinity.
        QTest::newRow("inf value") << 5 << "5 x -inf" << bad << 7 << "5 x -inf" << -1;
        QTest::newRow("text value") << 5 << "5 x abc" << bad << 7 << "5 x abc" << -1;
        // Finite as a double but infinite as the float the device receives.
        QTest::newRow("beyond float range") << 5 << "5 1e39" << bad << 7 << "5 1e39" << -1;
        const QString longLine = QStringLiteral("5\t") + QString(98, u'y');
        // The line is 2 + 98 = 100 characters long, and only its first 60 are quoted.
        QTest::newRow("long line quoted to 60")
            << 5 << longLine << bad << 7 << longLine.left(60) << -1;
        QTest::newRow("duplicate index") << 9 << "7 ADC_Offset[7] 2" << dup << 11 << "" << 7;
    }
    void rejectsWithLineAndReason()
    {
        QFETCH(int, replaceRow);
        QFETCH(QString, line);
        QFETCH(int, error);
        QFETCH(int, reportedLine);
        QFETCH(QString, quoted);
        QFETCH(int, index);

        QStringList rows = goodRows();
        rows[replaceRow] = line;
        rows.prepend(QStringLiteral("# header"));
        const CalibrationParseResult parsed = parseCalibrationText(linesToText(rows));
        QCOMPARE(int(parsed.error), error);
        QCOMPARE(parsed.line, reportedLine);
        if (error == int(CalibrationParseResult::Error::BadLine)) {
            QCOMPARE(parsed.quotedLine, quoted);
        } else {
            QCOMPARE(parsed.index, index);
        }
    }

    void countsMissingIndices()
    {
        QStringList rows = goodRows();
        // Removing row 300 leaves index 300 without a value, one missing. A file with no rows
        // reports all 529.
        rows.removeAt(300);
        CalibrationParseResult parsed = parseCalibrationText(linesToText(rows));
        QCOMPARE(parsed.error, CalibrationParseResult::Error::MissingValues);
        QCOMPARE(parsed.missing, 1);

        parsed = parseCalibrationText(QByteArray("# nothing but a comment\n"));
        QCOMPARE(parsed.error, CalibrationParseResult::Error::MissingValues);
        QCOMPARE(parsed.missing, 529);
    }

    void statusFrameRows_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("resetValue");
        QTest::addColumn<QString>("resetNote");
        QTest::addColumn<QString>("lastRowValue");

        // Reset cause 8 gets the watchdog note and 16 the software/flash note, while 0x18, with
        // both of those bits set, gets no note. Values are shown as "0X" and eight uppercase hex
        // digits.
        QTest::newRow("short, watchdog reset")
            << statusFrame(8, 256, std::nullopt) << 9 << "0X00000008"
            << "WDT reset!"
            << "258";
        QTest::newRow("long, software reset")
            << statusFrame(16, 256, quint8(7)) << 10 << "0X00000010"
            << "yazılım/flash"
            << "b7";
        QTest::newRow("other cause has no note")
            << statusFrame(0x18, 256, quint8(200)) << 10 << "0X00000018"
            << ""
            << "b200";
        QTest::newRow("all bits") << statusFrame(0xDEADBEEF, 256, std::nullopt) << 9 << "0XDEADBEEF"
                                  << ""
                                  << "258";
    }
    void statusFrameRows()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, rows);
        QFETCH(QString, resetValue);
        QFETCH(QString, resetNote);
        QFETCH(QString, lastRowValue);

        const auto decoded = decodeStatusDumpFrame(frame);
        QVERIFY(decoded.has_value());
        const QVariantList list = deviceStatusRows(*decoded);
        // 9 rows without the build byte, 10 with it.
        QCOMPARE(list.size(), rows);
        for (const QVariant& row : list) {
            const QVariantMap map = row.toMap();
            // QVariantMap keys come back sorted, so this checks that each row has exactly these
            // three keys.
            QCOMPARE(map.keys(), QStringList({"name", "note", "value"}));
            for (const QVariant& v : map) {
                // Every value is a string, the numeric ones included.
                QCOMPARE(v.typeId(), QMetaType::QString);
            }
        }
        QCOMPARE(rowValue(list, 0, "name"), "Firmware ID");
        QCOMPARE(rowValue(list, 0, "value"), "404");
        QCOMPARE(rowValue(list, 1, "value"), resetValue);
        QCOMPARE(rowValue(list, 1, "note"), resetNote);
        // Big-endian: 00 00 01 00 is 256.
        QCOMPARE(rowValue(list, 2, "name"), "SPI resync sayısı");
        // Row 2 is the first counter, 256.
        QCOMPARE(rowValue(list, 2, "value"), "256");
        QCOMPARE(rowValue(list, 2, "note"), "nominal 0");
        QCOMPARE(rowValue(list, 5, "note"), "boot/mod geçişinde artar, normal");
        QCOMPARE(rowValue(list, 6, "name"), "Kalibrasyon yükleme reddi");
        // Row 6 is counter + 4 = 260.
        QCOMPARE(rowValue(list, 6, "value"), "260");
        // Row 7 is the status byte 4.
        QCOMPARE(rowValue(list, 7, "value"), "4");
        QCOMPARE(rowValue(list, 7, "note"), "1=RAM'e alındı 2=ret 3=başladı 4=flash'a kaydedildi");
        QCOMPARE(rowValue(list, 8, "name"), "Çerçeve sekans sayacı");
        // Row 8 is the 16-bit 0x0102, which is 258.
        QCOMPARE(rowValue(list, 8, "value"), "258");
        QCOMPARE(rowValue(list, 8, "note"), "");
        // A 9-row frame ends with that 258, and a 10-row frame ends with "b" and the build number.
        QCOMPARE(rowValue(list, rows - 1, "value"), lastRowValue);
        if (rows == 10) {
            QCOMPARE(rowValue(list, 9, "name"), "Derleme no (dev)");
            QCOMPARE(rowValue(list, 9, "note"), "her deneme imajında +1");
        }
    }

    void statusFrameRefused_data()
    {
        QTest::addColumn<QByteArray>("frame");
        const QByteArray good = statusFrame(0, 0, quint8(1));
        // A 35-byte frame with one extra zero inserted is 36 bytes, with its trailer still at the
        // end.
        QTest::newRow("36 bytes") << statusFrame(0, 0, quint8(1)).insert(32, char(0));
        // A 34-byte frame with one field byte removed is 33 bytes, with its trailer still intact.
        QTest::newRow("33 bytes") << statusFrame(0, 0, std::nullopt).remove(31, 1);
        QTest::newRow("trailer 55 54") << statusFrame(0, 0, std::nullopt, 0x54);
        // Byte 2 is the opcode 0x43, and byte 0 is the first header byte.
        QTest::newRow("wrong opcode") << QByteArray(good).replace(2, 1, "\x40");
        QTest::newRow("wrong header") << QByteArray(good).replace(0, 1, "\xAB");
        QTest::newRow("empty") << QByteArray();
    }
    void statusFrameRefused()
    {
        QFETCH(QByteArray, frame);
        QVERIFY(!decodeStatusDumpFrame(frame).has_value());
    }
};

QTEST_GUILESS_MAIN(TestMaintenanceCodecs)
#include "tst_maintenance_codecs.moc"
