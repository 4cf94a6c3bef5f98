#pragma once

// What a real-window test checks inside a plot item, which draws its axes and lines itself:
// where the plot put its tick labels, and the line it draws across at value 0.
#include <QImage>
#include <QStringList>

class CustomPlotItem;

namespace kolix::test {

// The tick labels of different axes, and neighbours on one axis, keep apart.
QStringList tickLabelsApart(const CustomPlotItem& plot);

// The line across at value 0 stands out from the plot's own background in `frame`, the
// window's frame at `dpr` device pixels per scene pixel; a plot that does not show 0 has no
// such line to look at, which is a finding too.
QStringList zeroLineStandsOut(const CustomPlotItem& plot, const QImage& frame, qreal dpr);

} // namespace kolix::test
