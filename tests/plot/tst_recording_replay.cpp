// Replaying recordings on the post-processing item, in the system locale the test runs under
// (ctest runs it once with a decimal point and once with a decimal comma).
#include "plot_test_support.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Row
{
    QDateTime time;
    double values[4];
};

const QDateTime kStart(QDate(2026, 12, 5), QTime(17, 30));

// Writes a part the way the recorder does: BOM, five header lines, system-locale numbers.
QString writeRecording(const QTemporaryDir& dir, const QString& name, const QList<Row>& rows,
                       const QByteArray& tail = {})
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QByteArray bytes = "\xEF\xBB\xBFSave time: 05.12.2026 17.30.00\nNotes: replay\n\n"
                       "Time;Sample;Channel 1 [V];Channel 2 [V];Channel 3 [V];Channel 4 [V]\n\n";
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QStringList fields{rows[i].time.toString(Qt::ISODateWithMs),
                           locale.toString(double(i) / 1000.0, 'f', 3)};
        for (double v : rows[i].values)
            fields << locale.toString(v, 'f', 4);
        bytes += fields.join(';').toUtf8() + '\n';
    }
    bytes += tail;
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QList<Row> threeRows(double offset = 0.0)
{
    return {{kStart, {1.5 + offset, -2.25, 3.0, 4.125}},
            {kStart.addMSecs(1), {1.75 + offset, -2.5, 3.0, 4.25}},
            {kStart.addMSecs(2), {2.0 + offset, -2.75, 3.0, 4.375}}};
}

QList<double> valuesOf(QCPGraph* graph)
{
    QList<double> values;
    for (const auto& p : *graph->data())
        values << p.value;
    return values;
}

double keyOf(const QDateTime& t)
{
    return double(t.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

class TestRecordingReplay : public QObject
{
    Q_OBJECT
private slots:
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
        QVERIFY(std::abs(plot->xAxis->range().lower - keyOf(kStart)) < 1e-6);
        QVERIFY(std::abs(plot->xAxis->range().upper - keyOf(kStart.addMSecs(2))) < 1e-6);
    }

    void secondLoadReplacesTheFirst()
    {
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        item->processCSVFile(writeRecording(dir, "first.csv", threeRows()), "a", "b", "c", "d",
                             true, true, true, true);
        QList<Row> later = threeRows(10.0);
        for (Row& r : later)
            r.time = r.time.addSecs(3600);
        item->processCSVFile(writeRecording(dir, "second.csv", later.mid(0, 2)), "a", "b", "c", "d",
                             true, false, false, false);
        QCustomPlot* plot = item->customPlot();
        QCOMPARE(valuesOf(plot->graph(0)), (QList<double>{11.5, 11.75}));
        QCOMPARE(plot->graph(0)->data()->constBegin()->key, keyOf(later[0].time));
        for (int g = 1; g < 5; ++g)
            QCOMPARE(plot->graph(g)->dataCount(), 0);
    }

    // A row cut short in its time field (the recorder killed mid-line) is left out and
    // counted, instead of pulling the axis back to 1970.
    void cutLastLineIsSkipped()
    {
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        const QString path = writeRecording(dir, "cut.csv", threeRows(), "2026-12-05T17:3");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^CustomPlotItem: 1 rows without a valid time"));
        item->processCSVFile(path, "a", "b", "c", "d", true, true, true, true);
        QCustomPlot* plot = item->customPlot();
        QCOMPARE(plot->graph(0)->dataCount(), 3);
        QVERIFY(std::abs(plot->xAxis->range().lower - keyOf(kStart)) < 1e-6);
    }

    void unreadableFileKeepsThePlot()
    {
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        item->processCSVFile(writeRecording(dir, "kept.csv", threeRows()), "a", "b", "c", "d", true,
                             true, true, true);
        QSignalSpy minChanged(item.get(), &CustomPlotItem::minValueChanged);
        item->processCSVFile(dir.filePath("missing.csv"), "x", "y", "z", "w", true, true, true,
                             true);
        item->processCSVFile(QString(), "x", "y", "z", "w", true, true, true, true);
        QCOMPARE(item->customPlot()->graph(0)->dataCount(), 3);
        QCOMPARE(item->customPlot()->graph(0)->name(), "a");
        QCOMPARE(minChanged.count(), 0);
    }

    void headerOnlyLeavesAxes()
    {
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        QCustomPlot* plot = item->customPlot();
        plot->xAxis->setRange(10.0, 20.0);
        item->processCSVFile(writeRecording(dir, "empty.csv", {}), "a", "b", "c", "d", true, true,
                             true, true);
        QVERIFY(!item->checkIfDataExistsInGraph());
        QCOMPARE(plot->graph(1)->name(), "b");
        QCOMPARE(plot->xAxis->range().lower, 10.0);
        QCOMPARE(plot->xAxis->range().upper, 20.0);
    }

private:
    QTemporaryDir dir;
};

QTEST_MAIN(TestRecordingReplay)
#include "tst_recording_replay.moc"
