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
