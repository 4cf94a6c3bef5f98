/*
 * Tests the recording reader and its two parsers: LocalTimeKeyDecoder turns local ISO times into
 * seconds since the epoch, LocaleNumberParser reads values written in any locale, and
 * CsvRecordingReader combines them to turn header lines and ';'-separated rows into one point list
 * per selected channel. initTestCase pins the process time zone before anything else, because
 * every expected key is computed from local time through QDateTime, so test and decoder must see
 * the same zone. The cases cover both clock changes, gaps for unreadable values, damaged and
 * oversized files, and rows straddling the chunks a long file is read in.
 */
#include "plot/csv_recording_reader.h"
#include "tests/support/cost_meter.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

using namespace kolix::plot;

namespace {

// Central European rules written out, so no zone database is needed: clocks go forward at
// 02:00 on the last Sunday of March and back at 03:00 on the last Sunday of October.
constexpr char kZoneWithDst[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// Header lines ahead of the rows, five of them; the hostile case with a 1 MB header swaps in five
// other lines and still gets all three rows, and a file with only two lines yields nothing.
const QByteArray kHeader = "\xEF\xBB\xBFSave time: 05.12.2026 17.30.00\n"
                           "Notes: run 3\n"
                           "\n"
                           "Time;Sample;Channel 1 [V];Channel 2 [V];Channel 3 [V];Channel 4 [V]\n"
                           "\n";

double localKey(const char* iso)
{
    return double(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs)
                      .toMSecsSinceEpoch()) /
           1000.0;
}

// Reads from memory with the given selection and locale; the defaults are all four channels and
// the C locale.
CsvRecording readBytes(const QByteArray& bytes,
                       ChannelSelection selected = {true, true, true, true},
                       const QLocale& locale = QLocale::c())
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CsvRecordingReader reader(locale, selected);
    return reader.read(buffer);
}

QList<double> keysOf(const QVector<QCPGraphData>& points)
{
    QList<double> keys;
    for (const auto& p : points)
        keys.append(p.key);
    return keys;
}

QList<double> valuesOf(const QVector<QCPGraphData>& points)
{
    QList<double> values;
    for (const auto& p : points)
        values.append(p.value);
    return values;
}

// Compares bit patterns, so -0.0 differs from 0.0 and the "-0,000" case checks the sign survives;
// == would treat the two as equal.
bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A point without a value: a gap in its graph's line.
const double kGap = std::numeric_limits<double>::quiet_NaN();

// Values as text, so that gaps compare equal to gaps.
QStringList texts(const QList<double>& values)
{
    QStringList t;
    for (double v : values)
        t << QString::number(v, 'g', 17);
    return t;
}

} // namespace

class TestCsvRecordingReader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", kZoneWithDst);
        tzset();
        // Confirms the zone took effect: +2 h in July, +1 h in December.
        QCOMPARE(QDateTime(QDate(2026, 7, 1), QTime(12, 0)).offsetFromUtc(), 7200);
        QCOMPARE(QDateTime(QDate(2026, 12, 1), QTime(12, 0)).offsetFromUtc(), 3600);
    }

    void timeKeysMatchQDateTime_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("winter") << QByteArray("2026-12-05T17:30:00.125");
        QTest::newRow("summer") << QByteArray("2026-07-01T00:00:00.000");
        QTest::newRow("skipped hour") << QByteArray("2026-03-29T02:30:00.000");
        QTest::newRow("leap day") << QByteArray("2028-02-29T23:59:59.999");
        QTest::newRow("before the epoch") << QByteArray("1969-12-31T23:59:59.999");
        QTest::newRow("year one") << QByteArray("0001-12-05T17:30:00.000");
        QTest::newRow("early in year two") << QByteArray("0002-01-01T05:00:00.000");
        QTest::newRow("no such day") << QByteArray("2026-02-30T10:00:00.000");
        QTest::newRow("hour 24") << QByteArray("2026-12-05T24:00:00.000");
        QTest::newRow("without milliseconds") << QByteArray("2026-12-05T17:30:00");
        QTest::newRow("cut short") << QByteArray("2026-12-05T17:3");
        QTest::newRow("with offset") << QByteArray("2026-12-05T17:30:00.125Z");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("words") << QByteArray("Time");
    }
    // The decoder must agree with QDateTime on both validity and value for every text, so
    // impossible dates, hour 24, a trailing offset, missing milliseconds and cut text are refused
    // or accepted exactly as QDateTime does, and the skipped hour gets the key QDateTime gives it.
    void timeKeysMatchQDateTime()
    {
        QFETCH(QByteArray, text);
        const QDateTime expected =
            QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
        LocalTimeKeyDecoder decoder;
        const std::optional<double> key = decoder.secondsSinceEpoch(text);
        QCOMPARE(key.has_value(), expected.isValid());
        if (key)
            QCOMPARE(*key, double(expected.toMSecsSinceEpoch()) / 1000.0);
    }

    // One decoder over a whole recording across both clock changes gives every row the instant
    // it was recorded at: the per-hour offset it keeps never leaks into a neighbouring hour, and
    // the hour that happens twice when the clocks go back is read in file order, its first
    // pass before its second.
    void timeKeysStayRightAcrossClockChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<qint64>("stepMs");
        // Each scenario runs under the written-out rule and under the zone database name, so both
        // sources of rules must give the same keys.
        for (const char* zone : {kZoneWithDst, "Europe/Berlin"}) {
            const QByteArray z(zone);
            // The odd step of 7 min 13.001 s lands on ever different minutes, seconds and
            // milliseconds instead of round values.
            QTest::addRow("%s, clocks go back", zone)
                << z << QDateTime(QDate(2026, 10, 24), QTime(23, 0), Qt::UTC)
                << qint64(7 * 60'000 + 13'001);
            QTest::addRow("%s, clocks go forward", zone)
                << z << QDateTime(QDate(2026, 3, 28), QTime(23, 0), Qt::UTC)
                << qint64(7 * 60'000 + 13'001);
            // 4 samples a second through the repeated hour.
            QTest::addRow("%s, 4 sps through the repeated hour", zone)
                << z << QDateTime(QDate(2026, 10, 24), QTime(23, 59, 58), Qt::UTC) << qint64(250);
        }
    }
    void timeKeysStayRightAcrossClockChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, start);
        QFETCH(qint64, stepMs);
        // A missing database fails the case rather than skipping it, so a machine without it
        // cannot pass silently.
        if (zone.startsWith("Europe/") &&
            !QFile::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone)))
            QFAIL("the zone database (tzdata) is not installed");
        qputenv("TZ", zone);
        tzset();
        // Restores the zone of initTestCase even when a check below fails and leaves early, so
        // later tests keep it.
        const auto restore = qScopeGuard([] {
            qputenv("TZ", kZoneWithDst);
            tzset();
        });
        LocalTimeKeyDecoder decoder;
        // At 250 ms the span is 3 h 4 s from 01:59:58 local summer time, through both passes of
        // 02:00–03:00 and just past 04:00; coarser steps cover 6 h from 23:00 UTC, well past
        // either change.
        const qint64 spanMs = stepMs < 1000 ? 3 * 3'600'000 + 4000 : 6 * 3'600'000;
        for (qint64 t = start.toMSecsSinceEpoch(); t < start.toMSecsSinceEpoch() + spanMs;
             t += stepMs) {
            // Each instant is written as QDateTime prints it in local time and must decode back to
            // the same millisecond; in the repeated hour the same text shows up twice, so only
            // what the decoder kept from earlier rows tells the passes apart.
            const QByteArray text =
                QDateTime::fromMSecsSinceEpoch(t).toString(Qt::ISODateWithMs).toLatin1();
            const std::optional<double> key = decoder.secondsSinceEpoch(text);
            QVERIFY2(key.has_value(), text.constData());
            // Exact comparison: the key must be the very double of the milliseconds divided by
            // 1000, not just close to it.
            if (*key != double(t) / 1000.0)
                QFAIL(qPrintable(QStringLiteral("%1 read as %2, recorded at %3")
                                     .arg(QString::fromLatin1(text))
                                     .arg(*key, 0, 'f', 3)
                                     .arg(double(t) / 1000.0, 0, 'f', 3)));
        }
    }

    // The row named in a report from the field: the last quarter second of the first pass,
    // then the first of the second pass, both read in a file.
    void repeatedHourInAFile()
    {
        const QByteArray rows = "2026-10-25T02:59:59.500;0;1\n"
                                "2026-10-25T02:59:59.750;0;2\n"
                                "2026-10-25T02:00:00.000;0;3\n"
                                "2026-10-25T02:00:00.250;0;4\n";
        // The third row's earlier wall time is not a step back but the second pass of 02:00: its
        // key, 1792890000.0 or 01:00:00 UTC, lies 0.25 s after the second row's 1792889999.75, so
        // values stay 1 to 4 in order.
        const CsvRecording r = readBytes(kHeader + rows, {true, false, false, false});
        QCOMPARE(valuesOf(r.channels[0]), (QList<double>{1, 2, 3, 4}));
        QCOMPARE(keysOf(r.channels[0]),
                 (QList<double>{1792889999.5, 1792889999.75, 1792890000.0, 1792890000.25}));

        // Without a row before it, a time of the repeated hour is its first occurrence.
        LocalTimeKeyDecoder fresh;
        // Read as summer time: 02:30:00.5 at +2 h is 00:30:00.5 UTC, 1792888200.5; the second pass
        // would be an hour later.
        QCOMPARE(fresh.secondsSinceEpoch("2026-10-25T02:30:00.500"), 1792888200.5);
    }

    // Recordings move between machines: whatever the locale, a "." or a "," is the decimal
    // sign, since with ";" between the fields it can be nothing else, and recordings are
    // written without group separators. Texts that are no finite number read as nothing.
    void numbersReadInEveryLocale_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("value");
        // A text with both a '.' and a ',' or with two commas is refused, as recordings carry no
        // group separators; leading blanks, leading zeros and a missing integer part are accepted;
        // "nan", "inf" and an exponent overflowing to infinity are refused, while a huge but
        // finite number reads.
        const struct
        {
            const char* text;
            bool readable;
            double value;
        } cases[] = {
            {"1.5", true, 1.5},
            {"1,5", true, 1.5},
            {"-2,25", true, -2.25},
            {"-2.25", true, -2.25},
            {"0", true, 0.0},
            {"-0,000", true, -0.0},
            {"12,3456", true, 12.3456},
            {"1,234", true, 1.234}, // a decimal comma, never a thousands separator
            {"1.234", true, 1.234},
            {"123456789012345", true, 123456789012345.0},
            {"1234567890123456", true, 1234567890123456.0},
            {"4,9406564584124654", true, 4.9406564584124654},
            {"0,1", true, 0.1},
            {"007", true, 7.0},
            {"1e5", true, 1e5},
            {"-1.5e-3", true, -1.5e-3},
            {" 1,5", true, 1.5},
            {",5", true, 0.5},
            {"99999999999999999999999", true, 99999999999999999999999.0},
            {"1.000,5", false, 0},
            {"1,000.5", false, 0},
            {"1,000,000", false, 0},
            {"", false, 0},
            {"abc", false, 0},
            {"-", false, 0},
            {"1,5x", false, 0},
            {"nan", false, 0},
            {"inf", false, 0},
            {"-inf", false, 0},
            {"1e999", false, 0},
        };
        // Every text is tried in six locales, among them ones whose own decimal sign is a comma
        // and one with digits of its own, and must read the same in all.
        for (const QString locale : {"C", "tr_TR", "de_DE", "en_US", "fr_FR", "ar_EG"})
            for (const auto& c : cases)
                QTest::addRow("%s '%s'", qPrintable(locale), c.text)
                    << locale << QString::fromUtf8(c.text) << c.readable << c.value;
    }
    void numbersReadInEveryLocale()
    {
        QFETCH(QString, localeName);
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(double, value);
        const LocaleNumberParser parser{QLocale(localeName)};
        // The parser takes bytes, so the text goes in as UTF-8.
        const std::optional<double> got = parser.parse(text.toUtf8());
        QCOMPARE(got.has_value(), readable);
        if (readable)
            QVERIFY2(sameDouble(*got, value), qPrintable(QString::number(*got, 'g', 17)));
    }

    // What the recorder writes, values with a fixed number of decimals in the locale of the
    // machine that recorded, read back exactly on a machine with any other locale.
    void recordedNumbersReadBackExactly_data()
    {
        QTest::addColumn<QString>("writtenIn");
        QTest::addColumn<QString>("readIn");
        const QStringList locales{"C", "en_US", "tr_TR", "de_DE", "fr_FR"};
        for (const QString& written : locales)
            for (const QString& read : locales)
                QTest::addRow("%s read in %s", qPrintable(written), qPrintable(read))
                    << written << read;
        // Digits of its own are read where they were written.
        QTest::newRow("ar_EG read in ar_EG") << "ar_EG"
                                             << "ar_EG";
    }
    void recordedNumbersReadBackExactly()
    {
        QFETCH(QString, writtenIn);
        QFETCH(QString, readIn);
        QLocale writer(writtenIn);
        // Without this, locales such as en_US would write group separators into large values,
        // which the parser refuses.
        writer.setNumberOptions(QLocale::OmitGroupSeparator);
        const LocaleNumberParser parser{QLocale(readIn)};
        // A fixed seed makes every run draw the same 5000 values, so a failing text can be
        // reproduced.
        QRandomGenerator rng(1234);
        for (int i = 0; i < 5000; ++i) {
            // A value in [-0.5, 0.5) scaled by a power of ten from 10^-3 to 10^8, written with 0
            // to 7 decimals.
            const double v = (rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(-3, 9));
            const int decimals = rng.bounded(0, 8);
            const QString text = writer.toString(v, 'f', decimals);
            // The same rounding printed in the C locale and read back, so the parser must give the
            // exact double the C reading gives, whatever sign the writer used.
            const double expected = QString::number(v, 'f', decimals).toDouble();
            const std::optional<double> got = parser.parse(text.toUtf8());
            QVERIFY2(got && sameDouble(*got, expected), qPrintable(text));
        }
    }

    void readsRows_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<ChannelSelection>("selected");
        QTest::addColumn<QList<double>>("keys");
        // Values per selected channel, channel after channel.
        QTest::addColumn<QList<QList<double>>>("values");
        QTest::addColumn<int>("skipped");

        const QList<double> threeKeys{localKey("2026-12-05T17:30:00.000"),
                                      localKey("2026-12-05T17:30:00.001"),
                                      localKey("2026-12-05T17:30:00.002")};
        // Time and sample come first; the four fields after them are the channels, so the sample
        // column never becomes a channel.
        const QByteArray three = "2026-12-05T17:30:00.000;0.000;1.5;2;-3.25;4\n"
                                 "2026-12-05T17:30:00.001;0.001;1.6;2;-3.5;4\n"
                                 "2026-12-05T17:30:00.002;0.002;1.7;2;-3.75;4\n";
        QTest::newRow("three rows, last one plotted")
            << three << ChannelSelection{true, true, true, true} << threeKeys
            << QList<QList<double>>{{1.5, 1.6, 1.7}, {2, 2, 2}, {-3.25, -3.5, -3.75}, {4, 4, 4}}
            << 0;
        QTest::newRow("header only")
            << QByteArray() << ChannelSelection{true, true, true, true} << QList<double>{}
            << QList<QList<double>>{{}, {}, {}, {}} << 0;
        QTest::newRow("second channel alone")
            << three << ChannelSelection{false, true, false, false} << threeKeys
            << QList<QList<double>>{{}, {2, 2, 2}, {}, {}} << 0;
        // Empty fields of selected channels become gaps; the unselected third and fourth stay
        // empty and are not counted.
        QTest::newRow("empty field is a gap")
            << QByteArray("2026-12-05T17:30:00.000;0.000;;7.5;;\n")
            << ChannelSelection{true, true, false, false} << threeKeys.mid(0, 1)
            << QList<QList<double>>{{kGap}, {7.5}, {}, {}} << 0;
        // A row with too few fields is kept, its missing channels filled with gaps rather than the
        // row dropped.
        QTest::newRow("three fields")
            << QByteArray("2026-12-05T17:30:00.000;0.000;9\n")
            << ChannelSelection{true, true, true, true} << threeKeys.mid(0, 1)
            << QList<QList<double>>{{9}, {kGap}, {kGap}, {kGap}} << 0;
        // In the C locale "1,5" still reads as 1.5; "x", "nan", "1.000,5", "inf" and an empty last
        // field each become a gap, never a zero, and each is counted.
        QTest::newRow("unreadable values are gaps, not zeros")
            << QByteArray("2026-12-05T17:30:00.000;0.000;1,5;x;nan;1.000,5\n"
                          "2026-12-05T17:30:00.001;0.001;1.5;2;inf;4\n"
                          "2026-12-05T17:30:00.002;0.002;1.7;2;-3,75;\n")
            << ChannelSelection{true, true, true, true} << threeKeys
            << QList<QList<double>>{{1.5, 1.5, 1.7},
                                    {kGap, 2, 2},
                                    {kGap, kGap, -3.75},
                                    {kGap, 4, kGap}}
            << 0;
        // A last line cut inside its time has no key, so it is skipped and counted.
        QTest::newRow("last line cut in its time")
            << three + "2026-12-05T17:3" << ChannelSelection{true, false, false, false} << threeKeys
            << QList<QList<double>>{{1.5, 1.6, 1.7}, {}, {}, {}} << 1;
        // A last line cut inside its values keeps its row: the third channel, absent from the
        // text, becomes a gap.
        QTest::newRow("last line cut in its values, no line end")
            << QByteArray("2026-12-05T17:30:00.000;0.000;1.5;2")
            << ChannelSelection{true, true, true, false} << threeKeys.mid(0, 1)
            << QList<QList<double>>{{1.5}, {2}, {kGap}, {}} << 0;
        // A line without a readable time counts as skipped, while blank and whitespace-only lines,
        // even ending in "\r", are neither rows nor skipped.
        QTest::newRow("hand-edited line skipped, blank lines no rows")
            << QByteArray("2026-12-05T17:30:00.000;0.000;1\n\nsee above;;5\n \r\n")
            << ChannelSelection{true, false, false, false} << threeKeys.mid(0, 1)
            << QList<QList<double>>{{1}, {}, {}, {}} << 1;
        QTest::newRow("header, then blank lines")
            << QByteArray("\n\r\n\t\n") << ChannelSelection{true, true, true, true}
            << QList<double>{} << QList<QList<double>>{{}, {}, {}, {}} << 0;
        // "\r\n" must not spoil a row's last field: channel 4 is the field right before the line
        // end, and still reads 4.
        QTest::newRow("windows line ends")
            << QByteArray(three).replace("\n", "\r\n")
            << ChannelSelection{false, false, false, true} << threeKeys
            << QList<QList<double>>{{}, {}, {}, {4, 4, 4}} << 0;
    }
    void readsRows()
    {
        QFETCH(QByteArray, rows);
        QFETCH(ChannelSelection, selected);
        QFETCH(QList<double>, keys);
        QFETCH(QList<QList<double>>, values);
        QFETCH(int, skipped);
        // Values compare as text so gaps match gaps; unselected channels must hold nothing,
        // selected ones every row with its key.
        const CsvRecording r = readBytes(kHeader + rows, selected);
        QCOMPARE(r.skippedRows, skipped);
        QCOMPARE(r.rows, keys.size());
        qsizetype gaps = 0;
        for (int ch = 0; ch < kRecordedChannels; ++ch) {
            QCOMPARE(texts(valuesOf(r.channels[size_t(ch)])), texts(values[ch]));
            gaps += std::count_if(values[ch].cbegin(), values[ch].cend(),
                                  [](double v) { return std::isnan(v); });
            if (selected[size_t(ch)])
                QCOMPARE(keysOf(r.channels[size_t(ch)]), keys);
        }
        // The count of unreadable values must equal the gaps expected in selected channels, so a
        // field of an unselected channel is neither stored nor counted.
        QCOMPARE(r.unreadableValues, gaps);
    }

    void fewerLinesThanTheHeaderGiveNothing()
    {
        // Only two header lines: nothing is read as a row and nothing counts as skipped.
        const CsvRecording r = readBytes("Save time: x\nNotes: y\n");
        QCOMPARE(r.rows, 0);
        QCOMPARE(r.skippedRows, 0);
    }

    // Clocks going back repeat an hour of keys; the points must come out ordered, with rows of
    // equal time in file order.
    void backwardKeysComeOutSorted()
    {
        const QByteArray rows = "2026-12-05T17:30:00.002;0;1\n"
                                "2026-12-05T17:30:00.003;0;2\n"
                                "2026-12-05T17:30:00.000;0;3\n"
                                "2026-12-05T17:30:00.002;0;4\n";
        const CsvRecording r = readBytes(kHeader + rows, {true, false, false, false});
        // Keys .002, .003, .000, .002 sort to .000, .002, .002, .003, so the values come out 3, 1,
        // 4, 2, the two rows at .002 still 1 before 4.
        QCOMPARE(valuesOf(r.channels[0]), (QList<double>{3, 1, 4, 2}));
        QCOMPARE(keysOf(r.channels[0]), (QList<double>{localKey("2026-12-05T17:30:00.000"),
                                                       localKey("2026-12-05T17:30:00.002"),
                                                       localKey("2026-12-05T17:30:00.002"),
                                                       localKey("2026-12-05T17:30:00.003")}));
    }

    // Whatever bytes a damaged or foreign file holds, the reader only ever yields rows with a
    // readable time, and never reads outside its buffers (checked under the sanitizers).
    void survivesDamagedFiles()
    {
        // 200 valid rows with comma decimals, an empty field and an exponent, read in tr_TR, as
        // the base each round damages.
        QByteArray valid = kHeader;
        for (int i = 0; i < 200; ++i)
            valid += "2026-12-05T17:30:00." + QByteArray::number(100 + i) + ";0,5;1,25;;-3;4e2\n";
        QRandomGenerator rng(7);
        // Edits draw from bytes that mean something to the reader: digits, separators, signs, line
        // ends, blanks, the bytes that open kHeader and one more byte; "e" sits in a literal of
        // its own so the hex escape before it cannot take it as another hex digit.
        const char alphabet[] = "0123456789;,.-T:\n\r \xEF\xBB\xBF\xFF"
                                "e";
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes = valid;
            const int edits = 1 + int(rng.bounded(40));
            for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
                const qsizetype at = rng.bounded(bytes.size());
                switch (rng.bounded(3)) {
                case 0:
                    // sizeof alphabet minus one leaves out the terminating NUL.
                    bytes[at] = alphabet[rng.bounded(int(sizeof alphabet) - 1)];
                    break;
                case 1:
                    // Removes 0 to 29 bytes, fewer when the end comes first.
                    bytes.remove(at, rng.bounded(30));
                    break;
                default:
                    bytes.insert(at, alphabet[rng.bounded(int(sizeof alphabet) - 1)]);
                }
            }
            // A quarter of the rounds also cut the file at a random point, possibly down to
            // nothing.
            if (rng.bounded(4) == 0)
                bytes.truncate(rng.bounded(bytes.size() + 1));
            const CsvRecording r = readBytes(bytes, {true, true, true, true}, QLocale("tr_TR"));
            const qsizetype lines = bytes.count('\n') + 1;
            // Every row or skipped row needs a line of its own, so together they cannot exceed the
            // line count; every channel has a point per row and stays ordered.
            QVERIFY(r.rows + r.skippedRows <= lines);
            for (const auto& points : r.channels) {
                QCOMPARE(points.size(), r.rows);
                QVERIFY(std::is_sorted(points.cbegin(), points.cend(),
                                       [](const auto& a, const auto& b) { return a.key < b.key; }));
            }
        }
    }

    // Hostile recording files: a file larger than any part is not read at all; a line longer
    // than any the recorder writes is left out and counted, and reading goes on after it.
    // Either way the load is quick and small.
    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("sparseTo"); // > 0: extended with NUL bytes to this size
        QTest::addColumn<bool>("tooLarge");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("longRows");

        QByteArray rows;
        for (int i = 0; i < 3; ++i)
            rows += "2026-12-05T17:30:00." + QByteArray::number(100 + i) + ";0;1;2;3;4\n";
        const QByteArray valid = kHeader + rows;
        // 2 GB is over the size limit, so the file is not read at all, not even the three valid
        // rows before the padding.
        QTest::newRow("rows, then 2 GB of NUL bytes")
            << valid << (qint64(2) << 30) << true << 0 << 0;
        // 20 MB stays under the size limit; the NUL run is one overlong last line, counted as
        // long, while the three rows before it are kept.
        QTest::newRow("rows, then 20 MB of NUL bytes without a line end")
            << valid << qint64(20) * 1024 * 1024 << false << 3 << 1;
        // Each overlong line is counted once as long and skipped, and reading resumes at the next
        // line, so the rows after it are kept: 3 before, 3 after.
        QTest::newRow("rows, a 1 MB line, rows")
            << valid + QByteArray(1 << 20, 'x') + "\n" + rows << qint64(0) << false << 6 << 1;
        QTest::newRow("rows, 3 lines of 300 kB, rows")
            << valid + (QByteArray(300'000, '7') + "\n").repeated(3) + rows << qint64(0) << false
            << 6 << 3;
        // A long header line is passed over as header, so it counts neither as a row nor as long.
        QTest::newRow("a 1 MB header line")
            << "Save time: x\nNotes: " + QByteArray(1 << 20, 'n') + "\n\nT\n\n" + rows << qint64(0)
            << false << 3 << 0;
        // A row padded with empty fields up to a length.
        const auto rowOf = [](qsizetype length) {
            const QByteArray row = "2026-12-05T17:30:01.000;0;1;2;3;4";
            // The padding makes the line exactly `length` bytes before its line end.
            return row + QByteArray(length - row.size(), ';') + "\n";
        };
        // A line of exactly kMaxLineBytes, its line end aside, is still read, giving 4 rows; one
        // byte more makes it long.
        QTest::newRow("row just short of the limit")
            << valid + rowOf(CsvRecordingReader::kMaxLineBytes) << qint64(0) << false << 4 << 0;
        QTest::newRow("row one byte over the limit, then rows")
            << valid + rowOf(CsvRecordingReader::kMaxLineBytes + 1) + rows << qint64(0) << false
            << 6 << 1;
    }
    void hostileFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, sparseTo);
        QFETCH(bool, tooLarge);
        QFETCH(int, rows);
        QFETCH(int, longRows);

        // A real file rather than a buffer, so the reader meets a file's own size and the 2 GB
        // case never needs 2 GB in memory.
        QTemporaryDir dir;
        QFile file(dir.filePath("part.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Extending after the write adds zero bytes up to the size without writing them from this
        // process.
        if (sparseTo > 0)
            QVERIFY(file.resize(sparseTo));
        QVERIFY(file.open(QIODevice::ReadOnly));

        // Measures time and memory growth from here on: the reader must give up on a huge file or
        // an overlong line without taking long or holding it all.
        const kolix::test::CostMeter cost;
        CsvRecordingReader reader(QLocale::c(), {true, true, true, true});
        const CsvRecording r = reader.read(file);
        QVERIFY2(cost.elapsedMs() < kolix::test::kHostileInputMaxMs,
                 qPrintable(QString::number(cost.elapsedMs())));
        QVERIFY2(cost.peakGrowthMb() < kolix::test::kHostileInputMaxMb,
                 qPrintable(QString::number(cost.peakGrowthMb())));
        QCOMPARE(r.tooLarge, tooLarge);
        QCOMPARE(r.rows, rows);
        QCOMPARE(r.longRows, longRows);
        // In these files only overlong lines are skipped, and none of the rows read holds an
        // unreadable value.
        QCOMPARE(r.skippedRows, longRows);
        QCOMPARE(r.unreadableValues, 0);
    }

    // Rows longer than nothing in particular, enough of them that lines straddle the chunks
    // the reader reads the file in.
    void longFileKeepsEveryRow()
    {
        QByteArray bytes = kHeader;
        const qint64 start = QDateTime(QDate(2026, 12, 5), QTime(17, 30)).toMSecsSinceEpoch();
        // 100000 rows of roughly 40 bytes come to well over 2 MiB, checked below, so many lines
        // straddle the boundaries between the chunks read.
        const int count = 100000;
        for (int i = 0; i < count; ++i)
            bytes +=
                QDateTime::fromMSecsSinceEpoch(start + i).toString(Qt::ISODateWithMs).toLatin1() +
                ";" + QByteArray::number(i / 1000.0, 'f', 3) + ";" + QByteArray::number(i) +
                ";;;\n";
        QVERIFY(bytes.size() > 2 * (1 << 20));
        const CsvRecording r = readBytes(bytes, {true, false, false, false});
        QCOMPARE(r.rows, count);
        QCOMPARE(r.channels[0].size(), count);
        for (int i = 0; i < count; ++i) {
            // Each row's value is its index and its key the start plus i ms, so a row lost,
            // doubled or split at a chunk boundary shows up as a mismatch.
            QCOMPARE(r.channels[0][i].value, double(i));
            QCOMPARE(r.channels[0][i].key, double(start + i) / 1000.0);
        }
    }
};

// Runs without a GUI application object, as only the reader and its parsers are exercised.
QTEST_GUILESS_MAIN(TestCsvRecordingReader)
#include "tst_csv_recording_reader.moc"
