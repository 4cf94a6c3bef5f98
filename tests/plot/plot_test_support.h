#pragma once

#include "plot/customplotitem.h"

#include <QImage>
#include <memory>
#include <qcustomplot.h>

// A plot item of the given set at a size where every part of the plot is laid out.
inline std::unique_ptr<CustomPlotItem> makePlotItem(const QString& graphName,
                                                    QSizeF size = QSizeF(640, 480))
{
    auto item = std::make_unique<CustomPlotItem>();
    item->setSize(size);
    item->setGraphName(graphName);
    item->renderNow();
    return item;
}

// A plot item switched into `theme` from the other one (so that the switch itself is what is
// checked), standing still on fixed axes without a legend: only what is fed to it is drawn.
inline std::unique_ptr<CustomPlotItem> makeStillThemedItem(const QString& graphName, int theme,
                                                           double keyLower, double keyUpper)
{
    auto item = makePlotItem(graphName);
    item->setThemeIndex(1 - theme);
    item->setThemeIndex(theme);
    item->set_shouldRefreshPlot(false);
    item->setIsAutoScaleEnabled(false);
    QCustomPlot* plot = item->customPlot();
    plot->legend->setVisible(false);
    plot->xAxis->setRange(keyLower, keyUpper);
    plot->yAxis->setRange(-15.0, 15.0);
    return item;
}

// Whether a pixel of exactly this colour is anywhere in the column x of the frame.
inline bool columnHasColour(const QImage& frame, int x, const QColor& colour)
{
    for (int y = 0; y < frame.height(); ++y)
        if (frame.pixelColor(x, y).rgb() == colour.rgb())
            return true;
    return false;
}

inline bool rowHasColour(const QImage& frame, int y, const QColor& colour)
{
    for (int x = 0; x < frame.width(); ++x)
        if (frame.pixelColor(x, y).rgb() == colour.rgb())
            return true;
    return false;
}
