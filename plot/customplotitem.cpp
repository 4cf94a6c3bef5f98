/*
 * A Qt Quick item that owns an off-screen QCustomPlot, builds one graph set the first time
 * graphName is set, takes live or post-processing points, and shows the plot as an image texture.
 * Appending points only marks the frame dirty; a refresh timer, running only while the set is
 * built, the item is shown, and it either follows the newest time or has a dirty frame, moves the
 * time window and renders. Other changes queue a single render through the event loop. renderNow
 * draws the plot into a QImage at the screen's pixel density, and updatePaintNode turns each new
 * image into a texture once. The data methods do nothing until the graph set exists.
 */
#include "customplotitem.h"

#include "live_graph.h"
#include "platform/timescale.h"
#include "plot_palette.h"
#include "plot_timing.h"
#include "whole_second_ticker.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

using namespace kolix::plot;
using kolix::platform::scaledMs;

CustomPlotItem::CustomPlotItem(QQuickItem* parent)
    : QQuickPaintedItem(parent), plot(new QCustomPlot()), visibleWindowSec(kInitialWindowSec)
{
    // The tracer lives on the plot and is detached and removed in the destructor before the plot
    // is deleted.
    tracer = new QCPItemTracer(plot);
    // Graphs join the legend through addPlotGraph(), with entries that measure their names once.
    plot->setAutoAddPlottableToLegend(false);

    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);

    // Setting graphName from QML is what builds the graph set.
    connect(this, &CustomPlotItem::graphNameChanged, this,
            &CustomPlotItem::configureGraphProperties);
    connect(&refreshTimer, &QTimer::timeout, this, &CustomPlotItem::onRefreshTick);
    connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &CustomPlotItem::onXRangeChanged);
    // Drags and zooms the plot handles itself end up here too. The live autoscale's change
    // waits for the tick while there is one: it draws the moving view within 50 ms anyway.
    connect(plot->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
        if (autoscaling && refreshTimer.isActive())
            markDirty();
        else
            scheduleRender();
    });
    // Watching the application lets the item retranslate its texts on LanguageChange.
    QCoreApplication::instance()->installEventFilter(this);
}

bool CustomPlotItem::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance() &&
        plot) {
        // An empty x label means no set has been built yet, so there is nothing to retranslate.
        if (!plot->xAxis->label().isEmpty()) {
            plot->xAxis->setLabel(tr("Time"));
            scheduleRender();
        }
        if (signalNamesEndWithAll && !signalNamesModel.isEmpty()) {
            signalNamesModel.last() = tr("All Signals");
            emit signalNamesModelChanged();
        }
    }
    return QQuickPaintedItem::eventFilter(watched, event);
}

CustomPlotItem::~CustomPlotItem()
{
    // The tracer is detached from its graph and removed from the plot before the plot itself goes.
    if (tracer) {
        tracer->setGraph(nullptr);
        plot->removeItem(tracer);
        tracer = nullptr;
    }
    refreshTimer.stop();
    delete plot;
    plot = nullptr;
}

// ---- properties ----

void CustomPlotItem::setGraphName(const QString& aName)
{
    // The name can be set only once: a later name is ignored, as the graph set it chose is already
    // built.
    if (aName == graphName || !graphName.isEmpty())
        return;
    graphName = aName;
    emit graphNameChanged();
}

void CustomPlotItem::setAxisUnit(const QString& aUnit)
{
    if (aUnit == axisUnit)
        return;
    axisUnit = aUnit;
    emit axisUnitChanged();
    applyAxisUnit();
}

void CustomPlotItem::setPrecision(int aPrecision)
{
    // Out-of-range precision is clamped, so 12 becomes 10 and -1 becomes 0.
    const int clamped = std::clamp(aPrecision, 0, 10);
    if (clamped == precision)
        return;
    precision = clamped;
    emit precisionChanged();
}

void CustomPlotItem::setThemeIndex(int aIndex)
{
    // Any index of 1 or more selects the second theme, anything else the first.
    const int normalised = aIndex >= 1 ? 1 : 0;
    if (normalised == themeIndex)
        return;
    themeIndex = normalised;
    emit themeIndexChanged();
    applyThemeColors();
}

QString CustomPlotItem::numberText(double value)
{
    // Uses the current default locale with six significant digits, so 1234567 reads "1.23457e+06"
    // in the C locale.
    return QLocale().toString(value, 'g', 6);
}

QString CustomPlotItem::getMinValue() const
{
    return numberText(minValue);
}

void CustomPlotItem::setMinValue(const QString& aText)
{
    // Comparing against the formatted text keeps a binding that writes back the shown text from
    // emitting again; text the locale cannot read gives 0.
    if (aText == getMinValue())
        return;
    minValue = QLocale().toDouble(aText);
    emit minValueChanged();
}

QString CustomPlotItem::getMaxValue() const
{
    return numberText(maxValue);
}

void CustomPlotItem::setMaxValue(const QString& aText)
{
    if (aText == getMaxValue())
        return;
    maxValue = QLocale().toDouble(aText);
    emit maxValueChanged();
}

void CustomPlotItem::setIsAutoScaleEnabled(bool aEnabled)
{
    if (aEnabled == isAutoScaleEnabled)
        return;
    isAutoScaleEnabled = aEnabled;
    emit isAutoScaleEnabledChanged();
}

void CustomPlotItem::setIsPlottingActive(bool aActive)
{
    if (aActive == isPlottingActive)
        return;
    isPlottingActive = aActive;
    emit isPlottingActiveChanged();
}

void CustomPlotItem::setShouldLabelBeVisible(bool aVisible)
{
    if (aVisible == shouldLabelBeVisible)
        return;
    shouldLabelBeVisible = aVisible;
    emit shouldLabelBeVisibleChanged();
}

void CustomPlotItem::applyAxisUnit()
{
    // Before the set is built there is no graph to label; configureGraphProperties applies the
    // unit again once it is.
    if (!plot || plot->graphCount() < 1)
        return;
    plot->yAxis->setLabel(axisUnit);
    scheduleRender();
}

// ---- graph sets ----

void CustomPlotItem::configureGraphProperties()
{
    // The set is built once; a second call would stack a second set of graphs on it.
    if (!plot || graphName.isEmpty() || graphSetBuilt)
        return;
    graphSetBuilt = true;
    // Only the post-processing set uses its own refresh interval; every other set, including an
    // unknown name, uses the live one.
    int tickMs = kLiveRefreshMs;
    if (graphName == QLatin1String("ch1"))
        setupSignal1Graph();
    else if (graphName == QLatin1String("ch2"))
        setupSignal2Graph();
    else if (graphName == QLatin1String("ch3"))
        setupSignal3Graph();
    else if (graphName == QLatin1String("ch4"))
        setupSignal4Graph();
    else if (graphName == QLatin1String("postProcessing")) {
        setupPostProcessingGraph();
        tickMs = kPostProcessingRefreshMs;
    } else if (graphName == QLatin1String("allFour"))
        setupSignalAllFourGraph();
    setupCommonForAllGraphs();
    applyAxisUnit();
    applyThemeColors();
    // The interval follows the process time scale, so tests that scale it down tick faster.
    refreshTimer.setInterval(scaledMs(tickMs));
    updateRefreshTimer();
}

void CustomPlotItem::setupSignal1Graph()
{
    setupSingleChannel(Qt::yellow, 0.0, Qt::red);
}
void CustomPlotItem::setupSignal2Graph()
{
    setupSingleChannel(Qt::red, -15.0, Qt::blue);
}
void CustomPlotItem::setupSignal3Graph()
{
    setupSingleChannel(Qt::green, -15.0, Qt::red);
}
void CustomPlotItem::setupSignal4Graph()
{
    setupSingleChannel(Qt::cyan, -15.0, Qt::red);
}

void CustomPlotItem::setupSingleChannel(const QColor& pen, double yLower, const QColor& tracerColor)
{
    addPlotGraph(pen);
    // Every single-channel set shows up to 15 at the top; only the lower bound differs.
    plot->yAxis->setRange(yLower, 15.0);
    setupSetCommon(false, false);
    tracer->setInterpolating(false);
    tracer->setStyle(QCPItemTracer::tsCircle);
    tracer->setPen(QPen(tracerColor));
    tracer->setBrush(QBrush(tracerColor));
    tracer->setSize(10);
    // The tracer follows the only graph but starts hidden.
    tracer->setGraph(plot->graph(0));
    tracer->setVisible(false);
}

void CustomPlotItem::setupSignalAllFourGraph()
{
    // Four graphs in channel order, so graph i takes the i-th value of addDataPointToAll.
    const QColor pens[] = {Qt::yellow, Qt::red, Qt::green, Qt::cyan};
    for (int i = 0; i < 4; ++i)
        addPlotGraph(pens[i])->setName(QStringLiteral("Channel %1").arg(i + 1));
    plot->yAxis->setRange(-15.0, 15.0);
    setupSetCommon(true, true);
}

void CustomPlotItem::setupPostProcessingGraph()
{
    // Five graphs get a legend that stays hidden until something shows it.
    const QColor pens[] = {Qt::yellow, Qt::red, Qt::green, Qt::cyan, QColor(243, 156, 18)};
    for (const QColor& c : pens)
        addPlotGraph(c);
    plot->yAxis->setRange(-15.0, 15.0);
    setupSetCommon(true, false);
}

void CustomPlotItem::setupSetCommon(bool withLegend, bool legendVisible)
{
    plot->xAxis2->setVisible(false);
    plot->axisRect(0)->setupFullAxesBox(false);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    for (int i = 0; i < plot->graphCount(); ++i)
        plot->graph(i)->setVisible(true);
    if (withLegend) {
        plot->legend->setVisible(legendVisible);
        plot->legend->setBrush(QBrush(QColor(49, 54, 59, 165)));
        plot->legend->setTextColor(Qt::white);
        plot->axisRect(0)->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    }
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) {
        axis->setTickLabelColor(Qt::white);
        axis->setLabelColor(Qt::white);
    }
    plot->xAxis->setLabel(tr("Time"));
    plot->setBackground(QBrush(QColor(49, 54, 59)));
    plot->setNoAntialiasingOnDrag(true);
}

void CustomPlotItem::setupCommonForAllGraphs()
{
    // Keys are seconds shown as minutes and seconds in UTC, so a key of 125 reads "02:05" whatever
    // the local zone.
    QSharedPointer<QCPAxisTickerDateTime> ticker(new kolix::plot::WholeSecondTicker);
    ticker->setDateTimeSpec(Qt::UTC);
    ticker->setTickCount(8);
    ticker->setTickStepStrategy(QCPAxisTicker::tssReadability);
    ticker->setDateTimeFormat(QStringLiteral("mm:ss"));
    plot->xAxis->setTicker(ticker);

    QFont labelFont = QGuiApplication::font();
    // Pixel-sized fonts grow by 2 px, point-sized ones by 15 %, so 10 pt becomes 11.5 pt.
    if (labelFont.pixelSize() > 0)
        labelFont.setPixelSize(labelFont.pixelSize() + 2);
    else
        labelFont.setPointSizeF(labelFont.pointSizeF() * 1.15);
    labelFont.setWeight(QFont::Bold);
    plot->xAxis->setLabelFont(labelFont);
    plot->yAxis->setLabelFont(labelFont);
    // A value label at the bottom edge reaches half its height below the axis; the time
    // labels start below that, or the two labels at the corner meet.
    const int valueLabelReach = (QFontMetrics(plot->yAxis->tickLabelFont()).height() + 1) / 2;
    plot->xAxis->setTickLabelPadding(
        std::max(plot->xAxis->tickLabelPadding(), valueLabelReach + 1));

    // No antialiasing anywhere and adaptive sampling keep long live series cheap to draw.
    plot->setNotAntialiasedElements(QCP::aeAll);
    for (int i = 0; i < plot->graphCount(); ++i)
        plot->graph(i)->setAdaptiveSampling(true);
}

// ---- live feed ----

QCPGraph* CustomPlotItem::addPlotGraph(const QColor& pen)
{
    const int index = plot->graphCount();
    // The data container belongs to the graph through its shared pointer; graphData keeps only a
    // plain pointer to it, and only for as many graphs as it has slots.
    auto* graph = new SampledGraph(plot->xAxis, plot->yAxis);
    graph->setName(QStringLiteral("Graph %1").arg(index + 1)); // as addGraph() names them
    auto* data = new LiveGraphData;
    graph->setData(QSharedPointer<QCPGraphDataContainer>(data));
    if (size_t(index) < graphData.size())
        graphData[size_t(index)] = data;
    graph->setPen(QPen(pen));
    LegendEntry::add(plot->legend, graph);
    return graph;
}

void CustomPlotItem::appendLivePoint(int graphIndex, double x, double y)
{
    // The index is not checked here; callers first make sure enough graphs exist.
    LiveGraphData* data = graphData[size_t(graphIndex)];
    const QCPRange shown = plot->xAxis->range();
    // A point past the right edge is drawn only as the line that leaves the plot there, and
    // only the first one past it draws that line; later ones change nothing on screen.
    const bool lineLeftAlready = !data->isEmpty() && (data->constEnd() - 1)->key > shown.upper;
    if (!lineLeftAlready || x <= shown.upper)
        markDirty();
    // Taken before adding, so trimming by keepNewest can be seen below; an empty series counts its
    // first point as the oldest.
    const double oldestKey = data->isEmpty() ? x : data->constBegin()->key;
    // No line across a gap in time: a point without a value in the middle of it breaks the
    // line (alone in its pixel, it also survives the sampling of a zoomed-out view).
    if (!data->isEmpty()) {
        const double lastKey = (data->constEnd() - 1)->key;
        // Example: a last key of 10 and a new one of 20, if the gap exceeds the threshold, gets a
        // NaN point at 15 between them.
        if (x - lastKey > kolix::plot::kLiveGapBreakSec)
            data->add(QCPGraphData(lastKey + 0.5 * (x - lastKey),
                                   std::numeric_limits<double>::quiet_NaN()));
    }
    data->add(QCPGraphData(x, y));
    data->keepNewest(kLivePointCap);
    // Dropped points matter only when the line that enters from the left edge changed.
    if (data->constBegin()->key != oldestKey && data->constBegin()->key >= shown.lower)
        markDirty();
}

void CustomPlotItem::addDataPoint(double x, double y)
{
    if (!plot || plot->graphCount() < 1)
        return;
    // The autoscale clock starts with the first live point.
    if (!autoscaleTimer.isValid())
        autoscaleTimer.start();
    appendLivePoint(0, x, y);
    // The value axis is rescaled at most once per scaled interval; the autoscaling flag makes the
    // y range handler only mark the frame dirty while the timer ticks.
    if (autoscaleTimer.elapsed() > scaledMs(kAutoscaleIntervalMs) && isAutoScaleEnabled) {
        const QScopedValueRollback live(autoscaling, true);
        plot->graph(0)->rescaleValueAxis(false, true);
        autoscaleTimer.restart();
    }
}

void CustomPlotItem::addDataPointToAll(double x, double y1, double y2, double y3, double y4)
{
    if (!plot || plot->graphCount() < 4)
        return;
    if (!autoscaleTimer.isValid())
        autoscaleTimer.start();
    const double values[] = {y1, y2, y3, y4};
    for (int i = 0; i < 4; ++i)
        appendLivePoint(i, x, values[i]);
    if (autoscaleTimer.elapsed() > scaledMs(kAutoscaleIntervalMs) && isAutoScaleEnabled) {
        QCPRange joined;
        // Only when some visible data gives a range; the range is padded by a tenth of its span
        // each side, so 2..8 becomes 1.4..8.6.
        if (visibleValueRange(joined)) {
            const QScopedValueRollback live(autoscaling, true);
            const double span = joined.upper - joined.lower;
            plot->yAxis->setRange(joined.lower - 0.1 * span, joined.upper + 0.1 * span);
        }
        autoscaleTimer.restart();
    }
}

void CustomPlotItem::updateTime(double aTime)
{
    // Only stored: the window moves to it at the next refresh tick.
    currentTime = aTime;
}

void CustomPlotItem::set_shouldRefreshPlot(bool aNewStatus)
{
    // A hidden item has not been moving its window along; paused, it keeps the window it would
    // have had at the pause, so that showing it later shows the data up to the pause.
    if (shouldRefreshPlot && !aNewStatus && plot && graphSetBuilt && currentTime.has_value() &&
        !isShown())
        followNewest();
    shouldRefreshPlot = aNewStatus;
    updateRefreshTimer();
}

void CustomPlotItem::addDataPointForPostProcessing(int graphIndex, double x, double y)
{
    // Each point rescales both axes; the render it asks for is queued once however many points
    // arrive in one turn of the event loop.
    if (!plot || graphIndex < 0 || graphIndex >= plot->graphCount())
        return;
    QCPGraph* graph = plot->graph(graphIndex);
    graph->addData(x, y);
    graph->rescaleValueAxis(false, true);
    plot->rescaleAxes(false);
    scheduleRender();
}

void CustomPlotItem::setLegendNames(const QString& legendName1, const QString& legendName2,
                                    const QString& legendName3, const QString& legendName4,
                                    const QString& legendName5)
{
    if (!plot)
        return;
    const QString names[] = {legendName1, legendName2, legendName3, legendName4, legendName5};
    // Names beyond the number of graphs are ignored, and graphs past the fifth keep theirs.
    const int n = std::min(plot->graphCount(), 5);
    for (int i = 0; i < n; ++i)
        plot->graph(i)->setName(names[i]);
    scheduleRender();
}

// ---- following window ----

void CustomPlotItem::onRefreshTick()
{
    if (!plot)
        return;
    if (shouldRefreshPlot)
        followNewest();
    renderIfShown();
    // The timer stops here once nothing needs it, such as when not following and the frame is
    // clean.
    updateRefreshTimer();
}

void CustomPlotItem::followNewest()
{
    // The right edge sits a thirty-second of the window past the current time: a 32 s window at
    // time 100 shows 69 to 101; with no time yet it ends at 1.
    plot->xAxis->setRange(currentTime.value_or(0.0) + visibleWindowSec / 32.0, visibleWindowSec,
                          Qt::AlignRight);
}

void CustomPlotItem::markDirty()
{
    // The render itself waits for the next tick, so a burst of points draws one frame.
    if (frameDirty)
        return;
    frameDirty = true;
    updateRefreshTimer();
}

void CustomPlotItem::updateRefreshTimer()
{
    // A frame dirtied while hidden stays dirty and is drawn when the item is shown again.
    const bool needed = graphSetBuilt && (shouldRefreshPlot || frameDirty) && isShown();
    if (needed && !refreshTimer.isActive())
        refreshTimer.start();
    else if (!needed && refreshTimer.isActive())
        refreshTimer.stop();
}

void CustomPlotItem::onShownChanged()
{
    // A hidden item did not move its window along: it catches up before it draws.
    if (plot && graphSetBuilt && shouldRefreshPlot && isShown())
        followNewest();
    renderIfShown();
    updateRefreshTimer();
}

void CustomPlotItem::onXRangeChanged(const QCPRange& newRange)
{
    scheduleRender();
    if (!shouldRefreshPlot)
        return;
    // Only while following does a drag or zoom change the remembered width, clamped to the allowed
    // bounds; followNewest keeps the same width, so it changes nothing.
    const double span = newRange.upper - newRange.lower;
    if (std::abs(span - visibleWindowSec) > 1e-9)
        visibleWindowSec = std::clamp(span, kMinWindowSec, kMaxWindowSec);
}

// ---- rendering ----

void CustomPlotItem::scheduleRender()
{
    // The frame is marked dirty even when a render is already queued; renderNow clears
    // renderQueued, so a queued call after a direct render does nothing.
    frameDirty = true;
    if (renderQueued)
        return;
    renderQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (renderQueued) {
                renderQueued = false;
                renderIfShown();
            }
        },
        Qt::QueuedConnection);
}

bool CustomPlotItem::isShown() const
{
    // An item outside any window is drawn on demand (exports, tests) and counts as shown.
    const QQuickWindow* win = window();
    // A minimised or hidden window counts as not shown, so no frames are drawn for it.
    return isVisible() && (!win || (win->isVisible() && win->visibility() != QWindow::Minimized));
}

void CustomPlotItem::renderIfShown()
{
    if (frameDirty && isShown())
        renderNow();
}

void CustomPlotItem::renderNow()
{
    renderQueued = false;
    frameDirty = false;
    const int w = int(width());
    const int h = int(height());
    // A new frame is to be uploaded at the next updatePaintNode.
    frameTaken = false;
    // An empty image makes paint and updatePaintNode show nothing until the item has a size.
    if (!plot || w <= 0 || h <= 0) {
        buffer = QImage();
        update();
        return;
    }
    // Two images alternate, so the one last handed to a texture is not the one drawn into next.
    std::swap(buffer, spareFrame);
    // Rendered at the screen's pixel density, so that the plot stays sharp on a scaled display.
    // The plot's background is a solid colour, so the frame needs no alpha channel.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(qRound(w * dpr), qRound(h * dpr));
    // Reallocated only on a size or density change: 200 by 100 at 1.5 gives 300 by 150 pixels.
    if (buffer.size() != pixels || buffer.devicePixelRatio() != dpr) {
        buffer = QImage(pixels, QImage::Format_RGB32);
        buffer.setDevicePixelRatio(dpr);
    }
    {
        QCPPainter painter(&buffer);
        // Drawn at the logical size; the image's pixel ratio scales it to its pixels.
        plot->toPainter(&painter, w, h);
    }
    update();
}

void CustomPlotItem::paint(QPainter* painter)
{
    // A zero-sized item has nothing to show, and the frame may be from an older size.
    if (int(width()) <= 0 || int(height()) <= 0 || buffer.isNull())
        return;
    painter->drawImage(QPointF(0, 0), buffer);
}

void CustomPlotItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged) {
        onShownChanged();
    } else if (change == ItemSceneChange) {
        // A unique connection keeps a return to the same window from connecting the handler twice.
        if (value.window)
            connect(value.window, &QWindow::visibilityChanged, this,
                    &CustomPlotItem::onShownChanged, Qt::UniqueConnection);
        updateRefreshTimer();
    }
}

QSGNode* CustomPlotItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(oldNode);
    // Nothing to show drops the old node, and its texture with it.
    if (int(width()) <= 0 || int(height()) <= 0 || buffer.isNull() || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node owns its texture, so setting a new one frees the previous.
        node->setOwnsTexture(true);
        frameTaken = false;
    }
    if (!frameTaken) {
        // The texture shares the image (software renderer) or uploads it (hardware).
        node->setTexture(window()->createTextureFromImage(buffer, QQuickWindow::TextureIsOpaque));
        frameTaken = true;
    }
    // The rectangle is in logical units, matching the item rather than the image's pixels.
    node->setRect(QRectF(QPointF(0, 0), buffer.deviceIndependentSize()));
    return node;
}

void CustomPlotItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry == oldGeometry || !plot)
        return;
    // Plot geometry and viewport follow the item's size in logical pixels, truncated to whole
    // ones.
    const QRect area(0, 0, int(newGeometry.width()), int(newGeometry.height()));
    plot->setGeometry(area);
    plot->setViewport(area);
    scheduleRender();
}
