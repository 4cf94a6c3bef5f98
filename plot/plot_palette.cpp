/*
 * Fixed colours for the plot's two themes. Each series set is a function-local static built on
 * first use and returned by reference. paletteForTheme picks the light palette for index 1 and the
 * dark one for any other index, copying the matching series set into the returned value. Both
 * themes share the grid colour, and both legend backgrounds are translucent, the dark one more so.
 */
#include "plot_palette.h"

namespace kolix::plot {

const SeriesColors& darkSeries()
{
    static const SeriesColors colors{QColor(Qt::yellow), QColor(Qt::red), QColor(Qt::green),
                                     QColor(Qt::cyan), QColor(243, 156, 18)};
    return colors;
}

const SeriesColors& lightSeries()
{
    static const SeriesColors colors{QColor(181, 137, 0), QColor(192, 57, 43), QColor(30, 132, 73),
                                     QColor(14, 116, 144), QColor(211, 84, 0)};
    return colors;
}

PlotPalette paletteForTheme(int themeIndex)
{
    // The line at 0 stands out from the background by at least 3:1 in either theme; the
    // grid stays in the background.
    if (themeIndex == 1)
        return {.background = QColor(255, 255, 255),
                .text = QColor(26, 26, 26),
                .legendBackground = QColor(255, 255, 255, 230),
                .legendText = QColor(26, 26, 26),
                .series = lightSeries(),
                .grid = QColor(200, 200, 200),
                .zeroLine = QColor(118, 118, 118)};
    return {.background = QColor(49, 54, 59),
            .text = QColor(Qt::white),
            .legendBackground = QColor(49, 54, 59, 165),
            .legendText = QColor(Qt::white),
            .series = darkSeries(),
            .grid = QColor(200, 200, 200),
            .zeroLine = QColor(200, 200, 200)};
}

} // namespace kolix::plot
