// Pointer handling: mouse events go on to the plot widget (which drags the axes itself),
// the wheel zooms, and hovering reports the sample under the cursor.
#include "customplotitem.h"

#include "plot_timing.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointingDevice>
#include <cmath>
#include <qcustomplot.h>

using namespace kolix::plot;

namespace {

QPoint roundedPoint(const QPointF& p)
{
    return QPoint(qRound(p.x()), qRound(p.y()));
}

// A gap in the line is a point without a value: two of them are the same place.
bool samePoint(const QPointF& a, const QPointF& b)
{
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return same(a.x(), b.x()) && same(a.y(), b.y());
}

} // namespace

void CustomPlotItem::routeMouseEvents(QMouseEvent* event)
{
    if (!plot)
        return;
    // The widget always has the item's size, so item coordinates are widget coordinates.
    auto* forwarded = new QMouseEvent(event->type(), event->position(), event->globalPosition(),
                                      event->button(), event->buttons(), event->modifiers(),
                                      QPointingDevice::primaryPointingDevice());
    QCoreApplication::postEvent(plot, forwarded);
}

void CustomPlotItem::mousePressEvent(QMouseEvent* event)
{
    routeMouseEvents(event);
}

void CustomPlotItem::mouseReleaseEvent(QMouseEvent* event)
{
    routeMouseEvents(event);
}

void CustomPlotItem::mouseMoveEvent(QMouseEvent* event)
{
    routeMouseEvents(event);
    if (plot && tracer && isThereDataInGraphs() && !isPlottingActive)
        emit labelPositionChanged(roundedPoint(event->position()), graphName, QString(), QString(),
                                  false);
}

void CustomPlotItem::wheelEvent(QWheelEvent* event)
{
    if (!plot)
        return;
    QCPAxis* horizontal = zoomAxis == 1 ? nullptr : plot->xAxis;
    QCPAxis* vertical = zoomAxis == 0 ? nullptr : plot->yAxis;
    plot->axisRect(0)->setRangeZoomAxes(horizontal, vertical);
    const double factor = event->angleDelta().y() > 0 ? 0.9 : 1.1;
    if (horizontal)
        horizontal->scaleRange(factor);
    if (vertical)
        vertical->scaleRange(factor);
    scheduleRender();
}

void CustomPlotItem::setZoomAxis(const QString& aZoomAxis)
{
    if (aZoomAxis == QLatin1String("Y"))
        zoomAxis = 1;
    else if (aZoomAxis == QLatin1String("X"))
        zoomAxis = 0;
    else
        zoomAxis = 2;
}

void CustomPlotItem::zoomWithRubberBand(double startX, double startY, double width, double height)
{
    if (!plot)
        return;
    const double x1 = plot->xAxis->pixelToCoord(startX);
    const double x2 = plot->xAxis->pixelToCoord(startX + width);
    const double yTop = plot->yAxis->pixelToCoord(startY);
    const double yBottom = plot->yAxis->pixelToCoord(startY + height);
    plot->xAxis->setRange(x1, x2);
    plot->yAxis->setRange(yTop, yBottom);
    scheduleRender();
}

void CustomPlotItem::onSliderValueChanged(double aTimeValue)
{
    if (!plot)
        return;
    plot->xAxis->setRange(aTimeValue - kSliderWindowSec, aTimeValue);
    scheduleRender();
}

void CustomPlotItem::hoverEnterEvent(QHoverEvent* /*event*/)
{
    if (isPlottingActive || !plot)
        return;
    setShouldLabelBeVisible(true);
    if (tracer && isThereDataInGraphs()) {
        tracer->setVisible(true);
        scheduleRender();
    }
}

void CustomPlotItem::hoverMoveEvent(QHoverEvent* event)
{
    if (isPlottingActive || !plot || !tracer || !isThereDataInGraphs())
        return;
    const int px = qRound(event->position().x());
    const QPointF before = tracer->position->coords();
    tracer->setGraphKey(plot->xAxis->pixelToCoord(px));
    // setGraphKey only stores the key; the position follows on the next draw otherwise.
    tracer->updatePosition();
    const double k = tracer->position->key();
    const double v = tracer->position->value();
    const QString timeText =
        QDateTime::fromMSecsSinceEpoch(qint64(k * 1000.0)).toString(QStringLiteral("hh:mm:ss.zzz"));
    const QString valueText = QString::number(v, 'f', precision);
    // Qt Quick repeats the last hover at every frame while the pointer rests; a frame for a
    // tracer that stayed put would only bring the next repeat.
    if (!samePoint(before, tracer->position->coords()))
        scheduleRender();
    emit labelPositionChanged(roundedPoint(event->position()), graphName, timeText, valueText,
                              shouldLabelBeVisible);
}

void CustomPlotItem::hoverLeaveEvent(QHoverEvent* event)
{
    if (isPlottingActive || !plot)
        return;
    setShouldLabelBeVisible(false);
    if (tracer && isThereDataInGraphs()) {
        tracer->setVisible(false);
        scheduleRender();
    }
    const QPoint p = roundedPoint(event->position());
    emit labelPositionChanged(p, graphName, QString::number(p.x()), QString::number(p.y()),
                              shouldLabelBeVisible);
}
