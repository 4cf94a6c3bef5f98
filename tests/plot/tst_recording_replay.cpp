// Replaying recordings on the post-processing item, in the system locale the test runs under
// (ctest runs it once with a decimal point and once with a decimal comma).
#include "controller/csv_recording_file.h"
#include "plot_test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One data line of a recording: its timestamp and the four channel values in channel order.
struct Row
{
    QDateTime time;
    // Always four values: the writer emits one field per element, so this size fixes the column
    // count of every row.
    double values[4];
};

// Start of every synthetic recording; keyOf turns it into the x key that the first plotted point
// must carry.
const QDateTime kStart(QDate(2026, 12, 5), QTime(17, 30));

// Writes a part the way the recorder does: BOM, five header lines, system-locale numbers.
QString writeRecording(const QTemporaryDir& dir, const QString& name, const QList<Row>& rows,
                       const QByteArray& tail = {})
{
    // Numbers are written in the system locale, so a decimal-comma run writes "1,5" and the reader
    // must accept it. Group separators are dropped so that a value over 1000 stays one token.
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Header as the recorder writes it: BOM, save time, notes, a blank line, the column titles and
    // a blank line, so data rows start on the sixth line.
    QByteArray bytes = "\xEF\xBB\xBFSave time: 05.12.2026 17.30.00\nNotes: replay\n\n"
                       "Time;Sample;Channel 1 [V];Channel 2 [V];Channel 3 [V];Channel 4 [V]\n\n";
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Fields are joined with ';', so a decimal comma never splits a value. The sample column
        // is the row index in thousandths, e.g. row 2 gives 0.002.
        QStringList fields{rows[i].time.toString(Qt::ISODateWithMs),
                           locale.toString(double(i) / 1000.0, 'f', 3)};
        for (double v : rows[i].values)
            fields << locale.toString(v, 'f', 4);
        bytes += fields.join(';').toUtf8() + '\n';
    }
    // The tail is appended raw with no closing newline, so a case can end the file in the middle
    // of a row.
    bytes += tail;
    const QString path = dir.filePath(name);
    QFile file(path);
    // On a failed open or a short write the path comes back empty, and processCSVFile then gets an
    // empty path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Three rows one millisecond apart. The offset moves only channel 1, so a second load can be told
// from the first by its values: with offset 10, 1.5 becomes 11.5. Channel 3 stays at 3.0.
QList<Row> threeRows(double offset = 0.0)
{
    return {{kStart, {1.5 + offset, -2.25, 3.0, 4.125}},
            {kStart.addMSecs(1), {1.75 + offset, -2.5, 3.0, 4.25}},
            {kStart.addMSecs(2), {2.0 + offset, -2.75, 3.0, 4.375}}};
}

// Reads a graph's y values in key order and drops the keys.
QList<double> valuesOf(QCPGraph* graph)
{
    QList<double> values;
    for (const auto& p : *graph->data())
        values << p.value;
    return values;
}

// Titles "Channel 1" to "Channel 4", all in V, matching the header that writeRecording writes.
kolix::measurement::ChannelTitles titles()
{
    kolix::measurement::ChannelTitles t;
    for (int ch = 0; ch < 4; ++ch) {
        t.names[ch] = QStringLiteral("Channel %1").arg(ch + 1);
        t.units[ch] = QStringLiteral("V");
    }
    return t;
}

// Plot keys are seconds since the epoch with a millisecond fraction, e.g. one millisecond after
// the start adds 0.001.
double keyOf(const QDateTime& t)
{
    return double(t.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

class TestRecordingReplay : public QObject
{
    Q_OBJECT
private slots:
    // KOLIX_EXPECT_DECIMAL_POINT names the separator the runner set the locale up for. When it is
    // set and the system locale differs, the run fails here instead of passing while testing the
    // wrong locale.
    void initTestCase()
    {
        const QByteArray expected = qgetenv("KOLIX_EXPECT_DECIMAL_POINT");
        if (!expected.isEmpty())
            QCOMPARE(QLocale::system().decimalPoint(), QString::fromUtf8(expected));
        QVERIFY(dir.isValid());
    }

    void loadsChosenChannels()
    {
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        const QString path = writeRecording(dir, "three.csv", threeRows());
        // The flags choose channels 1 and 3. Unchosen channels still take their names but stay
        // empty, and a fifth graph exists with an empty name.
        item->processCSVFile(path, "Inlet", "Middle", "Outlet", "Exit", true, false, true, false);
        QCustomPlot* plot = item->customPlot();
        QCOMPARE(valuesOf(plot->graph(0)), (QList<double>{1.5, 1.75, 2.0}));
        QCOMPARE(valuesOf(plot->graph(1)), QList<double>{});
        QCOMPARE(valuesOf(plot->graph(2)), (QList<double>{3.0, 3.0, 3.0}));
        QCOMPARE(valuesOf(plot->graph(3)), QList<double>{});
        QCOMPARE(plot->graph(0)->data()->constBegin()->key, keyOf(kStart));
        QCOMPARE(plot->graph(0)->name(), "Inlet");
        QCOMPARE(plot->graph(3)->name(), "Exit");
        QCOMPARE(plot->graph(4)->name(), "");
        // The x axis is fitted to the first and last key read. The comparison uses a tolerance
        // because keys are large second counts with a millisecond fraction.
        QVERIFY(std::abs(plot->xAxis->range().lower - keyOf(kStart)) < 1e-6);
        QVERIFY(std::abs(plot->xAxis->range().upper - keyOf(kStart.addMSecs(2))) < 1e-6);
    }

    void secondLoadReplacesTheFirst()
    {
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        item->processCSVFile(writeRecording(dir, "first.csv", threeRows()), "a", "b", "c", "d",
                             true, true, true, true);
        // The second recording is an hour later and ten higher on channel 1, so any point left
        // over from the first load would show as a lower value or an earlier key.
        QList<Row> later = threeRows(10.0);
        for (Row& r : later)
            r.time = r.time.addSecs(3600);
        item->processCSVFile(writeRecording(dir, "second.csv", later.mid(0, 2)), "a", "b", "c", "d",
                             true, false, false, false);
        QCustomPlot* plot = item->customPlot();
        QCOMPARE(valuesOf(plot->graph(0)), (QList<double>{11.5, 11.75}));
        QCOMPARE(plot->graph(0)->data()->constBegin()->key, keyOf(later[0].time));
        // Graph 4 is checked too: the second load empties it even though no flag refers to it.
        for (int g = 1; g < 5; ++g)
            QCOMPARE(plot->graph(g)->dataCount(), 0);
    }

    // What cannot be read is left out of the plot and the user is told how much, once the
    // file is loaded: a row cut short in its time field (the recorder killed mid-line) or
    // longer than any row is left out, instead of pulling the axis back to 1970 or ending the
    // load there; a value that is no number is a gap in its line, never a 0.
    void unreadableDataIsToldAndLeftOut_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QList<double>>("channel1"); // values after the three good rows
        QTest::addColumn<QString>("message");        // empty: nothing is said
        // Prefix of a valid row ten milliseconds after the start, with sample 0; each case appends
        // four channel fields to it.
        const QByteArray row = "2026-12-05T17:30:00.010;0;";
        QTest::newRow("all readable") << QByteArray() << QList<double>{} << QString();
        QTest::newRow("last line cut in its time")
            << QByteArray("2026-12-05T17:3") << QList<double>{}
            << "Not all of %1 could be read.\n\nRows left out: 1";
        QTest::newRow("a row longer than the limit, then a row")
            << QByteArray(100'000, '1') + "\n" + row + "9;9;9;9\n"
            << QList<double>{9} << "Not all of %1 could be read.\n\nRows left out: 1";
        // The "x" in channel 1 becomes a NaN gap and the empty channel 3 field a second gap, hence
        // 2. In "both", the row without a time counts as a row and "nan" in channel 2 counts as a
        // value.
        QTest::newRow("values that are no number")
            << row + "x;9;9;9\n" + row + "9;9;;9\n"
            << QList<double>{qQNaN(), 9}
            << "Not all of %1 could be read.\n\nValues left out (gaps in the lines): 2";
        QTest::newRow("both")
            << "no time;1;2;3;4\n" + row + "9;nan;9;9\n"
            << QList<double>{9}
            << "Not all of %1 could be read.\n\nRows left out: 1\nValues left out (gaps in the "
               "lines): 1";
    }
    void unreadableDataIsToldAndLeftOut()
    {
        QFETCH(QByteArray, tail);
        QFETCH(QList<double>, channel1);
        QFETCH(QString, message);
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        // Spies on showWarningMessage, which carries a title and the text built from the file
        // name.
        QSignalSpy warnings(item.get(), &CustomPlotItem::showWarningMessage);
        const QString path = writeRecording(dir, "damaged.csv", threeRows(), tail);
        // A damaged file also logs a warning naming it; declaring it expected keeps it from being
        // reported as unexpected test output.
        if (!message.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^CustomPlotItem: .*damaged"));
        item->processCSVFile(path, "a", "b", "c", "d", true, true, true, true);
        QCustomPlot* plot = item->customPlot();
        QStringList values;
        // Values are compared as strings because a NaN gap never equals itself as a double, while
        // QString::number prints every NaN the same way.
        for (double v : valuesOf(plot->graph(0)))
            values << QString::number(v);
        QStringList expected{"1.5", "1.75", "2"};
        for (double v : channel1)
            expected << QString::number(v);
        QCOMPARE(values, expected);
        // In every case the lower x bound stays at the first good row.
        QVERIFY(std::abs(plot->xAxis->range().lower - keyOf(kStart)) < 1e-6);
        if (message.isEmpty()) {
            QCOMPARE(warnings.size(), 0);
            return;
        }
        QCOMPARE(warnings.size(), 1);
        // The text is filled in with the bare file name, not the full path.
        QCOMPARE(warnings[0], (QVariantList{"Warning", message.arg("damaged.csv")}));
        // The extremes are those of the values read, whatever the gaps.
        item->setMaxMinForSelectedSignal("a");
        // Expected maximum is 9 when a row with 9 was read, else 2 from the good rows, in the
        // default locale's formatting. NaN gaps neither win nor make the result NaN.
        QCOMPARE(item->getMaxValue(), QLocale().toString(channel1.contains(9) ? 9 : 2.0));
    }

    // Recordings move between machines: one made with a decimal comma reads the same on a
    // machine with a decimal point, and the other way round. (ctest runs this under both.)
    void recordingFromAnotherLocale_data()
    {
        QTest::addColumn<QString>("recordedIn");
        QTest::newRow("recorded with a decimal comma") << "tr_TR";
        QTest::newRow("recorded with a decimal point") << "en_US";
    }
    void recordingFromAnotherLocale()
    {
        QFETCH(QString, recordedIn);
        // tr_TR writes a decimal comma and en_US a decimal point. Running both rows under each
        // system locale covers both crossings.
        QLocale locale(recordedIn);
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        kolix::measurement::CsvRecordingFile recording(locale);
        // Each row writes into its own subdirectory, so the two recordings never share a
        // directory.
        QVERIFY(QDir().mkpath(dir.filePath(recordedIn)));
        QVERIFY(recording.start(dir.filePath(recordedIn), kStart, "moved", titles()));
        const QList<double> written{1234.5678, -0.0625, 12.5, -9999.9999};
        for (int i = 0; i < written.size(); ++i)
            recording.writeRow(kStart.toMSecsSinceEpoch() + i, i / 1000.0,
                               {float(written[i]), 0, float(-written[i]), 0},
                               {true, false, true, false}, 4);
        // The name is taken while the recording is still open; stop() then finishes the file.
        const QString path = recording.fileName();
        QVERIFY(recording.stop());

        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        QSignalSpy warnings(item.get(), &CustomPlotItem::showWarningMessage);
        item->processCSVFile(path, "a", "b", "c", "d", true, false, true, false);
        QList<double> expected;
        QList<double> negated;
        for (double v : written) {
            // Expected values take the writer's path: rounded to float, printed with four decimals
            // and parsed back. For example, 1234.5678 becomes 1234.5677 and -9999.9999 becomes
            // -10000.
            expected << QString::number(float(v), 'f', 4).toDouble();
            negated << QString::number(-float(v), 'f', 4).toDouble();
        }
        QCOMPARE(valuesOf(item->customPlot()->graph(0)), expected);
        QCOMPARE(valuesOf(item->customPlot()->graph(2)), negated);
        // A recording from the other locale reads with no warning, so no value was dropped as
        // unreadable.
        QCOMPARE(warnings.size(), 0);
    }

    void unreadableFileKeepsThePlot()
    {
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        // A good load comes first, so there is a plot for the failed loads to leave alone.
        item->processCSVFile(writeRecording(dir, "kept.csv", threeRows()), "a", "b", "c", "d", true,
                             true, true, true);
        QSignalSpy minChanged(item.get(), &CustomPlotItem::minValueChanged);
        // Neither a missing file nor an empty path replaces data or names, and neither emits
        // minValueChanged.
        item->processCSVFile(dir.filePath("missing.csv"), "x", "y", "z", "w", true, true, true,
                             true);
        item->processCSVFile(QString(), "x", "y", "z", "w", true, true, true, true);
        QCOMPARE(item->customPlot()->graph(0)->dataCount(), 3);
        QCOMPARE(item->customPlot()->graph(0)->name(), "a");
        QCOMPARE(minChanged.count(), 0);
    }

    // A recording without a row to show still replaces the one shown before: empty graphs
    // under its own names, the axes where they were; rows that could not be read are told.
    void recordingWithoutRowsClearsThePlot_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("message"); // empty: nothing is said
        QTest::newRow("header only") << QByteArray() << QString();
        // The row without a time and the row cut in its time field are both left out, giving 2.
        QTest::newRow("no row can be read") << QByteArray("no time;1;2;3;4\n2026-12-05T17:3")
                                            << "Not all of %1 could be read.\n\nRows left out: 2";
    }
    void recordingWithoutRowsClearsThePlot()
    {
        QFETCH(QByteArray, tail);
        QFETCH(QString, message);
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        item->processCSVFile(writeRecording(dir, "shown.csv", threeRows()), "a", "b", "c", "d",
                             true, true, true, true);
        QCustomPlot* plot = item->customPlot();
        // The axes are moved away from the loaded data so that a refit by the empty load would
        // show; the asserts expect none.
        plot->xAxis->setRange(10.0, 20.0);
        plot->yAxis->setRange(-1.0, 1.0);
        QSignalSpy warnings(item.get(), &CustomPlotItem::showWarningMessage);
        const QString path = writeRecording(dir, "empty.csv", {}, tail);
        if (!message.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^CustomPlotItem: .*empty.csv"));
        item->processCSVFile(path, "w", "x", "y", "z", true, true, true, true);
        // The graphs take the new names but hold no data.
        QVERIFY(!item->checkIfDataExistsInGraph());
        QCOMPARE(plot->graph(0)->name(), "w");
        QCOMPARE(plot->graph(3)->name(), "z");
        QCOMPARE(plot->xAxis->range(), QCPRange(10.0, 20.0));
        QCOMPARE(plot->yAxis->range(), QCPRange(-1.0, 1.0));
        if (message.isEmpty()) {
            QCOMPARE(warnings.size(), 0);
            return;
        }
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings[0], (QVariantList{"Warning", message.arg("empty.csv")}));
    }

private:
    // One temporary directory serves the whole run. Each case writes under its own file name, and
    // QTemporaryDir removes the directory when the test object is destroyed.
    QTemporaryDir dir;
};

QTEST_MAIN(TestRecordingReplay)
#include "tst_recording_replay.moc"
