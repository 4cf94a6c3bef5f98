#pragma once

#include <QColor>
#include <array>

namespace kolix::plot {

inline constexpr int kSeriesCount = 5;
using SeriesColors = std::array<QColor, kSeriesCount>;

// Colours of one theme; series colour i colours graph i.
struct PlotPalette
{
    QColor background;
    QColor text;
    QColor legendBackground;
    QColor legendText;
    SeriesColors series;
    // The dotted grid, and the solid line it draws across at value 0.
    QColor grid;
    QColor zeroLine;
};

const SeriesColors& darkSeries();
const SeriesColors& lightSeries();

// themeIndex 1 is the light theme, anything else dark.
PlotPalette paletteForTheme(int themeIndex);

} // namespace kolix::plot
