#pragma once

#include <qcustomplot.h>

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
    void getOptimizedLineData(QVector<QCPGraphData>* lineData,
                              const QCPGraphDataContainer::const_iterator& begin,
                              const QCPGraphDataContainer::const_iterator& end) const override;

private:
    QVector<QCPGraphData> lineDataOfVisibleRange(bool library) const;
};

} // namespace kolix::plot
