/*
 * Qt Test checks that the kolix::plot sampled graph, legend entries and live data container give
 * the same results as QCustomPlot's own code. All input comes from makeData, which uses a fixed
 * seed and one of five key and value shapes, so every run and every plot in a run sees the same
 * points. The tests compare the sampled line against the library's reduction, whole rendered
 * frames against a plain QCPGraph, legend frames after a series of changes, and keepNewest against
 * removeBefore. Sampled data is read only after toPainter has painted the plot once.
 */
#include "plot/live_graph.h"

#include <QRandomGenerator>
#include <QTest>
#include <functional>
#include <limits>
#include <memory>

using namespace kolix::plot;

namespace {

// Each shape produces a different spacing of keys for the point reduction and line drawing to
// handle.
enum class Shape
{
    Noise,
    Smooth,
    Gaps,
    EqualKeys,
    Sparse
};

// The fixed seed 42 makes the output depend only on shape and count. Keys start at 1000 and each
// step adds a non-negative amount, so the result is sorted by key.
QVector<QCPGraphData> makeData(Shape shape, int count)
{
    QRandomGenerator rng(42);
    QVector<QCPGraphData> d;
    double key = 1000.0;
    for (int i = 0; i < count; ++i) {
        switch (shape) {
        case Shape::Noise:
            key += 0.001;
            d.append({key, rng.generateDouble() * 20 - 10});
            break;
        case Shape::Smooth:
            key += 0.001;
            d.append({key, std::sin(key)});
            break;
        case Shape::Gaps: // bursts of dense points with empty stretches between them
            // Every 500th point jumps ahead by up to 6 keys. The other 499 points step 0.0005, so
            // each burst covers about 0.25 keys.
            key += (i % 500 == 0) ? rng.generateDouble() * 6.0 : 0.0005;
            d.append({key, rng.generateDouble()});
            break;
        case Shape::EqualKeys:
            // The key advances only when i is a multiple of 7, so seven points share each key. For
            // example, i = 0 to 6 all have key 1000.01 and i = 7 moves to 1000.02. Values cycle
            // from 0 to 12.
            key += (i % 7 == 0) ? 0.01 : 0.0;
            d.append({key, double(i % 13)});
            break;
        case Shape::Sparse:
            // Three hundred points one key apart are fewer than the plot's pixel columns.
            key += 1.0;
            d.append({key, rng.generateDouble()});
            break;
        }
    }
    return d;
}

// Keys and values are compared with exact equality, and a size mismatch fails before any element
// is read.
bool sameLine(const QVector<QCPGraphData>& a, const QVector<QCPGraphData>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].value != b[i].value)
            return false;
    return true;
}

} // namespace

// QTest runs each private slot as a test. A slot ending in _data fills the rows that QFETCH reads
// in the slot with the same name minus that suffix.
class TestLiveGraph : public QObject
{
    Q_OBJECT
private slots:
    // The faster reduction must hand the painter exactly the library's points.
    void samplingMatchesLibrary_data()
    {
        // Shape travels through the table as an int and is cast back in the test body.
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<bool>("logarithmic");
        // visibleShare is the fraction of the key span that the x axis shows.
        QTest::addColumn<double>("visibleShare");
        QTest::newRow("noise, wide") << int(Shape::Noise) << 200'000 << false << false << 1.0;
        QTest::newRow("noise, part") << int(Shape::Noise) << 200'000 << false << false << 0.3;
        QTest::newRow("smooth") << int(Shape::Smooth) << 100'000 << false << false << 1.0;
        QTest::newRow("gaps") << int(Shape::Gaps) << 50'000 << false << false << 1.0;
        QTest::newRow("equal keys") << int(Shape::EqualKeys) << 80'000 << false << false << 1.0;
        QTest::newRow("fewer points than pixels")
            << int(Shape::Sparse) << 300 << false << false << 1.0;
        QTest::newRow("reversed axis") << int(Shape::Noise) << 100'000 << true << false << 1.0;
        QTest::newRow("logarithmic axis") << int(Shape::Smooth) << 50'000 << false << true << 1.0;
    }
    void samplingMatchesLibrary()
    {
        QFETCH(int, shape);
        QFETCH(int, count);
        QFETCH(bool, reversed);
        QFETCH(bool, logarithmic);
        QFETCH(double, visibleShare);
        QCustomPlot plot;
        plot.setGeometry(0, 0, 800, 400);
        plot.setViewport(QRect(0, 0, 800, 400));
        // The graph is registered with plot, which deletes it along with itself.
        auto* graph = new SampledGraph(plot.xAxis, plot.yAxis);
        graph->setAdaptiveSampling(true);
        const QVector<QCPGraphData> data = makeData(Shape(shape), count);
        // The second argument tells the container that the data is already sorted. This holds
        // because makeData never lowers a key.
        graph->data()->set(data, true);
        const double first = data.first().key;
        const double last = data.last().key;
        // The axis is centred on the data. For example, Noise with 200,000 points spans about 200
        // keys, and a share of 0.3 trims 70 keys from each end, showing roughly 1070 to 1130.
        plot.xAxis->setRange(first + (last - first) * (1.0 - visibleShare) / 2,
                             last - (last - first) * (1.0 - visibleShare) / 2);
        plot.xAxis->setRangeReversed(reversed);
        // The logarithmic scale is usable here because every key is at least 1000.
        if (logarithmic)
            plot.xAxis->setScaleType(QCPAxis::stLogarithmic);
        QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
        QCPPainter painter(&image);
        // The sampled points depend on pixel coordinates, so both calls below come after this
        // paint.
        plot.toPainter(&painter, 800, 400); // lays out the axes
        const QVector<QCPGraphData> ours = graph->sampledLineData();
        const QVector<QCPGraphData> library = graph->libraryLineData();
        // This guard stops two empty results from passing the comparison.
        QVERIFY(!library.isEmpty());
        QVERIFY2(sameLine(ours, library),
                 qPrintable(QString("%1 vs %2 points").arg(ours.size()).arg(library.size())));
    }

    // The graph draws the frame the library's own graph draws from the same points, pixel for
    // pixel, in its own way for the live plots' plain lines and in the library's otherwise.
    void drawingMatchesLibrary_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("visibleShare");
        QTest::addColumn<bool>("gapsWithoutValue");
        QTest::addColumn<bool>("plain"); // a line on linear axes, left to right
        QTest::newRow("noise") << int(Shape::Noise) << 200'000 << 0.9 << false << true;
        QTest::newRow("smooth, part") << int(Shape::Smooth) << 100'000 << 0.3 << false << true;
        QTest::newRow("gaps without value") << int(Shape::Gaps) << 50'000 << 1.0 << true << true;
        QTest::newRow("equal keys") << int(Shape::EqualKeys) << 80'000 << 1.0 << false << true;
        QTest::newRow("fewer points than pixels")
            << int(Shape::Sparse) << 300 << 0.8 << false << true;
        QTest::newRow("reversed axis") << int(Shape::Noise) << 100'000 << 1.0 << false << false;
    }
    void drawingMatchesLibrary()
    {
        QFETCH(int, shape);
        QFETCH(int, count);
        QFETCH(double, visibleShare);
        QFETCH(bool, gapsWithoutValue);
        QFETCH(bool, plain);
        QVector<QCPGraphData> data = makeData(Shape(shape), count);
        // Indices 250, 750 and so on sit in the middle of each 500-point burst, so the line breaks
        // inside dense runs.
        if (gapsWithoutValue) {
            for (qsizetype i = 250; i < data.size(); i += 500)
                data[i].value = std::numeric_limits<double>::quiet_NaN();
        }
        const double first = data.first().key;
        const double last = data.last().key;
        const auto frameOf = [&](bool ours) {
            QCustomPlot plot;
            plot.setGeometry(0, 0, 900, 500);
            plot.setViewport(QRect(0, 0, 900, 500));
            // With antialiasing off, the pixels are exact colours, so both the yellow count and
            // the frame equality can be exact.
            plot.setNotAntialiasedElements(QCP::aeAll);
            QCPGraph* graph = ours ? new SampledGraph(plot.xAxis, plot.yAxis)
                                   : new QCPGraph(plot.xAxis, plot.yAxis);
            graph->setAdaptiveSampling(true);
            graph->setPen(QPen(Qt::yellow));
            graph->data()->set(data, true);
            // The range is trimmed unevenly. With share 0.3 over Smooth's span of about 100 keys,
            // 35 keys are cut on the left and 17.5 on the right.
            plot.xAxis->setRange(first + (last - first) * (1.0 - visibleShare) / 2,
                                 last - (last - first) * (1.0 - visibleShare) / 4);
            // Plain rows keep the axis left to right. The one non-plain row reverses it, which
            // sends our graph down the library's drawing path.
            plot.xAxis->setRangeReversed(!plain);
            // Noise values from -10 to 10 run partly outside this fixed range, so clipped segments
            // are compared as well.
            plot.yAxis->setRange(-0.7, 12.3);
            QImage image(900, 500, QImage::Format_RGB32);
            QCPPainter painter(&image);
            plot.toPainter(&painter, 900, 500);
            return image;
        };
        // Each call builds a fresh plot, so the two frames share no state.
        const QImage library = frameOf(false);
        const QImage ours = frameOf(true);
        int linePixels = 0;
        for (int y = 0; y < library.height(); ++y)
            for (int x = 0; x < library.width(); ++x)
                linePixels += library.pixel(x, y) == QColor(Qt::yellow).rgb();
        // Requiring more than 500 pure-yellow pixels makes sure the line actually drew inside the
        // view.
        QVERIFY2(linePixels > 500, qPrintable(QString::number(linePixels)));
        QCOMPARE(ours, library);
    }

    // A legend of entries that measure their names once is laid out and drawn as the library's
    // own, whatever changes between frames.
    void legendAsTheLibrarys()
    {
        const auto makePlot = [](bool ours) {
            auto plot = std::make_unique<QCustomPlot>();
            plot->setGeometry(0, 0, 700, 400);
            plot->setViewport(QRect(0, 0, 700, 400));
            // The library plot adds each graph to its legend automatically. Ours disables that and
            // adds LegendEntry items itself, so both legends list the four graphs in the same
            // order.
            plot->setAutoAddPlottableToLegend(!ours);
            for (int i = 0; i < 4; ++i) {
                auto* graph = new SampledGraph(plot->xAxis, plot->yAxis);
                graph->setName(QStringLiteral("Channel %1").arg(i + 1));
                graph->setPen(QPen(QColor::fromHsv(90 * i, 255, 255)));
                if (ours)
                    LegendEntry::add(plot->legend, graph);
            }
            plot->legend->setVisible(true);
            return plot;
        };
        const auto frameOf = [](QCustomPlot& plot) {
            QImage image(700, 400, QImage::Format_RGB32);
            QCPPainter painter(&image);
            plot.toPainter(&painter, 700, 400);
            return image;
        };
        const std::unique_ptr<QCustomPlot> library = makePlot(false);
        const std::unique_ptr<QCustomPlot> ours = makePlot(true);
        QCOMPARE(ours->legend->itemCount(), 4);
        // The changes accumulate on both plots. The first does nothing, so the initial frame is
        // compared too.
        const std::function<void(QCustomPlot&)> changes[] = {
            [](QCustomPlot&) {},
            [](QCustomPlot& p) { p.graph(1)->setName(QStringLiteral("A much longer name")); },
            [](QCustomPlot& p) { p.legend->setFont(QFont(p.legend->font().family(), 17)); },
            [](QCustomPlot& p) { p.legend->setIconSize(40, 25); },
            [](QCustomPlot& p) { p.legend->setIconTextPadding(15); },
            [](QCustomPlot& p) { p.legend->item(2)->setMargins(QMargins(9, 6, 9, 6)); },
            [](QCustomPlot& p) { p.graph(3)->setName(QStringLiteral("4")); },
        };
        for (int i = 0; i < int(std::size(changes)); ++i) {
            changes[i](*library);
            changes[i](*ours);
            // The index in the message names the change after which the frames differ.
            QVERIFY2(frameOf(*ours) == frameOf(*library), qPrintable(QString::number(i)));
        }
    }

    // Dropping the oldest points must leave what removeBefore(cut key) leaves.
    void keepNewestMatchesRemoveBefore_data()
    {
        QTest::addColumn<QList<double>>("keys");
        QTest::addColumn<int>("cap");
        QTest::newRow("one over") << QList<double>{1, 2, 3, 4, 5} << 4;
        QTest::newRow("three over") << QList<double>{1, 2, 3, 4, 5} << 2;
        QTest::newRow("under the cap") << QList<double>{1, 2, 3} << 5;
        QTest::newRow("twin of the cut key stays") << QList<double>{1, 2, 2, 3} << 2;
        QTest::newRow("run before the cut") << QList<double>{1, 1, 1, 2, 3} << 2;
        QTest::newRow("all equal") << QList<double>{7, 7, 7, 7} << 2;
    }
    void keepNewestMatchesRemoveBefore()
    {
        QFETCH(QList<double>, keys);
        QFETCH(int, cap);
        LiveGraphData ours;
        QCPGraphDataContainer reference;
        for (double k : keys) {
            // Values are ten times the keys, but only keys are compared below.
            ours.add(QCPGraphData(k, k * 10));
            reference.add(QCPGraphData(k, k * 10));
        }
        ours.keepNewest(cap);
        // removeBefore drops only keys strictly below the cut key, so the reference can keep more
        // than cap points. For keys 1,2,2,3 with cap 2, the cut key is 2 and three points remain.
        // For 7,7,7,7, nothing is dropped.
        if (reference.size() > cap)
            reference.removeBefore((reference.constBegin() + (reference.size() - cap))->key);
        // keepNewest must reproduce those counts, not simply trim to cap.
        QCOMPARE(ours.size(), reference.size());
        for (int i = 0; i < ours.size(); ++i)
            QCOMPARE((ours.constBegin() + i)->key, (reference.constBegin() + i)->key);
    }

    // A long steady feed through the cap keeps exactly the newest points in order, across the
    // container's own reclaiming of the dropped space.
    void steadyFeedKeepsNewest()
    {
        LiveGraphData data;
        const int cap = 50'000;
        // Trimming after every add keeps the container at most one point over the cap throughout
        // 400,000 additions.
        for (int i = 0; i < 400'000; ++i) {
            data.add(QCPGraphData(i, -i));
            data.keepNewest(cap);
        }
        QCOMPARE(data.size(), cap);
        for (int i = 0; i < cap; ++i) {
            const QCPGraphData& p = *(data.constBegin() + i);
            // The i-th kept point is the (350,000 + i)-th point added, and its value is the
            // negated key.
            QCOMPARE(p.key, double(400'000 - cap + i));
            QCOMPARE(p.value, -p.key);
        }
    }
};

// QTEST_MAIN creates the application object and runs every test slot. The .moc include is required
// because TestLiveGraph declares Q_OBJECT inside this .cpp file.
QTEST_MAIN(TestLiveGraph)
#include "tst_live_graph.moc"
