// Colours, the shown signals and their statistics, rescaling, clearing and export.
#include "customplotitem.h"

#include "live_graph.h"
#include "plot_palette.h"

#include <QUrl>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

using namespace kolix::plot;

namespace {

// Keeps the plot's look and contents in step with the page: theme colours, which graphs are shown,
// the extremes of a chosen signal, the value-axis range, clearing, and export to image or PDF
// files. Setting visibility rebuilds the signal list and the legend from the graphs left visible,
// then rescales. How rescaling works depends on shouldRefreshPlot: while the view follows the
// stream, only values inside the current key range count; otherwise both axes fit all shown data.
// Changes reach the screen through scheduleRender, never through a replot.
const QString kPdfCreator = QStringLiteral("Dunvarik");
const QString kPdfTitle = QStringLiteral("Measurement");
// Image exports are in pixels at the sizes below. The PDF pair is passed to savePdf as its page
// width and height.
constexpr int kImageExportWidth = 1024;
constexpr int kImageExportHeight = 768;
constexpr int kPdfExportWidth = 1000;
constexpr int kPdfExportHeight = 550;

} // namespace

// getValueRange with the current key range counts only points inside the window. Hidden graphs,
// and graphs with no point there, are skipped. For example, [-1, 2] and [0, 5] join to [-1, 5].
// When the result is false, joined is left untouched.
bool CustomPlotItem::visibleValueRange(QCPRange& joined) const
{
    bool anyFound = false;
    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPGraph* g = plot->graph(i);
        if (!g->visible())
            continue;
        bool found = false;
        const QCPRange r = g->getValueRange(found, QCP::sdBoth, plot->xAxis->range());
        if (!found)
            continue;
        joined = anyFound
                     ? QCPRange(std::min(joined.lower, r.lower), std::max(joined.upper, r.upper))
                     : r;
        anyFound = true;
    }
    return anyFound;
}

void CustomPlotItem::applyThemeColors()
{
    // At least one graph is needed, because the pens below start at graph(0).
    if (!plot || plot->graphCount() < 1)
        return;
    const PlotPalette palette = paletteForTheme(themeIndex);
    plot->setBackground(QBrush(palette.background));
    for (QCPAxis* axis : plot->axisRect(0)->axes()) {
        axis->setTickLabelColor(palette.text);
        axis->setLabelColor(palette.text);
        axis->setBasePen(QPen(palette.text));
        axis->setTickPen(QPen(palette.text));
        axis->setSubTickPen(QPen(palette.text));
        axis->grid()->setPen(QPen(palette.grid, 0, Qt::DotLine));
        axis->grid()->setZeroLinePen(QPen(palette.zeroLine, 0, Qt::SolidLine));
    }
    plot->legend->setBrush(QBrush(palette.legendBackground));
    plot->legend->setTextColor(palette.legendText);
    // Sets whose tracer follows no graph draw it as the library's crosshair, which is
    // black by default and would vanish on the dark background.
    if (tracer && !tracer->graph())
        tracer->setPen(QPen(palette.text));

    // A single-channel set named "ch" plus a digit takes the series colour of that digit. For
    // example, "ch3" gives index 2. A non-digit gives 0 and is clamped to 0, and "ch9" is clamped
    // to 3.
    if (graphName.size() == 3 && graphName.startsWith(QLatin1String("ch"))) {
        const QChar last = graphName.at(2);
        const int n = last.isDigit() ? last.digitValue() : 0;
        plot->graph(0)->setPen(QPen(palette.series[size_t(std::clamp(n - 1, 0, 3))]));
    } else {
        // Multi-graph sets take the series colours in order. Graphs beyond kSeriesCount keep their
        // pen.
        const int n = std::min(plot->graphCount(), kSeriesCount);
        for (int i = 0; i < n; ++i)
            plot->graph(i)->setPen(QPen(palette.series[size_t(i)]));
    }
    scheduleRender();
}

void CustomPlotItem::setGraphVisibility(bool isAnalog1Selected, bool isAnalog2Selected,
                                        bool isAnalog3Selected, bool isAnalog4Selected,
                                        bool isEncoderSelected)
{
    if (!plot)
        return;
    const bool flags[] = {isAnalog1Selected, isAnalog2Selected, isAnalog3Selected,
                          isAnalog4Selected, isEncoderSelected};
    // Flag i applies to graph i. Flags for graphs the set lacks are ignored.
    const int n = std::min(plot->graphCount(), 5);
    QStringList names;
    for (int i = 0; i < n; ++i) {
        plot->graph(i)->setVisible(flags[i]);
        if (flags[i])
            names.append(plot->graph(i)->name());
    }
    // The "All Signals" entry is added only when at least two signals are listed.
    signalNamesEndWithAll = names.size() >= 2;
    if (signalNamesEndWithAll)
        names.append(tr("All Signals"));
    signalNamesModel = names;

    // The legend is rebuilt from the plottables that are really visible, so hidden graphs drop out
    // of it.
    plot->legend->clearItems();
    for (int i = 0; i < plot->plottableCount(); ++i) {
        QCPAbstractPlottable* p = plot->plottable(i);
        if (p->realVisibility())
            LegendEntry::add(plot->legend, p);
    }
    plot->legend->setVisible(true);
    // Rescales so the value axis fits the graphs now shown.
    autoScalePlot();
}

QStringList CustomPlotItem::getSignalNamesModel()
{
    return signalNamesModel;
}

bool CustomPlotItem::isThereDataInGraphs() const
{
    if (!plot)
        return false;
    for (int i = 0; i < plot->graphCount(); ++i)
        if (!plot->graph(i)->data()->isEmpty())
            return true;
    return false;
}

bool CustomPlotItem::checkIfDataExistsInGraph()
{
    return isThereDataInGraphs();
}

bool CustomPlotItem::findMinMax(QCPGraph* graph, double& min, double& max) const
{
    if (!graph)
        return false;
    double lowest = std::numeric_limits<double>::max();
    double highest = -std::numeric_limits<double>::max();
    bool any = false;
    // For example, the values 3, NaN and -2 give a minimum of -2 and a maximum of 3.
    for (const QCPGraphData& point : *graph->data()) {
        // Gaps (a stream that paused, a value that could not be read) hold no value.
        if (std::isnan(point.value))
            continue;
        lowest = std::min(lowest, point.value);
        highest = std::max(highest, point.value);
        any = true;
    }
    if (any) {
        min = lowest;
        max = highest;
    }
    return any;
}

void CustomPlotItem::setMaxMinForSelectedSignal(const QString& aSelectedSignalName)
{
    if (!plot)
        return;
    double min = 0.0;
    double max = 0.0;
    bool matched = false;
    // Only the first four graphs are matched by name. Graph 4 is reached only through the
    // translated "Encoder" entry. A matched graph without values, or a name that matches nothing,
    // leaves both figures at 0.
    for (int i = 0; i < std::min(plot->graphCount(), 4) && !matched; ++i) {
        if (plot->graph(i)->name() == aSelectedSignalName) {
            findMinMax(plot->graph(i), min, max);
            matched = true;
        }
    }
    if (!matched && aSelectedSignalName == tr("Encoder")) {
        if (plot->graphCount() > 4)
            findMinMax(plot->graph(4), min, max);
    } else if (!matched && aSelectedSignalName == tr("All Signals")) {
        // Graphs without points say nothing about the extremes; with no shown data at
        // all the previous figures stay.
        bool anyData = false;
        double lowest = std::numeric_limits<double>::max();
        double highest = -std::numeric_limits<double>::max();
        for (int i = 0; i < plot->graphCount(); ++i) {
            QCPGraph* g = plot->graph(i);
            double gMin = 0.0;
            double gMax = 0.0;
            if (!g->realVisibility() || !findMinMax(g, gMin, gMax))
                continue;
            lowest = std::min(lowest, gMin);
            highest = std::max(highest, gMax);
            anyData = true;
        }
        if (!anyData)
            return;
        min = lowest;
        max = highest;
    }
    // The text uses the default locale with six significant digits. For example, 12.3456789
    // becomes 12.3457, with that locale's decimal separator.
    setMinValue(QLocale().toString(min, 'g', 6));
    setMaxValue(QLocale().toString(max, 'g', 6));
}

void CustomPlotItem::autoScalePlot()
{
    if (!plot || !isThereDataInGraphs())
        return;
    bool anyVisible = false;
    for (int i = 0; i < plot->graphCount(); ++i)
        anyVisible = anyVisible || plot->graph(i)->visible();
    if (!anyVisible)
        return;
    // While following, only the value axis changes, so the key window the view follows stays where
    // it is. Otherwise rescaleAxes(true) fits both axes to the visible graphs only.
    if (shouldRefreshPlot) {
        QCPRange joined;
        if (!visibleValueRange(joined))
            return;
        plot->yAxis->setRange(joined);
    } else {
        plot->rescaleAxes(true);
    }
    const QCPRange y = plot->yAxis->range();
    // A 5% margin is added on each side. For example, [0, 10] becomes [-0.5, 10.5]. A flat range
    // gets no margin.
    const double margin = 0.05 * (y.upper - y.lower);
    plot->yAxis->setRange(y.lower - margin, y.upper + margin);
    scheduleRender();
}

void CustomPlotItem::clearPreviousData()
{
    if (!plot)
        return;
    // The min and max texts are emptied along with the points. Only the first five graphs are
    // cleared.
    setMinValue(QString());
    setMaxValue(QString());
    for (int i = 0; i < std::min(plot->graphCount(), 5); ++i)
        plot->graph(i)->data()->clear();
    scheduleRender();
}

void CustomPlotItem::clearCurrentGraph()
{
    if (!plot)
        return;
    // Unlike clearPreviousData, this also empties the legend and the signal list and hides the
    // legend. setGraphVisibility shows the legend again.
    clearPreviousData();
    plot->legend->clearItems();
    plot->legend->setVisible(false);
    setMinValue(QString());
    setMaxValue(QString());
    signalNamesModel.clear();
    signalNamesEndWithAll = false;
    markDirty();
}

void CustomPlotItem::saveGraphToFile(const QString& aFileName, const QString& aSelectedNameFilter)
{
    if (!plot)
        return;
    // The filter text must match exactly, and anything else is saved as PNG. No extension is added
    // here. For JPEG and PNG, a quality of -1 leaves the library's default, and 96 is the
    // resolution passed with the image.
    if (aSelectedNameFilter == QLatin1String("JPEG (*.jpg)"))
        plot->saveJpg(aFileName, kImageExportWidth, kImageExportHeight, 1.0, -1, 96);
    else if (aSelectedNameFilter == QLatin1String("Bitmap (*.bmp)"))
        plot->saveBmp(aFileName, kImageExportWidth, kImageExportHeight, 1.0, 96);
    else if (aSelectedNameFilter == QLatin1String("PDF (*.pdf)"))
        plot->savePdf(aFileName, kPdfExportWidth, kPdfExportHeight, QCP::epAllowCosmetic,
                      kPdfCreator, kPdfTitle);
    else
        plot->savePng(aFileName, kImageExportWidth, kImageExportHeight, 1.0, -1, 96);
}

void CustomPlotItem::saveGraphAsPdf(const QString& aUrlString)
{
    if (!plot)
        return;
    // toLocalFile gives an empty path for a URL that is not a local file, so nothing is written
    // then.
    QString path = QUrl(aUrlString).toLocalFile();
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".pdf")))
        path += QLatin1String(".pdf");
    plot->savePdf(path, kPdfExportWidth, kPdfExportHeight, QCP::epAllowCosmetic, kPdfCreator,
                  kPdfTitle);
}
