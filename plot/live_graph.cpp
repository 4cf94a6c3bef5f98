/*
 * Three QCustomPlot extensions for live plotting. The first is a data container that trims its
 * oldest points by marking them as free space in front, with no search of the whole container. The
 * second is a graph that reproduces the library's adaptive sampling with a tighter min/max loop
 * and draws plain lines by mapping the sampled points to pixels itself. The third is a legend
 * entry that caches its measured size. SampledGraph::draw reuses m_lineData and m_linePixels from
 * frame to frame, so it clears and refills them on every call. Any graph it cannot draw as a plain
 * line goes back to QCPGraph::draw.
 */
#include "live_graph.h"

#include <algorithm>
#include <limits>

namespace kolix::plot {

void LiveGraphData::keepNewest(int cap)
{
    // A cap at or above size() gives zero or negative excess and leaves the container unchanged.
    // Example: with size 1000 and cap 600, excess is 400, so point 400 is the first candidate to
    // keep.
    const int excess = size() - cap;
    if (excess <= 0)
        return;
    const const_iterator first = constBegin();
    const double cutKey = (first + excess)->key;
    // Everything from the cut point on has a key of at least cutKey, so only the stretch
    // before it needs searching; it is one point long in a steady feed.
    const const_iterator firstKept =
        std::lower_bound(first, first + excess, cutKey,
                         [](const QCPGraphData& d, double key) { return d.key < key; });
    // Points before the cut that share cutKey survive, so dropped can be less than excess.
    // Example: with keys 1,2,2,2 and excess 2, cutKey is 2 and lower_bound stops at index 1, so
    // one point goes. The count is zero when the first point already has cutKey.
    const int dropped = int(firstKept - first);
    if (dropped == 0)
        return;
    // The same bookkeeping removeBefore() does: the dropped points become free space in
    // front, which the container reclaims now and then.
    mPreallocSize += dropped;
    if (mAutoSqueeze)
        performAutoSqueeze();
}

SampledGraph::SampledGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

// Lists every condition the pixel mapping in draw() relies on. A missing axis, any scatter, a
// visible brush, a selection, a logarithmic or reversed axis, or swapped orientations each send
// drawing back to the library. A brush with alpha 0 counts as none because it paints nothing.
bool SampledGraph::drawsPlainLine() const
{
    const QCPAxis* key = keyAxis();
    const QCPAxis* value = valueAxis();
    return key && value && mLineStyle == lsLine && mScatterStyle.isNone() &&
           (mBrush.style() == Qt::NoBrush || mBrush.color().alpha() == 0) && mSelection.isEmpty() &&
           key->orientation() == Qt::Horizontal && key->scaleType() == QCPAxis::stLinear &&
           !key->rangeReversed() && value->orientation() == Qt::Vertical &&
           value->scaleType() == QCPAxis::stLinear && !value->rangeReversed();
}

void SampledGraph::draw(QCPPainter* painter)
{
    if (!drawsPlainLine()) {
        QCPGraph::draw(painter);
        return;
    }
    const QCPAxis* key = keyAxis();
    const QCPAxis* value = valueAxis();
    // An empty key range would divide by zero in the mapping below, and no data leaves nothing to
    // draw. Either way, the selection decorator is not reached.
    if (key->range().size() <= 0 || mDataContainer->isEmpty())
        return;
    // As the library: the whole data range, one point beyond the view on either side.
    QCPGraphDataContainer::const_iterator begin;
    QCPGraphDataContainer::const_iterator end;
    getVisibleDataBounds(begin, end, QCPDataRange(-1, dataCount() + 1));
    // resize(0) keeps the buffers' capacity, so after the first frames a redraw does not
    // reallocate.
    m_lineData.resize(0);
    m_linePixels.resize(0);
    if (begin != end) {
        getOptimizedLineData(&m_lineData, begin, end);
        // QCPAxis::coordToPixel() for these axes, term for term, so that every pixel is the
        // library's.
        const QCPRange keys = key->range();
        const QCPRange values = value->range();
        const QRect area = key->axisRect()->rect();
        const double width = area.width();
        const double left = area.left();
        const double height = value->axisRect()->rect().height();
        const double bottom = value->axisRect()->rect().bottom();
        // Example: a key range of 10..18 over a 400-pixel-wide rect starting at x 50 puts key 12
        // at 2/8*400+50 = 150. Values grow upward, so a value range of 0..1 over 200 pixels with
        // bottom 250 puts 0.25 at 250-50 = 200.
        m_linePixels.resize(m_lineData.size());
        QPointF* out = m_linePixels.data();
        for (const QCPGraphData& point : std::as_const(m_lineData))
            *out++ = QPointF((point.key - keys.lower) / keys.size() * width + left,
                             bottom - (point.value - values.lower) / values.size() * height);
    }
    // No fill to draw: a plain line has none.
    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);
    drawLinePlot(painter, m_linePixels);
    if (mSelectionDecorator)
        mSelectionDecorator->drawDecoration(painter, selection());
}

void SampledGraph::getOptimizedLineData(QVector<QCPGraphData>* lineData,
                                        const QCPGraphDataContainer::const_iterator& begin,
                                        const QCPGraphDataContainer::const_iterator& end) const
{
    QCPAxis* keyAxis = this->keyAxis();
    // The library handles every case the fast loop does not: no output vector, no key axis, an
    // empty range, sampling switched off, or a logarithmic key axis.
    if (!lineData || !keyAxis || begin == end || !mAdaptiveSampling ||
        keyAxis->scaleType() == QCPAxis::stLogarithmic) {
        QCPGraph::getOptimizedLineData(lineData, begin, end);
        return;
    }
    const int dataCount = int(end - begin);
    int maxCount = std::numeric_limits<int>::max();
    const double keyPixelSpan =
        std::abs(keyAxis->coordToPixel(begin->key) - keyAxis->coordToPixel((end - 1)->key));
    // maxCount is two points per pixel of the span plus two, and it stays at the int maximum when
    // that would overflow. Example: data spanning 300 pixels gives 602, so 602 points or more are
    // sampled and 601 are copied as they are.
    if (2 * keyPixelSpan + 2 < double(std::numeric_limits<int>::max()))
        maxCount = int(2 * keyPixelSpan + 2);
    // Below two points per pixel the library copies the points one to one.
    if (dataCount < maxCount) {
        QCPGraph::getOptimizedLineData(lineData, begin, end);
        return;
    }

    // Same clusters as the library: per pixel interval the first point, the minimum, the
    // maximum and the last point, placed at fixed fractions of the interval.
    const int reversedFactor = keyAxis->pixelOrientation();
    // When pixels run against the keys (pixelOrientation -1), one pixel is added before
    // truncating. keyEpsilon below is measured in that same direction.
    const int reversedRound = reversedFactor == -1 ? 1 : 0;
    auto it = begin;
    double minValue = it->value;
    double maxValue = it->value;
    auto intervalFirst = it;
    double intervalStart =
        keyAxis->pixelToCoord(int(keyAxis->coordToPixel(begin->key) + reversedRound));
    double lastIntervalEndKey = intervalStart;
    // keyEpsilon is the key width of one pixel, and each interval runs from intervalStart to
    // intervalStart + keyEpsilon. Example: a range of 0..8 over 400 pixels gives 0.02.
    const double keyEpsilon =
        std::abs(intervalStart - keyAxis->pixelToCoord(keyAxis->coordToPixel(intervalStart) +
                                                       1.0 * reversedFactor));
    int intervalCount = 1;
    ++it;
    // Emits one interval. A lone point is emitted as itself. Two or more points become the minimum
    // at 0.25 and the maximum at 0.75 of the pixel. The first value is added at 0.2 when a gap of
    // over a pixel separates it from the previous interval. The last value is added at 0.8 when
    // the next point lies more than two pixels on. more is false for the final interval, where
    // `it` is end and must not be read.
    const auto closeInterval = [&](bool more) {
        if (intervalCount >= 2) {
            if (lastIntervalEndKey < intervalStart - keyEpsilon)
                lineData->append(
                    QCPGraphData(intervalStart + keyEpsilon * 0.2, intervalFirst->value));
            lineData->append(QCPGraphData(intervalStart + keyEpsilon * 0.25, minValue));
            lineData->append(QCPGraphData(intervalStart + keyEpsilon * 0.75, maxValue));
            if (more && it->key > intervalStart + keyEpsilon * 2)
                lineData->append(QCPGraphData(intervalStart + keyEpsilon * 0.8, (it - 1)->value));
        } else {
            lineData->append(QCPGraphData(intervalFirst->key, intervalFirst->value));
        }
    };
    while (it != end) {
        const double limit = intervalStart + keyEpsilon;
        // Within one pixel: branch-free minimum and maximum.
        auto run = it;
        // Keys are sorted: when the eighth point ahead is still inside, all eight are.
        while (end - run >= 8 && (run + 7)->key < limit) {
            for (int k = 0; k < 8; ++k) {
                minValue = std::min(minValue, run[k].value);
                maxValue = std::max(maxValue, run[k].value);
            }
            run += 8;
        }
        while (run != end && run->key < limit) {
            minValue = std::min(minValue, run->value);
            maxValue = std::max(maxValue, run->value);
            ++run;
        }
        // intervalCount includes the interval's first point, so a pixel holding one point ends at
        // 1 and is emitted unchanged.
        intervalCount += int(run - it);
        it = run;
        // Data ending inside an interval leaves it open, and closeInterval(false) after the loop
        // emits it.
        if (it == end)
            break;
        closeInterval(true);
        // Remembered for the gap test that closeInterval makes against the next interval's start.
        lastIntervalEndKey = (it - 1)->key;
        minValue = it->value;
        maxValue = it->value;
        intervalFirst = it;
        // Each new interval starts at the pixel boundary at or before its first point, rounded as
        // at the start.
        intervalStart = keyAxis->pixelToCoord(int(keyAxis->coordToPixel(it->key) + reversedRound));
        intervalCount = 1;
        ++it;
    }
    closeInterval(false);
}

QVector<QCPGraphData> SampledGraph::lineDataOfVisibleRange(bool library) const
{
    QVector<QCPGraphData> out;
    QCPGraphDataContainer::const_iterator begin;
    QCPGraphDataContainer::const_iterator end;
    // Both reductions get the same bounds, so any difference between their outputs comes from the
    // sampling alone.
    getVisibleDataBounds(begin, end, QCPDataRange(0, dataCount()));
    if (library)
        QCPGraph::getOptimizedLineData(&out, begin, end);
    else
        getOptimizedLineData(&out, begin, end);
    return out;
}

QVector<QCPGraphData> SampledGraph::sampledLineData() const
{
    return lineDataOfVisibleRange(false);
}
QVector<QCPGraphData> SampledGraph::libraryLineData() const
{
    return lineDataOfVisibleRange(true);
}

LegendEntry::LegendEntry(QCPLegend* legend, QCPAbstractPlottable* plottable)
    : QCPPlottableLegendItem(legend, plottable)
{
}

void LegendEntry::add(QCPLegend* legend, QCPAbstractPlottable* plottable)
{
    // Appends only for a plottable that has no entry yet, so calling add twice leaves a single
    // entry.
    if (legend && plottable && !legend->hasItemWithPlottable(plottable))
        legend->addItem(new LegendEntry(legend, plottable));
}

QSize LegendEntry::minimumOuterSizeHint() const
{
    // Without a plottable there is no name to measure, so the library's hint is used.
    if (!mPlottable)
        return QCPPlottableLegendItem::minimumOuterSizeHint();
    const QString name = mPlottable->name();
    const QFont font = getFont();
    const QSize iconSize = mParentLegend->iconSize();
    const int iconTextPadding = mParentLegend->iconTextPadding();
    // The cached hint is reused only while the name, font, icon size, padding and margins all
    // match what it was measured with. Any change remeasures through the library and replaces the
    // cache, which is mutable because this override is const.
    if (!m_measured || m_measured->name != name || m_measured->font != font ||
        m_measured->iconSize != iconSize || m_measured->iconTextPadding != iconTextPadding ||
        m_measured->margins != mMargins)
        m_measured = Measured{name,     font,
                              iconSize, iconTextPadding,
                              mMargins, QCPPlottableLegendItem::minimumOuterSizeHint()};
    return m_measured->hint;
}

} // namespace kolix::plot
