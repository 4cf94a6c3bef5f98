/*
 * Tests the CSV text that a recording writes: the save-time text and part path, the five-line
 * header, the data rows, and the fixed-point number formatter behind them. Header tests write
 * through `writeCsvHeader` into an in-memory buffer, with a translator installed for one row, and
 * then check exact bytes or the line and field shape. Row tests require `formatRow` and the
 * direct-to-buffer `writeFastRow` to agree byte for byte. Number tests compare the formatter with
 * `QLocale::toString` over thousands of values. The process time zone is set to Istanbul first and
 * restored after each zone test, because every expected local time depends on it.
 */
#include "controller/csv_format.h"
#include "controller/fixed_number.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QTranslator>

#include <cmath>
#include <ctime>
#include <vector>

using namespace kolix::measurement;

namespace {

// Stands in for the program's Turkish translation of the header words.
class TurkishHeaderWords : public QTranslator
{
public:
    // An empty result means no translation, so Qt goes on to the source text; words outside the
    // table, or asked for under another context, come out in English.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // Only lookups made under the `MainWindow` context are translated, so the Turkish row also
        // checks that the header asks under that context.
        if (qstrcmp(context, "MainWindow") != 0)
            return {};
        // Built once on the first call and shared by every instance.
        static const QHash<QByteArray, QString> words{
            {"Save time: ", QStringLiteral("Kayıt zamanı: ")},
            {"Notes: ", QStringLiteral("Notlar: ")},
            {"Time", QStringLiteral("Zaman")},
            {"Sample", QStringLiteral("Örnek")},
        };
        return words.value(source);
    }
    // Reports itself as holding translations even though it loads no file.
    bool isEmpty() const override { return false; }
};

// Four channels named Channel 1 to Channel 4, each in V, so the title line reads "Channel N [V]"
// for each.
ChannelTitles defaultTitles()
{
    ChannelTitles t;
    for (int ch = 0; ch < 4; ++ch) {
        t.names[ch] = QStringLiteral("Channel %1").arg(ch + 1);
        t.units[ch] = QStringLiteral("V");
    }
    return t;
}

// Uses a fixed save time of 17:30:00, so only the notes and titles vary between calls.
QByteArray header(const QString& notes, const ChannelTitles& titles)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QTextStream out(&buffer);
    writeCsvHeader(out, saveTimeText(QDateTime(QDate(2026, 12, 5), QTime(17, 30, 0))), notes,
                   titles);
    // `QTextStream` buffers its own text; without the flush, `buffer.data()` could miss the
    // header's tail.
    out.flush();
    return buffer.data();
}

// `tzset` makes the C library reread `TZ`, so later local-time conversions in this process use the
// new zone.
void setTimeZone(const char* tz)
{
    qputenv("TZ", tz);
    tzset();
}

// Without group separators, 1234567 is written as "1234567.0000" rather than with separators,
// which the expected rows and Qt comparisons rely on.
QLocale withoutGroups(QLocale locale)
{
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

class TestCsvFormat : public QObject
{
    Q_OBJECT
private slots:
    // A fixed zone lets expected local times such as 17:30:00.125 hold on any machine.
    void initTestCase() { setTimeZone("Europe/Istanbul"); }

    // The save time uses dots in both the date and the time; the part path is the folder, a slash,
    // that text, then "_Save_part_", the part number and ".csv".
    void nameAndPlace()
    {
        const QString text = saveTimeText(QDateTime(QDate(2026, 12, 5), QTime(17, 30, 0)));
        QCOMPARE(text, QStringLiteral("05.12.2026 17.30.00"));
        QCOMPARE(
            recordingPartPath("/home/u/Documents/Dunvarik_Measurement_Technologies/Data", text, 12),
            QStringLiteral("/home/u/Documents/Dunvarik_Measurement_Technologies/Data/"
                           "05.12.2026 17.30.00_Save_part_12.csv"));
    }

    void headerBytes_data()
    {
        QTest::addColumn<bool>("turkish");
        QTest::addColumn<QByteArray>("expected");
        // Expected shape: a byte order mark, the save-time line, the notes line, an empty line,
        // the title line with six fields, and a final empty line, each ended by a line feed.
        QTest::newRow("English")
            << false
            << QByteArray("\xEF\xBB\xBFSave time: 05.12.2026 17.30.00\nNotes: run 3\n\n"
                          "Time;Sample;Channel 1 [V];Channel 2 [V];Channel 3 [V];Channel 4 [V]\n"
                          "\n");
        // Built as a `QString` and then encoded, because the Turkish letters take more than one
        // UTF-8 byte.
        QTest::newRow("Turkish")
            << true
            << QStringLiteral("\uFEFFKayıt zamanı: 05.12.2026 17.30.00\nNotlar: run 3\n\n"
                              "Zaman;Örnek;Channel 1 [V];Channel 2 [V];Channel 3 [V];Channel 4 "
                              "[V]\n\n")
                   .toUtf8();
    }
    void headerBytes()
    {
        QFETCH(bool, turkish);
        QFETCH(QByteArray, expected);
        // The translator is installed only for the Turkish row. It is removed before the
        // comparison, so it never affects later rows whatever the result.
        TurkishHeaderWords words;
        if (turkish)
            QCoreApplication::installTranslator(&words);
        const QByteArray bytes = header("run 3", defaultTitles());
        QCoreApplication::removeTranslator(&words);
        QCOMPARE(bytes, expected);
    }

    // Whatever the user typed, the header keeps its five lines and line 4 its six fields.
    void headerStaysInShape_data()
    {
        // `notesLine` is the whole second header line; `titleField` is channel 3's field in the
        // title line.
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("notesLine");
        QTest::addColumn<QString>("titleField");
        QTest::newRow("LF in notes") << "first\nsecond"
                                     << "A"
                                     << "V"
                                     << "Notes: first second"
                                     << "A [V]";
        // Each of CR and LF becomes its own space: "a\r\nb\r\n" gives "a", two spaces, "b", two
        // spaces.
        QTest::newRow("CRLF in notes") << "a\r\nb\r\n"
                                       << "A"
                                       << "V"
                                       << "Notes: a  b  "
                                       << "A [V]";
        // The paragraph separator is treated like a line break and becomes one space.
        QTest::newRow("paragraph separator") << QString("x\u2029y") << "A"
                                             << "V"
                                             << "Notes: x y"
                                             << "A [V]";
        // Notes are not split into fields, so a semicolon there stays as typed.
        QTest::newRow("; in notes is harmless") << "a;b"
                                                << "A"
                                                << "V"
                                                << "Notes: a;b"
                                                << "A [V]";
        // In a name, both ';' and LF become spaces: "Load;ce\n2" turns into "Load ce 2", so the
        // title line keeps six fields.
        QTest::newRow("; and LF in name") << ""
                                          << "Load;ce\n2"
                                          << "kN"
                                          << "Notes: "
                                          << "Load ce 2 [kN]";
        // Both ';' and CR in the unit become spaces, giving "m s " inside the brackets.
        QTest::newRow("; in unit") << ""
                                   << "T"
                                   << "m;s\r"
                                   << "Notes: "
                                   << "T [m s ]";
        // Texts no page lets through, from the device, a settings file or a plug-in: the
        // header holds no control character and no more than the pages take, so that it stays
        // text and far smaller than a part.
        const QString clef = QString::fromUcs4(U"\U0001D11E"); // two UTF-16 units
        // The literal is split after "\1" so the following "1" is not read into the same octal
        // escape. The NUL and the "\1" each become one space, giving "Ch" followed by two spaces
        // and then "1".
        QTest::newRow("NUL and tab in notes and name") << QStringLiteral(u"a\0b\tc")
                                                       << QStringLiteral(u"Ch\0\1"
                                                                         "1")
                                                       << "V"
                                                       << "Notes: a b c"
                                                       << "Ch  1 [V]";
        // A notes text of 1 << 20 characters is cut to `kMaxNotesLength`.
        QTest::newRow("notes of a megabyte")
            << QString(1 << 20, u'n') << "A"
            << "V"
            << "Notes: " + QString(kMaxNotesLength, u'n') << "A [V]";
        // `kMaxNotesLength - 1` letters plus a two-unit pair make `kMaxNotesLength + 1` units. A
        // cut at `kMaxNotesLength` would split the pair, so the whole pair is dropped.
        QTest::newRow("pair at the notes' cut")
            << QString(kMaxNotesLength - 1, u'n') + clef << "A"
            << "V"
            << "Notes: " + QString(kMaxNotesLength - 1, u'n') << "A [V]";
        // Halves of pairs, as a cut made elsewhere leaves them, have no UTF-8 form.
        QTest::newRow("half a pair ends the notes")
            << QString(kMaxNotesLength - 1, u'n') + clef.at(0) << "A"
            << "V"
            << "Notes: " + QString(kMaxNotesLength - 1, u'n') << "A [V]";
        // The leading low half and the trailing high half are dropped. The complete pair between
        // "a" and "b" is kept, leaving "a", the pair, "bc".
        QTest::newRow("halves of pairs inside the notes")
            << QString(clef.at(1)) + "a" + clef + "b" + clef.at(0) + "c"
            << "A"
            << "V"
            << "Notes: a" + clef + "bc"
            << "A [V]";
        // Name and unit are cut to what the pages take: 5000 x's become 10, and "0123456789"
        // becomes "0123".
        QTest::newRow("name of 5000, unit of 10") << "" << QString(5000, u'x') << "0123456789"
                                                  << "Notes: " << QString(10, u'x') + " [0123]";
    }
    void headerStaysInShape()
    {
        QFETCH(QString, notes);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QString, notesLine);
        QFETCH(QString, titleField);
        ChannelTitles titles = defaultTitles();
        titles.names[2] = name;
        titles.units[2] = unit;
        // Splitting on '\n' gives six entries: five lines plus the empty text after the final line
        // feed.
        const QStringList lines = QString::fromUtf8(header(notes, titles)).split('\n');
        QCOMPARE(lines.size(), 6); // five lines, each ended by a line feed
        QCOMPARE(lines[1], notesLine);
        QCOMPARE(lines[2], QString());
        // Fields 0 and 1 are Time and Sample, so channel 3 is `fields[4]`.
        const QStringList fields = lines[3].split(';');
        QCOMPARE(fields.size(), 6);
        QCOMPARE(fields[4], titleField);
        QCOMPARE(lines[4], QString());
    }

    // The channel values are fixed in `rows()`. The save time is always written with three
    // decimals, whatever `decimals` is: 12.5 gives "12.500" even with two or four channel
    // decimals.
    void rows_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<qint64>("timeMs");
        QTest::addColumn<double>("saveTime");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QList<bool>>("saved");
        QTest::addColumn<QString>("expected");
        const qint64 t = 1796481000125; // 2026-12-05 17:30:00.125 in Istanbul
        const QList<bool> all{true, true, true, true};
        QTest::newRow("C, all channels")
            << withoutGroups(QLocale::c()) << t << 12.5 << 4 << all
            << "2026-12-05T17:30:00.125;12.500;1.2345;-3.5000;1234567.0000;0.0000\n";
        QTest::newRow("Turkish decimal comma")
            << withoutGroups(QLocale(QLocale::Turkish, QLocale::Turkey)) << t << 12.5 << 4 << all
            << "2026-12-05T17:30:00.125;12,500;1,2345;-3,5000;1234567,0000;0,0000\n";
        QTest::newRow("German, 2 decimals")
            << withoutGroups(QLocale(QLocale::German, QLocale::Germany)) << t << 0.0 << 2 << all
            << "2026-12-05T17:30:00.125;0,000;1,23;-3,50;1234567,00;0,00\n";
        // Unsaved channels leave empty fields but keep their separators, so the row still has six
        // fields.
        QTest::newRow("only channel 2 saved") << withoutGroups(QLocale::c()) << t << 0.001 << 4
                                              << QList<bool>{false, true, false, false}
                                              << "2026-12-05T17:30:00.125;0.001;;-3.5000;;\n";
        // 17:30:00.125 plus 59874 ms is 17:30:59.999, the last millisecond of that minute.
        QTest::newRow("nothing saved")
            << withoutGroups(QLocale::c()) << t + 59874 << 60.0 << 4
            << QList<bool>{false, false, false, false} << "2026-12-05T17:30:59.999;60.000;;;;\n";
        // Signs of more than one byte, and numbers on each of the formatter's paths.
        QTest::newRow("Swedish minus sign")
            << withoutGroups(QLocale(QLocale::Swedish, QLocale::Sweden)) << t << 0.25 << 1 << all
            << QString::fromUtf8("2026-12-05T17:30:00.125;0,250;1,2;\u22123,5;1234567,0;0,0\n");
        // The minus sign here carries an extra mark before it, so the sign takes more than one
        // byte.
        QTest::newRow("Arabic with Latin digits, marked minus")
            << withoutGroups(QLocale(QLocale::Arabic, QLocale::Tunisia)) << t << 1.0 << 3 << all
            << QString::fromUtf8(
                   "2026-12-05T17:30:00.125;1,000;1,235;\u200E-3,500;1234567,000;0,000\n");
        // At eight decimals the float's own value shows: 1.2345f widened to double is 1.23450005…,
        // not 1.2345.
        QTest::newRow("eight decimals") << withoutGroups(QLocale::c()) << t << 0.0 << 8 << all
                                        << "2026-12-05T17:30:00.125;0.000;1.23450005;-3.50000000;"
                                           "1234567.00000000;0.00000000\n";
        // The exact half 123456789.0625 rounds to ".063" at three decimals; a clock this large
        // takes the formatter off its fast path.
        QTest::newRow("recording clock beyond the fast range")
            << withoutGroups(QLocale::c()) << t << 123456789.0625 << 1 << all
            << "2026-12-05T17:30:00.125;123456789.063;1.2;-3.5;1234567.0;0.0\n";
        QTest::newRow("Arabic digits")
            << withoutGroups(QLocale(QLocale::Arabic, QLocale::Egypt)) << t << 2.5 << 1
            << QList<bool>{false, true, false, false}
            << QString::fromUtf8("2026-12-05T17:30:00.125;\u0662\u066B\u0665\u0660\u0660;;"
                                 "\u061C-\u0663\u066B\u0665;;\n");
    }
    void rows()
    {
        QFETCH(QLocale, locale);
        QFETCH(qint64, timeMs);
        QFETCH(double, saveTime);
        QFETCH(int, decimals);
        QFETCH(QList<bool>, saved);
        QFETCH(QString, expected);
        CsvRowFormatter rows(locale);
        // The same four channel values are used for every row: a fraction, a negative, a number of
        // seven digits, and zero.
        const std::array<float, 4> values{1.2345f, -3.5f, 1234567.0f, 0.0f};
        const std::array<bool, 4> mask{saved[0], saved[1], saved[2], saved[3]};
        const QByteArray row = rows.formatRow(timeMs, saveTime, values, mask, decimals);
        QCOMPARE(QString::fromUtf8(row), expected);
        // The row as the recording writes it, straight into its buffer, where it can.
        std::vector<char> buffer(CsvRowFormatter::kFastRowRoom);
        // `writeFastRow` returns the end of what it wrote, or null when the row needs Qt's text;
        // `kFastRowRoom` is the room it is given.
        const char* end =
            rows.writeFastRow(buffer.data(), timeMs, saveTime, values, mask, decimals);
        // A null result is accepted only for the two rows expected to leave the fast path: a huge
        // clock and Arabic digits.
        if (end)
            QCOMPARE(QByteArray(buffer.data(), end - buffer.data()), row);
        else
            QVERIFY(QTest::currentDataTag() ==
                        QByteArray("recording clock beyond the fast range") ||
                    QTest::currentDataTag() == QByteArray("Arabic digits"));
    }

    // The row's numbers are built without QLocale::toString; they must equal it to the byte,
    // rounding of exact halves and the sign of tiny negatives included, whether a number is
    // written alone or among the fields of a row, and on every path of the formatter: a float's
    // value, any double, a decimal half that the double product alone cannot settle, a number
    // of more than eight digits, and Qt's own text.
    void numbersMatchTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey);
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("Swedish minus sign") << QLocale(QLocale::Swedish, QLocale::Sweden);
        QTest::newRow("Arabic, Latin digits") << QLocale(QLocale::Arabic, QLocale::Tunisia);
        QTest::newRow("Arabic digits") << QLocale(QLocale::Arabic, QLocale::Egypt);
    }
    void numbersMatchTheLocale()
    {
        QFETCH(QLocale, locale);
        // Group separators are turned off, as in the rows a recording writes.
        locale = withoutGroups(locale);
        const FixedNumberFormatter numbers(locale);
        // Hand-picked values: zeros of both signs, exact binary halves, decimal halves no double
        // holds (2.675, 1.005), a subnormal, values at carry boundaries such as 9999.99995,
        // infinity and NaN.
        QList<double> values{0.0,        -0.0,        0.125,     -0.125,     0.25,
                             2.5,        1.0625,      -1.0625,   0.00005,    -0.00001,
                             999999.9,   -999999.875, 1e-300,    123456.5,   99999999.5,
                             1e8,        1e12,        -4e-320,   0.5e-10,    0.15e-9,
                             3.0000005,  1234567.0,   qInf(),    qQNaN(),    9999.99995,
                             99999.9995, 0.99999999,  9999999.5, 12345678.9, 4503599.6270496,
                             1.0000005,  2.675,       1.005,     -0.0005};
        // A fixed seed makes every run test the same values, so a failure can be repeated.
        QRandomGenerator random(20261205);
        for (int i = 0; i < 4000; ++i) {
            // The upper bound is exclusive: exponents run from -6 to 7, giving scales from 1e-6 to
            // 1e7.
            const int magnitude = random.bounded(-6, 8);
            const double scale = std::pow(10.0, magnitude);
            const float f = float((random.generateDouble() * 2 - 1) * scale);
            values << double(f);
            // Values with few significant bits hit exact halves.
            values << double(random.bounded(-4096, 4096)) / double(1 << random.bounded(0, 12));
            // Doubles with every bit in use, such as the recording clock.
            values << (random.generateDouble() * 2 - 1) * scale;
            // Decimal halves, which no double holds exactly: the product lands next to the half.
            const int decimals = random.bounded(0, 11);
            // For example, n = 267 and decimals = 2 give 2.675, which is stored slightly off the
            // half.
            values << (double(random.bounded(0, 100000)) + 0.5) / std::pow(10.0, decimals);
        }
        // Adding 0.001 two thousand times accumulates rounding error, much as a running recording
        // clock does.
        double clock = 0.0;
        for (int i = 0; i < 2000; ++i, clock += 0.001)
            values << clock;
        QByteArray out;
        for (double v : values) {
            // Each value is checked at 0 to 11 decimals. The first mismatch fails, showing the
            // value at 17 significant digits.
            for (int decimals = 0; decimals <= 11; ++decimals) {
                out.clear();
                numbers.append(out, v, decimals);
                const QByteArray expected = locale.toString(v, 'f', decimals).toUtf8();
                if (out != expected)
                    QFAIL(
                        qPrintable(QStringLiteral("%1 with %2 decimals: %3, expected %4")
                                       .arg(v, 0, 'g', 17)
                                       .arg(decimals)
                                       .arg(QString::fromUtf8(out), QString::fromUtf8(expected))));
            }
        }
        // Among the fields of a row: each number next to others on other paths.
        std::vector<char> room(FixedNumberFormatter::kMaxFields *
                               (FixedNumberFormatter::kFastRoom + 1));
        // The windows of five values step by three, so they overlap. Decimals vary with i % 12 and
        // i % 9, and the third field is absent when i % 7 == 0, which leaves only its ';'.
        for (qsizetype i = 0; i + 4 < values.size(); i += 3) {
            const std::array<NumberField, 5> fields{{
                {values[i], 3, true},
                {values[i + 1], int(i % 12), true},
                {values[i + 2], 4, i % 7 != 0},
                {values[i + 3], int(i % 9), true},
                {values[i + 4], 8, true},
            }};
            QByteArray expected;
            for (const NumberField& field : fields) {
                expected += ';';
                if (field.present)
                    expected += locale.toString(field.value, 'f', field.decimals).toUtf8();
            }
            // A null end means some field needs Qt's text; that window is skipped, since the row
            // then formats its fields one by one.
            const char* end = numbers.writeFields(room.data(), fields);
            if (!end)
                continue; // a number for Qt's text: the row takes the fields one by one
            if (QByteArray(room.data(), end - room.data()) != expected)
                QFAIL(qPrintable(QStringLiteral("fields %1: %2, expected %3")
                                     .arg(i)
                                     .arg(QString::fromUtf8(room.data(), end - room.data()),
                                          QString::fromUtf8(expected))));
        }
    }

    // The date-time text is reused within a second; it must still match a fresh conversion
    // of every row, across second boundaries and daylight-saving changes.
    void timeColumnMatchesFreshConversion_data()
    {
        // Each start lies just before a second boundary: the Istanbul one is 10 ms before a whole
        // second, and each Berlin one is 5 ms before 01:00 UTC on a changeover day.
        QTest::addColumn<QByteArray>("timeZone");
        QTest::addColumn<qint64>("startMs");
        QTest::newRow("Istanbul, across a second")
            << QByteArray("Europe/Istanbul") << qint64(1796480999990);
        QTest::newRow("Berlin, into summer time")
            << QByteArray("Europe/Berlin")
            << QDateTime(QDate(2026, 3, 29), QTime(0, 59, 59, 995), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("Berlin, back to winter time")
            << QByteArray("Europe/Berlin")
            << QDateTime(QDate(2026, 10, 25), QTime(0, 59, 59, 995), Qt::UTC).toMSecsSinceEpoch();
    }
    void timeColumnMatchesFreshConversion()
    {
        QFETCH(QByteArray, timeZone);
        QFETCH(qint64, startMs);
        setTimeZone(timeZone.constData());
        CsvRowFormatter rows(QLocale::c());
        // Stepping by 3 ms over 2010 ms crosses at least two second boundaries and reaches many
        // millisecond values.
        for (qint64 ms = startMs; ms < startMs + 2010; ms += 3) {
            // No values and no saved channels: only the time column is compared.
            const QString row = QString::fromUtf8(rows.formatRow(ms, 0.0, {}, {}, 1));
            const QString fresh = QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::ISODateWithMs);
            QCOMPARE(row.section(';', 0, 0), fresh);
        }
        // Later tests expect Istanbul local times.
        setTimeZone("Europe/Istanbul");
    }
};

// Creates the `QCoreApplication` that `installTranslator` needs, without a GUI.
QTEST_GUILESS_MAIN(TestCsvFormat)
#include "tst_csv_format.moc"
