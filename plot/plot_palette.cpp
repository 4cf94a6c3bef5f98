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
    if (themeIndex == 1)
        return {QColor(255, 255, 255), QColor(26, 26, 26), QColor(255, 255, 255, 230),
                QColor(26, 26, 26), lightSeries()};
    return {QColor(49, 54, 59), QColor(Qt::white), QColor(49, 54, 59, 165), QColor(Qt::white),
            darkSeries()};
}

} // namespace kolix::plot
