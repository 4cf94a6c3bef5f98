/*
 * Tests the plot item that puts a QCustomPlot inside a Qt Quick item. The tests cover its per-name
 * graph sets, time-axis labels, refresh tick and redraw rules, following window, zoom and pan,
 * hover readout, theme colours, signal statistics, autoscale, export and painting. Each slot
 * builds a fresh item through the shared helpers and drives it through public setters, event
 * handlers and direct axis ranges. It then checks ranges, texts, spied signals, or the rendered
 * frame's cache key and pixels. Calling kolix::platform::setTimeScale before an item is built
 * scales its timers; each test puts the scale back to 1.0, either right after construction or
 * through a scope guard. initTestCase fixes the process time zone and default locale, which the
 * hover times and label comparisons depend on.
 */
#include "platform/timescale.h"
#include "plot/whole_second_ticker.h"
#include "plot_test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <ctime>

using namespace kolix::plot;

namespace {

// Waits are generous: the suite also runs under the sanitizers with every core busy.
constexpr int kWaitMs = 20000;

// 2026-12-05 14:30:00 UTC, 17:30:00 in the fixed zone of the hover tests.
const double kBaseKey = 1796481000.0;

// Compares both ends of a range with an absolute tolerance of 1e-6 rather than exactly. Expected
// ends such as 1000.25 - 8.0, or a window over 32, come from floating-point arithmetic that may
// differ in the last bits.
bool rangeIs(const QCPRange& r, double lower, double upper)
{
    return std::abs(r.lower - lower) < 1e-6 && std::abs(r.upper - upper) < 1e-6;
}

// The time axis' ticker with its own labels or with the library's.
class TimeLabels : public WholeSecondTicker
{
public:
    // Configured like the item's own time ticker as graphSets checks it (UTC, "mm:ss"). Both label
    // variants share every setting, so getTickLabel is the only thing that differs between them.
    explicit TimeLabels(bool library) : m_library(library)
    {
        setDateTimeSpec(Qt::UTC);
        setDateTimeFormat(QStringLiteral("mm:ss"));
        // Eight ticks with the readability strategy give the same tick positions to both variants;
        // only their label text is compared.
        setTickCount(8);
        setTickStepStrategy(QCPAxisTicker::tssReadability);
    }
    // Public way into the protected label function; both variants get the same 'g' and 0 for
    // formatChar and precision, so only the implementations differ.
    QString label(double key, const QLocale& locale) { return getTickLabel(key, locale, 'g', 0); }

protected:
    // With m_library set, the qualified call bypasses WholeSecondTicker and runs the library's
    // date-time label code. The same class can therefore stand for the reference and for the code
    // under test.
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override
    {
        return m_library ? QCPAxisTickerDateTime::getTickLabel(tick, locale, formatChar, precision)
                         : WholeSecondTicker::getTickLabel(tick, locale, formatChar, precision);
    }

private:
    // Fixed at construction; picks which label implementation every call uses.
    bool m_library;
};

// A paused "ch3" item holding two samples 1.25 s apart, shown from 1 s before the first.
std::unique_ptr<CustomPlotItem> makeHoverItem()
{
    auto item = makePlotItem("ch3");
    // Paused so that no tick moves the x range between computing a hover pixel and sending the
    // event there.
    item->set_shouldRefreshPlot(false);
    // Autoscale off so that the y axis, and with it the vertical pixel mapping, stays put while
    // the hover tests run.
    item->setIsAutoScaleEnabled(false);
    // The two samples lie at base and base + 1.25; the midpoint between them is base + 0.625,
    // which the hover rows straddle with 0.6 and 0.7.
    item->addDataPoint(kBaseKey, 1.25);
    item->addDataPoint(kBaseKey + 1.25, -2.75);
    // A four-second view from base - 1 to base + 3 puts both samples well inside the plot, so
    // their pixels are on screen.
    item->customPlot()->xAxis->setRange(kBaseKey - 1.0, kBaseKey + 3.0);
    return item;
}

// Shorthand for the current x range, which the tests read after every step.
QCPRange xRange(const CustomPlotItem& item)
{
    return item.customPlot()->xAxis->range();
}
// Shorthand for the current y range, which the zoom and autoscale tests read.
QCPRange yRange(const CustomPlotItem& item)
{
    return item.customPlot()->yAxis->range();
}

} // namespace

// Every private slot is one Qt Test case; a slot named with _data supplies the rows the slot of
// the same name reads with QFETCH.
class TestCustomPlotItem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A fixed zone without daylight saving, three hours east of UTC.
        qputenv("TZ", "<+03>-3");
        // tzset makes the C library reread TZ. Without it, the local-time conversions below could
        // still use the zone read at start-up.
        tzset();
        // The C locale formats numbers with '.' and no digit grouping, which the texts compared in
        // the readout and statistics tests assume.
        QLocale::setDefault(QLocale::c());
        // Fails here, with a clear cause, if the platform ignored TZ, rather than later in the
        // hover tests.
        QCOMPARE(QDateTime::fromSecsSinceEpoch(qint64(kBaseKey)).toString("hh:mm"), "17:30");
    }

    // Time tick labels never repeat, whatever span the axis shows (an empty plot included).
    void timeTickLabelsDoNotRepeat_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        // The negative bounds mark the row that leaves the axis at the range of a fresh empty
        // plot; see the check of lower below.
        QTest::newRow("empty plot") << -1.0 << -1.0;
        QTest::newRow("one second") << kBaseKey << kBaseKey + 1.0;
        // A 0.4 s span is narrower than one second. If labels showed whole seconds only, every
        // tick would read the same "mm:ss".
        QTest::newRow("half a second") << kBaseKey << kBaseKey + 0.4;
        QTest::newRow("twenty seconds") << kBaseKey << kBaseKey + 20.0;
        QTest::newRow("ten minutes") << kBaseKey << kBaseKey + 600.0;
    }

    void timeTickLabelsDoNotRepeat()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        // postProcessing is used here because it is a set the test can leave paused on a fixed
        // range.
        auto item = makePlotItem("postProcessing");
        if (lower >= 0)
            item->customPlot()->xAxis->setRange(lower, upper);
        // replot recomputes the ticks; tickVectorLabels holds the labels of the last replot only.
        item->customPlot()->replot();
        const QList<QString> labels = item->customPlot()->xAxis->tickVectorLabels();
        QVERIFY(!labels.isEmpty());
        // The set drops duplicates, so equal sizes mean that no two tick labels are the same.
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
    }

    // The time labels read exactly as the library writes them.
    void timeTickLabelsAsTheLibraryWritesThem_data()
    {
        QTest::addColumn<double>("key");
        QTest::addColumn<QString>("localeName");
        // The rows cover rounding close to a minute boundary, keys at and before the epoch, the
        // end of year 9999 and beyond it, and locales whose digits or separators differ from the C
        // locale.
        QTest::newRow("a whole second") << kBaseKey + 7.0 << "C";
        QTest::newRow("just before a minute") << kBaseKey + 59.9996 << "tr_TR";
        QTest::newRow("a hair before a minute") << kBaseKey + 59.99999999 << "en_US";
        QTest::newRow("an hour on") << kBaseKey + 3600.5 << "C";
        QTest::newRow("the epoch") << 0.0 << "C";
        QTest::newRow("before the epoch") << -0.5 << "C";
        QTest::newRow("the last second of year 9999") << 253402300799.9 << "C";
        QTest::newRow("past year 9999") << 1e13 << "C";
        QTest::newRow("Arabic digits") << kBaseKey + 7.0 << "ar_EG";
    }
    void timeTickLabelsAsTheLibraryWritesThem()
    {
        QFETCH(double, key);
        QFETCH(QString, localeName);
        // A locale built from its name; the same locale goes to both variants, so the two outputs
        // may differ only through the label code.
        const QLocale locale(localeName);
        // Two throwaway tickers, one per implementation, must write the very same text for the
        // same key and locale.
        QCOMPARE(TimeLabels(false).label(key, locale), TimeLabels(true).label(key, locale));
    }

    // And so the frame is the one the library's labels give, at any span.
    void timeAxisFrameAsWithTheLibrarysLabels()
    {
        // Wide enough that label widths decide the axis layout; any difference in the text would
        // shift pixels in the frame.
        auto item = makePlotItem("allFour", QSizeF(1400, 560));
        item->set_shouldRefreshPlot(false);
        item->setIsAutoScaleEnabled(false);
        // 20000 samples 1 ms apart cover 20 s from base; each graph gets its own waveform and the
        // fourth stays flat at -2.
        for (int i = 0; i < 20000; ++i)
            item->addDataPointToAll(kBaseKey + i * 0.001, 3 * std::sin(i * 0.006),
                                    std::cos(i * 0.02), std::sin(i * 0.04), -2.0);
        QCPAxis* x = item->customPlot()->xAxis;
        // The item's own ticker, kept so that each pass can switch back to it after the library
        // ticker.
        const QSharedPointer<QCPAxisTicker> own = x->ticker();
        const QSharedPointer<QCPAxisTicker> library(new TimeLabels(true));
        for (const double span : {8.0, 60.0, 3600.0}) {
            // The right edge sits at base + 20.37, not on a whole second. Spans of 8 s, one minute
            // and one hour give very different tick steps.
            x->setRange(kBaseKey + 20.37 - span, kBaseKey + 20.37);
            x->setTicker(own);
            item->renderNow();
            // copy() takes a deep copy, so the saved frame keeps the first render's pixels
            // whatever the item does with its buffer on the next render.
            const QImage ownFrame = item->renderedFrame().copy();
            x->setTicker(library);
            item->renderNow();
            // A pixel-for-pixel match: the own labels must lay out the frame exactly as the
            // library's would.
            QCOMPARE(item->renderedFrame(), ownFrame);
        }
    }

    void graphSets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<QColor>>("pens");
        QTest::addColumn<QStringList>("names"); // empty: left to the library
        QTest::addColumn<double>("yLower");
        QTest::addColumn<bool>("legendVisible");
        QTest::addColumn<QColor>("tracerColour");
        QTest::addColumn<int>("tickMs");
        // An invalid colour marks the sets whose tracer is expected to follow no graph.
        const QColor none;
        const QColor orange(243, 156, 18);
        // ch1's y axis starts at 0 while the other sets start at -15; every set tops out at 15, as
        // the range check in graphSets expects.
        QTest::newRow("ch1") << "ch1" << QList<QColor>{Qt::yellow} << QStringList{} << 0.0 << false
                             << QColor(Qt::red) << 50;
        QTest::newRow("ch2") << "ch2" << QList<QColor>{Qt::red} << QStringList{} << -15.0 << false
                             << QColor(Qt::blue) << 50;
        QTest::newRow("ch3") << "ch3" << QList<QColor>{Qt::green} << QStringList{} << -15.0 << false
                             << QColor(Qt::red) << 50;
        QTest::newRow("ch4") << "ch4" << QList<QColor>{Qt::cyan} << QStringList{} << -15.0 << false
                             << QColor(Qt::red) << 50;
        QTest::newRow("allFour") << "allFour"
                                 << QList<QColor>{Qt::yellow, Qt::red, Qt::green, Qt::cyan}
                                 << QStringList{"Channel 1", "Channel 2", "Channel 3", "Channel 4"}
                                 << -15.0 << true << none << 50;
        // The post-processing set has five graphs and, alone here, a 100 ms tick instead of 50 ms.
        QTest::newRow("postProcessing")
            << "postProcessing" << QList<QColor>{Qt::yellow, Qt::red, Qt::green, Qt::cyan, orange}
            << QStringList{} << -15.0 << false << none << 100;
        // An unknown name gets no graphs but still a 50 ms tick; graphSets stops after those two
        // checks for it.
        QTest::newRow("unknown set")
            << "ch5" << QList<QColor>{} << QStringList{} << 0.0 << false << none << 50;
    }
    // A language change at run time reaches the texts the plot draws itself.
    void axisTitleFollowsTheLanguage()
    {
        // A translator that loads no file. It answers only for the CustomPlotItem context and two
        // source texts; any other text gets a null string, so Qt falls back to the source text.
        struct Turkish : QTranslator
        {
            QString translate(const char* context, const char* source, const char*,
                              int) const override
            {
                if (QByteArray(context) != "CustomPlotItem")
                    return {};
                if (QByteArray(source) == "Time")
                    return QStringLiteral("Zaman");
                if (QByteArray(source) == "All Signals")
                    return QStringLiteral("Tüm Sinyaller");
                return {};
            }
            // Reports itself as not empty, since without a loaded file the base class would say it
            // is empty.
            bool isEmpty() const override { return false; }
        } turkish;
        auto item = makePlotItem("ch1");
        QCOMPARE(item->customPlot()->xAxis->label(), "Time");
        // The label is compared right after installTranslator, with no event processing, so the
        // item must pick up the new language while that call runs.
        QVERIFY(QCoreApplication::installTranslator(&turkish));
        QCOMPARE(item->customPlot()->xAxis->label(), "Zaman");
        QVERIFY(QCoreApplication::removeTranslator(&turkish));
        // Removing the translator must bring the source text back just as promptly.
        QCOMPARE(item->customPlot()->xAxis->label(), "Time");

        // The signal list's own entry follows too, and the page is told; the file's names stay.
        auto post = makePlotItem("postProcessing");
        post->set_shouldRefreshPlot(false);
        // Names for the five channels; the fifth is left empty.
        post->setLegendNames("Inlet", "Middle", "Outlet", "Exit", "");
        // With the first and third channels shown, the model lists their names and then the
        // all-signals entry, the only translated entry.
        post->setGraphVisibility(true, false, true, false, false);
        QSignalSpy told(post.get(), &CustomPlotItem::signalNamesModelChanged);
        QVERIFY(QCoreApplication::installTranslator(&turkish));
        QCOMPARE(post->getSignalNamesModel(), (QStringList{"Inlet", "Outlet", "Tüm Sinyaller"}));
        // One language change gives exactly one model notification.
        QCOMPARE(told.size(), 1);
        post->addDataPointForPostProcessing(2, 1.0, -7.0);
        // The translated all-signals name must select the statistics: the -7 comes from the third
        // channel (index 2), which is shown.
        post->setMaxMinForSelectedSignal("Tüm Sinyaller");
        QCOMPARE(post->getMinValue(), "-7");
        QVERIFY(QCoreApplication::removeTranslator(&turkish));
        QCOMPARE(post->getSignalNamesModel(), (QStringList{"Inlet", "Outlet", "All Signals"}));
        // With only one channel shown, the model has no all-signals entry, so a language change
        // alters nothing in it.
        post->setGraphVisibility(true, false, false, false, false);
        // Drops the notifications of the steps above, so that only those caused by the next
        // language change are counted.
        told.clear();
        QVERIFY(QCoreApplication::installTranslator(&turkish));
        QCOMPARE(post->getSignalNamesModel(), QStringList{"Inlet"});
        QVERIFY(QCoreApplication::removeTranslator(&turkish));
        // Neither install nor removal may notify when the model text did not change.
        QCOMPARE(told.size(), 0);
    }

    void graphSets()
    {
        QFETCH(QString, name);
        QFETCH(QList<QColor>, pens);
        QFETCH(QStringList, names);
        QFETCH(double, yLower);
        QFETCH(bool, legendVisible);
        QFETCH(QColor, tracerColour);
        QFETCH(int, tickMs);
        auto item = makePlotItem(name);
        QCustomPlot* plot = item->customPlot();
        // One graph per expected pen colour; the colour list also gives the graph order.
        QCOMPARE(plot->graphCount(), pens.size());
        for (int i = 0; i < pens.size(); ++i) {
            QCOMPARE(plot->graph(i)->pen().color(), pens[i]);
            if (!names.isEmpty())
                QCOMPARE(plot->graph(i)->name(), names[i]);
            QVERIFY(plot->graph(i)->visible());
            // Every graph must use the library's adaptive sampling, which thins dense data when it
            // is drawn.
            QVERIFY(plot->graph(i)->adaptiveSampling());
        }
        QCOMPARE(item->refreshIntervalMs(), tickMs);
        // The unknown set has no graphs, so there is no axis, legend or tracer to check.
        if (pens.isEmpty())
            return;
        QVERIFY(rangeIs(yRange(*item), yLower, 15.0));
        QCOMPARE(plot->legend->visible(), legendVisible);
        auto ticker = plot->xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>();
        QVERIFY(ticker);
        QCOMPARE(ticker->dateTimeFormat(), "mm:ss");
        QCOMPARE(ticker->dateTimeSpec(), Qt::UTC);
        // Dragging and zooming only; selection is not among the interactions.
        QCOMPARE(plot->interactions(), QCP::iRangeDrag | QCP::iRangeZoom);
        QCOMPARE(plot->xAxis->label(), "Time");
        QCOMPARE(plot->xAxis->labelFont().weight(), QFont::Bold);
        // No element is antialiased.
        QCOMPARE(plot->notAntialiasedElements(), QCP::aeAll);
        QCPItemTracer* tracer = nullptr;
        // Each pass overwrites tracer, and qobject_cast gives null for any other item type, so the
        // check below holds only if the last item is a tracer.
        for (int i = 0; i < plot->itemCount(); ++i)
            tracer = qobject_cast<QCPItemTracer*>(plot->item(i));
        QVERIFY(tracer);
        if (tracerColour.isValid()) {
            // The single-channel sets tie the tracer to their only graph, with a circle of size 10
            // that snaps to samples (no interpolation) and starts hidden.
            QCOMPARE(tracer->graph(), plot->graph(0));
            QCOMPARE(tracer->brush().color(), tracerColour);
            QCOMPARE(tracer->style(), QCPItemTracer::tsCircle);
            QCOMPARE(tracer->size(), 10.0);
            QVERIFY(!tracer->interpolating());
            QVERIFY(!tracer->visible());
        } else {
            // The multi-graph sets keep a tracer attached to no graph.
            QCOMPARE(tracer->graph(), nullptr);
        }
    }

    void graphNameIsSetOnce()
    {
        // Built directly rather than through the helper, so that no graph name is set yet.
        CustomPlotItem item;
        QSignalSpy changed(&item, &CustomPlotItem::graphNameChanged);
        // An empty name is ignored: no graphs and no tick (interval 0).
        item.setGraphName("");
        QCOMPARE(item.customPlot()->graphCount(), 0);
        QCOMPARE(item.refreshIntervalMs(), 0);
        // The first non-empty name fixes the set for good. The two later names, including the
        // empty one, and the repeated configure call change nothing: one graph stays and one
        // change signal is seen.
        item.setGraphName("ch2");
        item.setGraphName("allFour");
        item.setGraphName("");
        item.configureGraphProperties(); // a slot QML could call again
        QCOMPARE(item.getGraphName(), "ch2");
        QCOMPARE(item.customPlot()->graphCount(), 1);
        QCOMPARE(changed.count(), 1);
    }

    void propertiesAreNormalised_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("stored");
        // Precision is clamped to [0, 10], so -3 becomes 0 and 25 becomes 10.
        QTest::newRow("precision below") << QByteArray("precision") << -3 << 0;
        QTest::newRow("precision above") << QByteArray("precision") << 25 << 10;
        QTest::newRow("precision inside") << QByteArray("precision") << 6 << 6;
        // The theme index is clamped to [0, 1]: dark 0 and light 1, as the theme tests use them.
        QTest::newRow("theme above") << QByteArray("themeIndex") << 7 << 1;
        QTest::newRow("theme below") << QByteArray("themeIndex") << -2 << 0;
    }
    void propertiesAreNormalised()
    {
        QFETCH(QByteArray, property);
        QFETCH(int, written);
        QFETCH(int, stored);
        CustomPlotItem item;
        // setProperty returns true for a declared property even when the setter clamps the value.
        QVERIFY(item.setProperty(property, written));
        QCOMPARE(item.property(property).toInt(), stored);
    }

    void minMaxTexts()
    {
        CustomPlotItem item;
        QSignalSpy changed(&item, &CustomPlotItem::minValueChanged);
        item.setMinValue("2.5");
        QCOMPARE(item.getMinValue(), "2.5");
        // Setting the same text again emits nothing, so the count stays at 1.
        item.setMinValue("2.5");
        QCOMPARE(changed.count(), 1);
        // Text that does not parse as a number is stored as "0", and that counts as a change.
        item.setMinValue("nonsense");
        QCOMPARE(item.getMinValue(), "0");
        QCOMPARE(changed.count(), 2);
    }

    void pointCap_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("pairedKeys"); // every key twice
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<double>("expectedFirstKey");
        // Each graph keeps at most 1,000,000 points and drops the oldest. One point over drops key
        // 0, so the first key is 1; two over drop keys 0 and 1.
        QTest::newRow("one past the cap") << "ch1" << 1'000'001 << false << 1'000'000 << 1.0;
        QTest::newRow("two past the cap") << "ch3" << 1'000'002 << false << 1'000'000 << 2.0;
        QTest::newRow("all four graphs") << "allFour" << 1'000'001 << false << 1'000'000 << 1.0;
        // The cut key is the first one's twin: points equal to it stay.
        QTest::newRow("equal keys at the cut") << "ch1" << 1'000'001 << true << 1'000'001 << 0.0;
        // 1,000,002 points give every key from 0 to 500000 twice. Dropping two removes both key-0
        // points, which leaves 1,000,000 and a first key of 1.
        QTest::newRow("equal keys past the cut") << "ch1" << 1'000'002 << true << 1'000'000 << 1.0;
    }
    void pointCap()
    {
        QFETCH(QString, name);
        QFETCH(int, points);
        QFETCH(bool, pairedKeys);
        QFETCH(int, expectedCount);
        QFETCH(double, expectedFirstKey);
        auto item = makePlotItem(name);
        item->setIsAutoScaleEnabled(false);
        for (int i = 0; i < points; ++i) {
            // Integer division before the conversion, so that two points share each key.
            const double key = pairedKeys ? double(i / 2) : double(i);
            if (name == "allFour")
                item->addDataPointToAll(key, 1, 2, 3, 4);
            else
                item->addDataPoint(key, 1);
        }
        QCustomPlot* plot = item->customPlot();
        for (int g = 0; g < plot->graphCount(); ++g) {
            QCOMPARE(plot->graph(g)->dataCount(), expectedCount);
            QCOMPARE(plot->graph(g)->data()->constBegin()->key, expectedFirstKey);
            // The newest point must survive every cut: the key of the last index fed.
            QCOMPARE((plot->graph(g)->data()->constEnd() - 1)->key,
                     pairedKeys ? double((points - 1) / 2) : double(points - 1));
        }
    }

    // A live item draws again only when what it shows changed and someone can see it: points
    // past the right edge after the first one, or any point while the item is hidden, cost no
    // frame; a hidden item draws what it missed as soon as it is shown.
    void redrawsOnlyChangedShownPicture_data()
    {
        QTest::addColumn<QList<double>>("earlier");
        QTest::addColumn<double>("key");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("redrawn");
        QTest::newRow("inside the view") << QList<double>{5.0} << 6.0 << false << true;
        // 12 is the first point beyond the 0–10 view, so it still redraws; 13 after it changes
        // nothing on screen.
        QTest::newRow("first past the right edge") << QList<double>{5.0} << 12.0 << false << true;
        QTest::newRow("further past the edge")
            << QList<double>{5.0, 12.0} << 13.0 << false << false;
        // An out-of-order key that falls back inside the view redraws even though newer points lie
        // past the edge.
        QTest::newRow("out of order, inside") << QList<double>{5.0, 12.0} << 7.0 << false << true;
        QTest::newRow("hidden item") << QList<double>{5.0} << 6.0 << true << false;
    }
    void redrawsOnlyChangedShownPicture()
    {
        QFETCH(QList<double>, earlier);
        QFETCH(double, key);
        QFETCH(bool, hidden);
        QFETCH(bool, redrawn);
        // Built with the time scale at 0.1, so ch1's 50 ms tick becomes 5 ms and 100 ms of waiting
        // covers twenty ticks. The scale is put back right after construction.
        kolix::platform::setTimeScale(0.1);
        auto item = makePlotItem("ch1");
        kolix::platform::setTimeScale(1.0);
        item->set_shouldRefreshPlot(false);
        item->setIsAutoScaleEnabled(false);
        // A fixed 0–10 s view, so that the rows' keys fall inside or past its right edge as
        // planned.
        item->customPlot()->xAxis->setRange(0.0, 10.0);
        for (double k : earlier) {
            // Each earlier point waits until its frame has been drawn, so the baseline frame below
            // already contains it.
            const qint64 frame = item->renderedFrame().cacheKey();
            item->addDataPoint(k, 1.0);
            QTRY_VERIFY_WITH_TIMEOUT(item->renderedFrame().cacheKey() != frame, kWaitMs);
        }
        // Hidden as a page hides the tabs it does not show: through an item above it.
        QQuickItem tab;
        // The item sits in a parent whose visibility hides it, the way a page hides a tab.
        item->setParentItem(&tab);
        tab.setVisible(!hidden);
        const qint64 frame = item->renderedFrame().cacheKey();
        item->addDataPoint(key, 2.0);
        // Twenty ticks: enough for a redraw that was due.
        QTest::qWait(100);
        // The cache key changes only when a new frame image was made, so this tells whether a
        // redraw happened.
        QCOMPARE(item->renderedFrame().cacheKey() != frame, redrawn);
        if (hidden) {
            tab.setVisible(true);
            // Checked without waiting: showing the item must draw the missed point at once.
            QVERIFY(item->renderedFrame().cacheKey() != frame);
        }
    }

    // The tick runs only while it has something to do: the item is shown and follows the
    // data, or its picture changed; a paused item stops ticking once it drew the change.
    void refreshTickRunsOnlyWithWork_data()
    {
        QTest::addColumn<bool>("following");
        QTest::addColumn<bool>("hidden");
        // A key of 0 means no extra sample is fed.
        QTest::addColumn<double>("key");   // of a sample fed once the item settled; 0: none
        QTest::addColumn<bool>("ticking"); // right after that sample
        QTest::newRow("following, shown") << true << false << 0.0 << true;
        QTest::newRow("following, hidden") << true << true << 0.0 << false;
        QTest::newRow("paused, nothing new") << false << false << 0.0 << false;
        QTest::newRow("paused, new point in view") << false << false << 5.0 << true;
        QTest::newRow("paused, further past the edge") << false << false << 13.0 << false;
        QTest::newRow("paused, hidden, new point in view") << false << true << 5.0 << false;
    }
    void refreshTickRunsOnlyWithWork()
    {
        QFETCH(bool, following);
        QFETCH(bool, hidden);
        QFETCH(double, key);
        QFETCH(bool, ticking);
        // Built at time scale 0.1, so that the settling waits below are short. refreshIntervalMs
        // reports 0 when the tick is stopped.
        kolix::platform::setTimeScale(0.1);
        auto item = makePlotItem("ch1");
        kolix::platform::setTimeScale(1.0);
        const int tick = item->refreshIntervalMs();
        QVERIFY(tick > 0);
        item->setIsAutoScaleEnabled(false);
        item->set_shouldRefreshPlot(following);
        if (!following) {
            item->customPlot()->xAxis->setRange(0.0, 10.0);
            // The first point past the edge is a change to draw, so a paused item ticks until it
            // has drawn it.
            item->addDataPoint(12.0, 1.0); // the first point past the right edge
        }
        QQuickItem tab;
        item->setParentItem(&tab);
        tab.setVisible(!hidden);
        // Lets the redraw queued by the range change run before the tick state is read.
        QCoreApplication::processEvents(); // the redraw the range change queued
        if (following && !hidden)
            QCOMPARE(item->refreshIntervalMs(), tick);
        else
            QTRY_COMPARE_WITH_TIMEOUT(item->refreshIntervalMs(), 0, kWaitMs);
        if (key > 0)
            item->addDataPoint(key, 2.0);
        // Read right after the sample: only a shown paused item with a new point inside the view
        // starts ticking again.
        QCOMPARE(item->refreshIntervalMs(), ticking ? tick : 0);
        // A paused item that started ticking stops again once it has drawn the point.
        if (!following)
            QTRY_COMPARE_WITH_TIMEOUT(item->refreshIntervalMs(), 0, kWaitMs);
        // Ticking again as soon as it follows the data on screen.
        tab.setVisible(true);
        item->set_shouldRefreshPlot(true);
        // Compared without waiting: shown and following, the tick restarts while the setter runs.
        QCOMPARE(item->refreshIntervalMs(), tick);
    }

    // A hidden item does not move its window along; shown again, it moves it to the newest
    // sample and draws before the next tick.
    void hiddenItemCatchesUpWhenShown()
    {
        auto item = makePlotItem("ch1");
        QQuickItem tab;
        item->setParentItem(&tab);
        tab.setVisible(false);
        const QCPRange before = xRange(*item);
        // updateTime moves the following window's right edge for a shown item; here it must not,
        // while the item is hidden.
        item->updateTime(1000.0);
        item->addDataPoint(999.9, 1.0);
        QTest::qWait(100);
        // After 100 ms, about two 50 ms ticks, the range is still the initial one.
        QVERIFY(rangeIs(xRange(*item), before.lower, before.upper));
        const qint64 frame = item->renderedFrame().cacheKey();
        tab.setVisible(true);
        // Once shown, the 8 s window ends 8/32 = 0.25 s past the time, at [992.25, 1000.25],
        // checked without waiting, and a new frame exists.
        QVERIFY(rangeIs(xRange(*item), 1000.25 - 8.0, 1000.25));
        QVERIFY(item->renderedFrame().cacheKey() != frame);
    }

    // Paused while hidden, a tab shows the data up to the pause, not its empty first window.
    void hiddenItemPausedShowsTheDataUpToThePause()
    {
        auto item = makePlotItem("ch1");
        QQuickItem tab;
        item->setParentItem(&tab);
        tab.setVisible(false);
        item->updateTime(1000.0);
        item->addDataPoint(999.9, 1.0);
        // Paused after the first time: the data up to 1000 must be what a later show displays.
        item->set_shouldRefreshPlot(false);
        item->updateTime(2000.0);
        item->addDataPoint(1999.9, 1.0);
        tab.setVisible(true);
        // On show, the window of the time before the pause, not the empty initial window and not
        // the later time.
        QVERIFY(rangeIs(xRange(*item), 1000.25 - 8.0, 1000.25));
        item->set_shouldRefreshPlot(true);
        // Resuming follows again, up to the later time.
        QTRY_VERIFY_WITH_TIMEOUT(rangeIs(xRange(*item), 2000.25 - 8.0, 2000.25), kWaitMs);
    }

    void tickFollowsNewestSample()
    {
        auto item = makePlotItem("ch1");
        item->updateTime(1000.0);
        // The newest sample sits a thirty-second of the window left of the right edge.
        QTRY_VERIFY_WITH_TIMEOUT(rangeIs(xRange(*item), 1000.25 - 8.0, 1000.25), kWaitMs);
        item->set_shouldRefreshPlot(false);
        item->updateTime(2000.0);
        // Paused, a later time and sample must not move the view.
        item->addDataPoint(1999.0, 1.0);
        const QImage before = item->renderedFrame();
        // A tick still draws the new point, but leaves the view where it was.
        QTRY_VERIFY_WITH_TIMEOUT(item->renderedFrame().cacheKey() != before.cacheKey() ||
                                     item->renderedFrame() != before,
                                 kWaitMs);
        QVERIFY(rangeIs(xRange(*item), 1000.25 - 8.0, 1000.25));
    }

    void windowTracking_data()
    {
        QTest::addColumn<bool>("following");
        QTest::addColumn<int>("wheelDelta"); // 0: set the range directly
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("expectedWindow");
        // A wheel step in narrows the 8 s window to 8 × 0.9 = 7.2; a step out widens it to 8 × 1.1
        // = 8.8.
        QTest::newRow("wheel in") << true << 120 << 0.0 << 7.2;
        QTest::newRow("wheel out") << true << -120 << 0.0 << 8.8;
        // Direct ranges are clamped to a window of 0.5 s to 3600 s; a 20 s range stays as it is.
        QTest::newRow("narrower than allowed") << true << 0 << 0.2 << 0.5;
        QTest::newRow("wider than allowed") << true << 0 << 5000.0 << 3600.0;
        QTest::newRow("within limits") << true << 0 << 20.0 << 20.0;
        // Paused, a wheel step does not change the following window, which stays at 8 s.
        QTest::newRow("not following") << false << 120 << 0.0 << 8.0;
    }
    void windowTracking()
    {
        QFETCH(bool, following);
        QFETCH(int, wheelDelta);
        QFETCH(double, span);
        QFETCH(double, expectedWindow);
        auto item = makePlotItem("ch2");
        item->updateTime(500.0);
        item->set_shouldRefreshPlot(following);
        // Only the x axis zooms, so the wheel rows change the window width.
        item->setZoomAxis("X");
        // Starts from the default 8 s window ending 0.25 s after the time.
        item->customPlot()->xAxis->setRange(500.25 - 8.0, 500.25);
        if (wheelDelta != 0) {
            // The wheel event is built at the centre of a 640 × 480 item with a vertical angle
            // delta only; 120 is one notch.
            QWheelEvent wheel(QPointF(320, 240), QPointF(320, 240), QPoint(), QPoint(0, wheelDelta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            item->wheelEvent(&wheel);
        } else {
            item->customPlot()->xAxis->setRange(500.0 - span, 500.0);
        }
        // The window width taken from the last range change (wheel or direct) must be exact.
        QCOMPARE(item->followingWindowSec(), expectedWindow);
        // Later ticks place the right edge window/32 after the time. For 20 s that gives [480.625,
        // 500.625].
        if (following) // later ticks keep the new width
            QTRY_VERIFY_WITH_TIMEOUT(rangeIs(xRange(*item),
                                             500.0 + expectedWindow / 32.0 - expectedWindow,
                                             500.0 + expectedWindow / 32.0),
                                     kWaitMs);
    }

    void wheelZoomsChosenAxes_data()
    {
        QTest::addColumn<QString>("zoomAxis");
        QTest::addColumn<int>("delta");
        QTest::addColumn<double>("xFactor");
        QTest::addColumn<double>("yFactor");
        // In is a factor of 0.9 and out 1.1, about the centre of the range on each chosen axis.
        QTest::newRow("x in") << "X" << 120 << 0.9 << 1.0;
        QTest::newRow("x out") << "X" << -120 << 1.1 << 1.0;
        QTest::newRow("y in") << "Y" << 120 << 1.0 << 0.9;
        QTest::newRow("both") << "XY" << 120 << 0.9 << 0.9;
        // Lower-case "x" zooms both axes, and a delta of 0 zooms out.
        QTest::newRow("lower case means both") << "x" << -120 << 1.1 << 1.1;
        QTest::newRow("no turn zooms out") << "XY" << 0 << 1.1 << 1.1;
    }
    void wheelZoomsChosenAxes()
    {
        QFETCH(QString, zoomAxis);
        QFETCH(int, delta);
        QFETCH(double, xFactor);
        QFETCH(double, yFactor);
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        // Ranges centred on 105 (half-width 5) and 2 (half-width 4). One x-in step gives [100.5,
        // 109.5].
        item->customPlot()->xAxis->setRange(100.0, 110.0);
        item->customPlot()->yAxis->setRange(-2.0, 6.0);
        item->setZoomAxis(zoomAxis);
        // The event is at pixel (10, 10), yet the expected ranges stay centred on the range
        // centres, not on that point.
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        item->wheelEvent(&wheel);
        QVERIFY(rangeIs(xRange(*item), 105.0 - 5.0 * xFactor, 105.0 + 5.0 * xFactor));
        QVERIFY(rangeIs(yRange(*item), 2.0 - 4.0 * yFactor, 2.0 + 4.0 * yFactor));
    }

    void rubberBandAndSlider()
    {
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        QCustomPlot* plot = item->customPlot();
        plot->xAxis->setRange(0.0, 100.0);
        plot->yAxis->setRange(-10.0, 10.0);
        // Renders once so that coordToPixel uses the laid-out axis rect.
        item->renderNow();
        const double left = plot->xAxis->coordToPixel(20.0);
        const double right = plot->xAxis->coordToPixel(60.0);
        const double top = plot->yAxis->coordToPixel(5.0);
        const double bottom = plot->yAxis->coordToPixel(-5.0);
        // The band spans the pixels of x 20..60 and y 5..-5; screen y grows downward, so the top
        // comes from 5.
        item->zoomWithRubberBand(left, top, right - left, bottom - top);
        QVERIFY(rangeIs(xRange(*item), 20.0, 60.0));
        QVERIFY(rangeIs(yRange(*item), -5.0, 5.0));
        // A band without height leaves that axis alone.
        item->zoomWithRubberBand(left, top, right - left, 0.0);
        QVERIFY(rangeIs(yRange(*item), -5.0, 5.0));

        // The slider value becomes the right edge of an 8 s window, whatever width was shown
        // before (40 s here).
        item->onSliderValueChanged(1234.0);
        QVERIFY(rangeIs(xRange(*item), 1226.0, 1234.0));

        auto live = makePlotItem("ch1");
        live->customPlot()->xAxis->setRange(0.0, 20.0);
        // On a live item, a direct 20 s range becomes the following window.
        QCOMPARE(live->followingWindowSec(), 20.0);
        live->onSliderValueChanged(50.0);
        // Moving the slider resets the following window to 8 s.
        QCOMPARE(live->followingWindowSec(), 8.0);
    }

    void dragPansThePlot()
    {
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        QCustomPlot* plot = item->customPlot();
        plot->xAxis->setRange(0.0, 100.0);
        item->renderNow();
        // Pixels per data unit on x, used to drag exactly 10 units.
        const double pxPerUnit = plot->xAxis->coordToPixel(1.0) - plot->xAxis->coordToPixel(0.0);
        const QPointF start(320, 240);
        const QPointF end = start + QPointF(10 * pxPerUnit, 0);
        QMouseEvent press(QEvent::MouseButtonPress, start, start, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, end, end, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, end, end, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        item->mousePressEvent(&press);
        item->mouseMoveEvent(&move);
        // Dragging right by 10 units pans the view left: 0..100 becomes about -10..90.
        item->mouseReleaseEvent(&release);
        // The plot works in whole pixels: allow one pixel's worth.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(xRange(*item).lower + 10.0) < 1.0 / pxPerUnit, kWaitMs);
        // Panning keeps the width of 100.
        QVERIFY(rangeIs(xRange(*item), xRange(*item).lower, xRange(*item).lower + 100.0));
    }

    void hoverReadout_data()
    {
        QTest::addColumn<double>("atKey");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<QString>("valueText");
        // 0.6 lies before the midpoint (base + 0.625) and snaps to the first sample; 0.7 lies
        // after it and snaps to the second. Times are local: 17:30 in the fixed zone.
        QTest::newRow("nearer the first") << kBaseKey + 0.6 << 3 << "17:30:00.000"
                                          << "1.250";
        QTest::newRow("nearer the second") << kBaseKey + 0.7 << 3 << "17:30:01.250"
                                           << "-2.750";
        // With precision 0, -2.75 is written as "-3".
        QTest::newRow("no decimals") << kBaseKey + 1.2 << 0 << "17:30:01.250"
                                     << "-3";
    }
    void hoverReadout()
    {
        QFETCH(double, atKey);
        QFETCH(int, precision);
        QFETCH(QString, timeText);
        QFETCH(QString, valueText);
        auto item = makeHoverItem();
        item->setPrecision(precision);
        item->renderNow();
        QSignalSpy label(item.get(), &CustomPlotItem::labelPositionChanged);
        // Fractional coordinates check the reported position: x is rounded and y 100.4 becomes
        // 100.
        const QPointF at(item->customPlot()->xAxis->coordToPixel(atKey) + 0.3, 100.4);
        QHoverEvent enter(QEvent::HoverEnter, at, at, at);
        // The label must become visible on entering the plot.
        item->hoverEnterEvent(&enter);
        QVERIFY(item->getShouldLabelBeVisible());
        QHoverEvent move(QEvent::HoverMove, at, at, at);
        item->hoverMoveEvent(&move);
        // Only the move emits a position; the enter emits none.
        QCOMPARE(label.count(), 1);
        const QList<QVariant> args = label.takeFirst();
        // The arguments are position, graph set name, time text, value text, and true when a
        // sample is shown.
        QCOMPARE(args[0].toPoint(), QPoint(qRound(at.x()), 100));
        QCOMPARE(args[1].toString(), "ch3");
        QCOMPARE(args[2].toString(), timeText);
        QCOMPARE(args[3].toString(), valueText);
        QCOMPARE(args[4].toBool(), true);
    }

    // Qt Quick repeats the last hover at every frame while the pointer rests: a frame for a
    // tracer that stayed on its sample would bring the next repeat, and a paused plot under a
    // resting pointer would draw at the full frame rate.
    void hoverDrawsOnlyWhenTheTracerMoves_data()
    {
        QTest::addColumn<double>("nextKey");
        QTest::addColumn<bool>("redrawn");
        // 0.2 and 0.4 both lie before the midpoint (0.625), so the tracer stays on the first
        // sample; 1.0 moves it to the second.
        QTest::newRow("pointer at rest") << kBaseKey + 0.2 << false;
        QTest::newRow("same sample, other pixel") << kBaseKey + 0.4 << false;
        QTest::newRow("another sample") << kBaseKey + 1.0 << true;
    }
    void hoverDrawsOnlyWhenTheTracerMoves()
    {
        QFETCH(double, nextKey);
        QFETCH(bool, redrawn);
        auto item = makeHoverItem();
        // Each move is followed by event processing, so that any redraw it queued has run before
        // the frame is compared.
        const auto hoverAt = [&item](double key) {
            const QPointF at(item->customPlot()->xAxis->coordToPixel(key), 100.0);
            QHoverEvent move(QEvent::HoverMove, at, at, at);
            item->hoverMoveEvent(&move);
            QCoreApplication::processEvents();
        };
        const QPointF start(item->customPlot()->xAxis->coordToPixel(kBaseKey + 0.2), 100.0);
        QHoverEvent enter(QEvent::HoverEnter, start, start, start);
        item->hoverEnterEvent(&enter);
        hoverAt(kBaseKey + 0.2);
        const qint64 frame = item->renderedFrame().cacheKey();
        QSignalSpy label(item.get(), &CustomPlotItem::labelPositionChanged);
        hoverAt(nextKey);
        QCOMPARE(item->renderedFrame().cacheKey() != frame, redrawn);
        // The label position is reported on every move, even when no frame was drawn.
        QCOMPARE(label.count(), 1);
    }

    void hoverLeaveReportsPixels()
    {
        auto item = makePlotItem("ch3");
        item->addDataPoint(kBaseKey, 1.0);
        QSignalSpy label(item.get(), &CustomPlotItem::labelPositionChanged);
        QSignalSpy visible(item.get(), &CustomPlotItem::shouldLabelBeVisibleChanged);
        // Fractional pixels; 120.5 rounds to 121 and 40.4 rounds to 40.
        const QPointF at(120.5, 40.4);
        QHoverEvent enter(QEvent::HoverEnter, at, at, at);
        item->hoverEnterEvent(&enter);
        QHoverEvent leave(QEvent::HoverLeave, at, at, at);
        item->hoverLeaveEvent(&leave);
        // Two visibility changes: shown on enter, hidden on leave.
        QCOMPARE(visible.count(), 2);
        QCOMPARE(label.count(), 1);
        const QList<QVariant> args = label.takeFirst();
        QCOMPARE(args[0].toPoint(), QPoint(121, 40));
        // Away from the plot, the time and value fields carry the pixel coordinates as text, and
        // the last argument is false.
        QCOMPARE(args[2].toString(), "121");
        QCOMPARE(args[3].toString(), "40");
        QCOMPARE(args[4].toBool(), false);
    }

    void hoverIsQuietWhilePlotting()
    {
        auto item = makePlotItem("ch1");
        item->addDataPoint(kBaseKey, 1.0);
        // While plotting is active, hover and drag must emit nothing and leave the label hidden.
        item->setIsPlottingActive(true);
        QSignalSpy label(item.get(), &CustomPlotItem::labelPositionChanged);
        QSignalSpy visible(item.get(), &CustomPlotItem::shouldLabelBeVisibleChanged);
        const QPointF at(100, 100);
        QHoverEvent enter(QEvent::HoverEnter, at, at, at);
        QHoverEvent move(QEvent::HoverMove, at, at, at);
        QHoverEvent leave(QEvent::HoverLeave, at, at, at);
        item->hoverEnterEvent(&enter);
        item->hoverMoveEvent(&move);
        item->hoverLeaveEvent(&leave);
        QMouseEvent drag(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        item->mouseMoveEvent(&drag);
        QCOMPARE(label.count(), 0);
        QCOMPARE(visible.count(), 0);
        QVERIFY(!item->getShouldLabelBeVisible());
    }

    // Colours are read back from the rendered frame: background, an axis line and one flat
    // signal per graph.
    void themeColoursInTheFrame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QList<QColor>>("series");
        // The dark theme background; the light theme uses white with near-black text.
        const QColor dark(49, 54, 59);
        const QColor ink(26, 26, 26);
        QTest::newRow("ch2 dark") << "ch2" << 0 << dark << QColor(Qt::white)
                                  << QList<QColor>{Qt::red};
        // In the light theme the series take darker colours rather than the dark theme's pens.
        QTest::newRow("ch2 light")
            << "ch2" << 1 << QColor(Qt::white) << ink << QList<QColor>{QColor(192, 57, 43)};
        QTest::newRow("ch4 light")
            << "ch4" << 1 << QColor(Qt::white) << ink << QList<QColor>{QColor(14, 116, 144)};
        QTest::newRow("allFour light") << "allFour" << 1 << QColor(Qt::white) << ink
                                       << QList<QColor>{QColor(181, 137, 0), QColor(192, 57, 43),
                                                        QColor(30, 132, 73), QColor(14, 116, 144)};
        QTest::newRow("allFour dark") << "allFour" << 0 << dark << QColor(Qt::white)
                                      << QList<QColor>{Qt::yellow, Qt::red, Qt::green, Qt::cyan};
    }
    void themeColoursInTheFrame()
    {
        QFETCH(QString, name);
        QFETCH(int, theme);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        QFETCH(QList<QColor>, series);
        auto item = makeStillThemedItem(name, theme, 0.0, 10.0);
        QCustomPlot* plot = item->customPlot();
        // Four flat levels, one per graph in allFour; the single-graph sets use -4.
        const double levels[] = {-10.0, -4.0, 4.0, 10.0};
        // 21 samples every 0.5 s across 0..10, so every column in between has a line to sample.
        for (double key = 0.0; key <= 10.0; key += 0.5) {
            if (name == "allFour")
                item->addDataPointToAll(key, levels[0], levels[1], levels[2], levels[3]);
            else
                item->addDataPoint(key, levels[1]);
        }
        item->renderNow();
        const QImage frame = item->renderedFrame();
        // The frame size the helper gives by default.
        QCOMPARE(frame.size(), QSize(640, 480));
        // The corner pixel lies outside the plot area and shows the plain background.
        QCOMPARE(frame.pixelColor(2, 2).rgb(), background.rgb());
        const int middleX = int(plot->xAxis->coordToPixel(5.0));
        // The pixel row of y = 0, searched for the axis line in the text colour.
        const int middleY = int(plot->yAxis->coordToPixel(0.0));
        QVERIFY(columnHasColour(frame, middleX, background));
        QVERIFY2(rowHasColour(frame, middleY, text), "no axis line in the text colour");
        for (const QColor& c : series)
            QVERIFY2(columnHasColour(frame, middleX, c), qPrintable(c.name()));
        QCOMPARE(plot->xAxis->tickLabelColor(), text);
        QCOMPARE(plot->yAxis->labelColor(), text);
    }

    // Where the tracer follows no graph it is the library's crosshair, drawn across the plot
    // at its (0, 0) until the pointer moves it: it must show in the theme's text colour.
    void crosshairInTheThemesTextColour_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("text");
        const QColor ink(26, 26, 26);
        QTest::newRow("allFour dark") << "allFour" << 0 << QColor(Qt::white);
        QTest::newRow("allFour light") << "allFour" << 1 << ink;
        QTest::newRow("postProcessing dark") << "postProcessing" << 0 << QColor(Qt::white);
        QTest::newRow("postProcessing light") << "postProcessing" << 1 << ink;
    }
    void crosshairInTheThemesTextColour()
    {
        QFETCH(QString, name);
        QFETCH(int, theme);
        QFETCH(QColor, text);
        auto item = makeStillThemedItem(name, theme, -5.0, 5.0);
        QCustomPlot* plot = item->customPlot();
        item->renderNow();
        const QImage frame = item->renderedFrame();
        // Rounded to the nearest pixel column, where the vertical crosshair line is drawn at x =
        // 0.
        const int zeroX = int(std::lround(plot->xAxis->coordToPixel(0.0)));
        QVERIFY2(columnHasColour(frame, zeroX, text), "no crosshair in the text colour");
        // The library's default black must not show in that column.
        QVERIFY2(!columnHasColour(frame, zeroX, Qt::black), "a black crosshair");
    }

    void graphVisibilityAndSignalNames_data()
    {
        QTest::addColumn<QList<bool>>("flags");
        QTest::addColumn<QStringList>("model");
        // Two or more shown channels add the all-signals entry after their names; one shown
        // channel lists only its name; none gives an empty model.
        QTest::newRow("two channels") << QList<bool>{true, false, true, false, false}
                                      << QStringList{"Inlet", "Outlet", "All Signals"};
        QTest::newRow("one channel")
            << QList<bool>{false, false, true, false, false} << QStringList{"Outlet"};
        QTest::newRow("none") << QList<bool>{false, false, false, false, false} << QStringList{};
    }
    void graphVisibilityAndSignalNames()
    {
        QFETCH(QList<bool>, flags);
        QFETCH(QStringList, model);
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        item->setLegendNames("Inlet", "Middle", "Outlet", "Exit", "");
        item->setGraphVisibility(flags[0], flags[1], flags[2], flags[3], flags[4]);
        QCOMPARE(item->getSignalNamesModel(), model);
        QCustomPlot* plot = item->customPlot();
        // The legend stays visible even when no channel is shown.
        QVERIFY(plot->legend->visible());
        QStringList legend;
        for (int i = 0; i < plot->legend->itemCount(); ++i)
            legend
                << static_cast<QCPPlottableLegendItem*>(plot->legend->item(i))->plottable()->name();
        // The legend must match the model without the all-signals entry.
        model.removeAll("All Signals");
        QCOMPARE(legend, model);
    }

    void statisticsOfASignal_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        // Inlet holds 1.23456789 and -2. Six significant digits give "1.23457".
        QTest::newRow("one graph, six digits") << "Inlet"
                                               << "-2"
                                               << "1.23457";
        // Over the shown first and third channels the minimum is -7. The hidden second channel's
        // 100 is left out of the maximum.
        QTest::newRow("over the shown graphs") << "All Signals"
                                               << "-7"
                                               << "1.23457";
        // Names are matched case-sensitively, so "inlet" is unknown and both figures read "0".
        QTest::newRow("unknown name") << "inlet"
                                      << "0"
                                      << "0";
        QTest::newRow("encoder without points") << "Encoder"
                                                << "0"
                                                << "0";
    }
    void statisticsOfASignal()
    {
        QFETCH(QString, signal);
        QFETCH(QString, min);
        QFETCH(QString, max);
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        item->setLegendNames("Inlet", "Middle", "Outlet", "Exit", "");
        item->addDataPointForPostProcessing(0, 1.0, 1.23456789);
        item->addDataPointForPostProcessing(0, 2.0, -2.0);
        item->addDataPointForPostProcessing(1, 1.0, 100.0); // hidden below
        item->addDataPointForPostProcessing(2, 1.0, -7.0);
        item->setGraphVisibility(true, false, true, false, false);
        // Computes the min and max texts of the named signal from the data present at this point.
        item->setMaxMinForSelectedSignal(signal);
        QCOMPARE(item->getMinValue(), min);
        QCOMPARE(item->getMaxValue(), max);
    }

    void allSignalsWithNothingShownKeepsFigures()
    {
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        item->setMinValue("-1");
        item->setMaxValue("4");
        item->setGraphVisibility(false, false, false, false, false);
        // With nothing shown, the all-signals choice leaves the earlier figures as they were.
        item->setMaxMinForSelectedSignal("All Signals");
        QCOMPARE(item->getMinValue(), "-1");
        QCOMPARE(item->getMaxValue(), "4");
    }

    void autoScaleAddsMargins()
    {
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        item->addDataPointForPostProcessing(0, 10.0, -1.0);
        item->addDataPointForPostProcessing(0, 20.0, 3.0);
        item->setGraphVisibility(true, false, false, false, false);
        // y spans -1..3, a span of 4. A 5 % margin of 0.2 on each side gives -1.2..3.2, while x
        // fits 10..20 exactly.
        QVERIFY(rangeIs(yRange(*item), -1.2, 3.2));
        QVERIFY(rangeIs(xRange(*item), 10.0, 20.0));
    }

    // The live autoscale every second, scaled down so that the test need not wait for it.
    void liveAutoscale_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hideExtreme");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        // Inside the 0..10 view the values are 1, 5, 2, -4, 5 and 6. A 10 % margin of the span 10
        // gives -5..7.
        QTest::newRow("four graphs, 10 % margins") << "allFour" << false << -5.0 << 7.0;
        // Hiding the -4 graph leaves 1..6. A margin of 0.5 on each side gives 0.5..6.5.
        QTest::newRow("hidden graph left out") << "allFour" << true << 0.5 << 6.5;
        // One channel fits its points with no margin: 1..5.
        QTest::newRow("one channel fits its points") << "ch1" << false << 1.0 << 5.0;
    }
    void liveAutoscale()
    {
        QFETCH(QString, name);
        QFETCH(bool, hideExtreme);
        QFETCH(double, lower);
        QFETCH(double, upper);
        // Built at time scale 0.001, so the once-a-second autoscale runs every millisecond.
        kolix::platform::setTimeScale(0.001);
        auto item = makePlotItem(name);
        kolix::platform::setTimeScale(1.0);
        item->set_shouldRefreshPlot(false);
        item->customPlot()->xAxis->setRange(0.0, 10.0);
        if (hideExtreme)
            item->setGraphVisibility(true, true, false, true, false);
        const auto feed = [&](double key, double a, double b) {
            if (name == "allFour")
                item->addDataPointToAll(key, a, 2.0, -4.0, b);
            else
                item->addDataPoint(key, a);
        };
        feed(1.0, 1.0, 5.0);
        feed(2.0, 5.0, 6.0);
        feed(50.0, 100.0, 100.0); // outside the shown time range
        // The comma expression feeds another sample, outside the view, before each check, so that
        // the autoscale has a new sample to run on.
        QTRY_VERIFY_WITH_TIMEOUT((feed(50.0, 3.0, 6.0), rangeIs(yRange(*item), lower, upper)),
                                 kWaitMs);
    }

    // Rescaling runs once a second at most, however fast samples come (scaled: 100 ms); a
    // rising feed moves the range at every rescale.
    void liveAutoscaleRunsOnceASecond()
    {
        auto item = makePlotItem("ch1");
        item->set_shouldRefreshPlot(false);
        // A huge x range keeps every sample in view, so each rescale sees the rising values.
        item->customPlot()->xAxis->setRange(0.0, 1e9);
        // Set after the item exists and still expected to give a 100 ms rescale period; the guard
        // restores it on every exit.
        kolix::platform::setTimeScale(0.1);
        const auto restore = qScopeGuard([] { kolix::platform::setTimeScale(1.0); });
        QList<qint64> rescaledAt;
        QCPRange shown = yRange(*item);
        QElapsedTimer clock;
        clock.start();
        // Feeds rising values for 350 ms and records when the y range changed.
        for (int i = 0; clock.elapsed() < 350; ++i) {
            item->addDataPoint(i, i);
            if (yRange(*item) != shown) {
                shown = yRange(*item);
                rescaledAt << clock.elapsed();
            }
        }
        const qint64 fedMs = clock.elapsed();
        QVERIFY(!rescaledAt.isEmpty());
        // No rescale before the first period has passed.
        QVERIFY2(rescaledAt.first() >= 100, qPrintable(QString::number(rescaledAt.first())));
        // At most one rescale per 100 ms: 350 ms of feeding allows three.
        QVERIFY2(rescaledAt.size() <= fedMs / 100, qPrintable(QString::number(rescaledAt.size())));
    }

    // While the plot follows the data, the live autoscale's new range waits for the tick,
    // which draws the moving view anyway: drawn at once it would cost a second frame.
    void liveAutoscaleWaitsForTheTick()
    {
        // Built at time scale 100, so ch2's 50 ms tick becomes 5 s and does not fire during the
        // test.
        kolix::platform::setTimeScale(100.0); // a tick far away
        auto item = makePlotItem("ch2");
        // The autoscale period becomes 1 ms, so it is due after the 5 ms wait.
        kolix::platform::setTimeScale(0.001); // an autoscale due at once
        const auto restore = qScopeGuard([] { kolix::platform::setTimeScale(1.0); });
        item->customPlot()->xAxis->setRange(kBaseKey - 4.0, kBaseKey + 4.0);
        item->addDataPoint(kBaseKey, 1.0);
        QTest::qWait(5);
        const qint64 frame = item->renderedFrame().cacheKey();
        const QCPRange before = yRange(*item);
        item->addDataPoint(kBaseKey + 0.5, 9.0);
        QCoreApplication::processEvents();
        // The range moved but no frame was drawn for it, and the tick is still running to draw it.
        QVERIFY(yRange(*item) != before);
        QCOMPARE(item->renderedFrame().cacheKey(), frame);
        QVERIFY(item->refreshIntervalMs() > 0);
    }

    void allHiddenLeavesLiveRange()
    {
        kolix::platform::setTimeScale(0.001);
        auto item = makePlotItem("allFour");
        kolix::platform::setTimeScale(1.0);
        item->set_shouldRefreshPlot(false);
        // With every graph hidden, no rescale may touch the y range.
        item->setGraphVisibility(false, false, false, false, false);
        item->customPlot()->yAxis->setRange(-3.0, 3.0);
        QElapsedTimer clock;
        clock.start();
        // 20 ms of feeding is many autoscale periods at time scale 0.001.
        while (clock.elapsed() < 20)
            item->addDataPointToAll(1.0, 50, 60, 70, 80);
        QVERIFY(rangeIs(yRange(*item), -3.0, 3.0));
    }

    void clearing()
    {
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        item->addDataPointForPostProcessing(0, 1.0, 2.0);
        // Index 4 is the fifth graph; data in two graphs, with both shown.
        item->addDataPointForPostProcessing(4, 1.0, 2.0);
        item->setGraphVisibility(true, true, false, false, false);
        item->setMaxMinForSelectedSignal("All Signals");
        QVERIFY(item->checkIfDataExistsInGraph());
        QSignalSpy minChanged(item.get(), &CustomPlotItem::minValueChanged);
        // Clearing removes all data, resets the minimum to "0" with a signal, empties the legend
        // and hides it, and empties the model.
        item->clearCurrentGraph();
        QVERIFY(!item->checkIfDataExistsInGraph());
        QCOMPARE(item->getMinValue(), "0");
        QVERIFY(minChanged.count() >= 1);
        QVERIFY(!item->customPlot()->legend->visible());
        QCOMPARE(item->customPlot()->legend->itemCount(), 0);
        QVERIFY(item->getSignalNamesModel().isEmpty());
    }

    void exportFiles_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpeg") << "JPEG (*.jpg)" << QByteArray("jpeg");
        QTest::newRow("bitmap") << "Bitmap (*.bmp)" << QByteArray("bmp");
        QTest::newRow("png") << "PNG (*.png)" << QByteArray("png");
        // A filter naming no known format writes PNG.
        QTest::newRow("anything else is png") << "Pictures" << QByteArray("png");
        QTest::newRow("pdf") << "PDF (*.pdf)" << QByteArray("pdf");
    }
    void exportFiles()
    {
        QFETCH(QString, filter);
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        auto item = makePlotItem("allFour");
        item->addDataPointToAll(1.0, 1, 2, 3, 4);
        // The path has no suffix, so the written format can only come from the filter.
        const QString path = dir.filePath("graph");
        item->saveGraphToFile(path, filter);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (format == "pdf") {
            const QByteArray pdf = file.readAll();
            QVERIFY(pdf.startsWith("%PDF"));
            // The PDF must contain the two expected words, in any of the encodings pdfHasText
            // accepts.
            QVERIFY(pdfHasText(pdf, "Dunvarik"));
            QVERIFY(pdfHasText(pdf, "Measurement"));
            return;
        }
        QImageReader reader(&file);
        QCOMPARE(reader.format(), format);
        // Pictures are written at 1024 × 768, whatever the item's own size.
        QCOMPARE(reader.size(), QSize(1024, 768));
    }

    void pdfFromUrl_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("suffix added") << "plot"
                                      << "plot.pdf";
        QTest::newRow("suffix kept") << "plot.pdf"
                                     << "plot.pdf";
        // Only a lower-case ".pdf" is kept; "plot.PDF" gets a second suffix.
        QTest::newRow("suffix is case-sensitive") << "plot.PDF"
                                                  << "plot.PDF.pdf";
    }
    void pdfFromUrl()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        QTemporaryDir dir;
        auto item = makePlotItem("postProcessing");
        // The path is passed as a file URL string.
        item->saveGraphAsPdf(QUrl::fromLocalFile(dir.filePath(name)).toString());
        QFile file(dir.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("%PDF"));
        // Exactly one file is written, so the suffix rule did not leave a second one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
        item->saveGraphAsPdf(QString()); // no path: nothing written, no crash
    }

    void paintDrawsOnlyTheFrame()
    {
        auto item = makePlotItem("ch1", QSizeF(200, 100));
        QImage target(200, 100, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::magenta);
        {
            QPainter painter(&target);
            item->paint(&painter);
        }
        // The painted frame covers the magenta fill with the dark background.
        QCOMPARE(target.pixelColor(1, 1), QColor(49, 54, 59));
        // Zero width: nothing at all is drawn, not even the stale frame.
        target.fill(Qt::magenta);
        // Zero width: nothing may be drawn at all, not even the last frame.
        item->setWidth(0);
        {
            QPainter painter(&target);
            item->paint(&painter);
        }
        QCOMPARE(target.pixelColor(1, 1), QColor(Qt::magenta));
    }

    void resizeRendersAtTheNewSize()
    {
        auto item = makePlotItem("ch1", QSizeF(200, 100));
        item->setSize(QSizeF(300.7, 200.2));
        // The fractional size is truncated, not rounded: 300.7 becomes 300.
        QTRY_COMPARE_WITH_TIMEOUT(item->renderedFrame().size(), QSize(300, 200), kWaitMs);
        // The plot's viewport follows the new whole-pixel size.
        QCOMPARE(item->customPlot()->viewport(), QRect(0, 0, 300, 200));
    }

private:
    // PDF text strings are written as UTF-16 (big endian) or as plain bytes.
    static bool pdfHasText(const QByteArray& pdf, const QString& text)
    {
        // Builds the big-endian UTF-16 bytes of the text: 'M' (0x004D) gives 00 4D.
        QByteArray utf16;
        for (QChar c : text)
            utf16 += char(c.unicode() >> 8), utf16 += char(c.unicode() & 0xFF);
        QByteArray hex = utf16.toHex().toUpper();
        // Accepts the Latin-1 text, the raw UTF-16 bytes, or their hex form in upper or lower
        // case.
        return pdf.contains(text.toLatin1()) || pdf.contains(utf16) || pdf.contains(hex) ||
               pdf.contains(utf16.toHex());
    }
};

// Creates the application object that the items and their timers need, then runs the slots in
// declaration order, each with its _data rows.
QTEST_MAIN(TestCustomPlotItem)
#include "tst_customplotitem.moc"
