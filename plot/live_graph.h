#pragma once

#include <qcustomplot.h>

#include <optional>

namespace kolix::plot {

// Point storage of a live graph that can drop its oldest points in O(1): the library's
// removeBefore() binary-searches the whole container on every call, which at a million
// points and a feed per millisecond costs more than the append itself.
class LiveGraphData : public QCPGraphDataContainer
{
public:
    // Keeps the newest `cap` points: every point whose key is below that of point
    // size() - cap goes, points with that very key stay (as removeBefore(key) does).
    void keepNewest(int cap);
};

// A graph whose adaptive sampling gives the same points as the library's, found with a
// loop the processor can run without mispredicting on noisy data (a wide window of a noisy
// signal otherwise costs about 15 ns per point in the library's loop).
class SampledGraph : public QCPGraph
{
public:
    SampledGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // Both reductions of the visible range, for tests that compare them.
    QVector<QCPGraphData> sampledLineData() const;
    QVector<QCPGraphData> libraryLineData() const;

protected:
    // The library's drawing of a plain line (no fill, no scatters, nothing selected, linear
    // axes, time running left to right), turning the sampled points into pixels in one
    // loop and into buffers kept from frame to frame; any other graph the library draws.
    void draw(QCPPainter* painter) override;
    void getOptimizedLineData(QVector<QCPGraphData>* lineData,
                              const QCPGraphDataContainer::const_iterator& begin,
                              const QCPGraphDataContainer::const_iterator& end) const override;

private:
    QVector<QCPGraphData> lineDataOfVisibleRange(bool library) const;
    bool drawsPlainLine() const;

    QVector<QCPGraphData> m_lineData;
    QVector<QPointF> m_linePixels;
};

// A graph's legend entry that measures its name only when the name, the font or the legend's
// spacing changed: the legend is laid out for every frame, and measuring shapes the text.
class LegendEntry : public QCPPlottableLegendItem
{
public:
    LegendEntry(QCPLegend* legend, QCPAbstractPlottable* plottable);
    // As QCPAbstractPlottable::addToLegend(): one entry per plottable, at the end.
    static void add(QCPLegend* legend, QCPAbstractPlottable* plottable);

protected:
    QSize minimumOuterSizeHint() const override;

private:
    struct Measured
    {
        QString name;
        QFont font;
        QSize iconSize;
        int iconTextPadding = 0;
        QMargins margins;
        QSize hint;
    };
    mutable std::optional<Measured> m_measured;
};

} // namespace kolix::plot
