/*
 * Checks inside a plot item, measured without reading the plot's pixels for the labels. tickLabels
 * works out where the plotting library places each tick label from the axis geometry and font, and
 * tickLabelsApart tests every pair of those boxes across all axes of the plot's one axis rect.
 * zeroLineStandsOut maps that axis rect into the device pixels of a rendered frame, takes its most
 * common colour as the background, and compares the rows at value 0 against it. Both return an
 * empty list for a hidden item or one without a plot.
 */
#include "plot_checks.h"

#include "page_checks.h"
#include "plot/customplotitem.h"

#include <QFontMetrics>
#include <QRectF>

#include <cmath>
#include <qcustomplot.h>

namespace kolix::test {

namespace {

// A line that carries meaning (not text) needs 3:1 against what it is drawn on.
constexpr double kGraphicsContrast = 3.0;

struct TickLabel
{
    QString text;
    QRectF box;
};

// Where the plotting library places the tick labels of `axis` (outside the axis rect, not
// rotated): the line box of each label, in the plot's pixels.
QList<TickLabel> tickLabels(const QCPAxis& axis)
{
    QList<TickLabel> result;
    // A hidden axis, or one with its labels off, adds no boxes at all.
    if (!axis.visible() || !axis.tickLabels())
        return result;
    const QRect rect = axis.axisRect()->rect();
    const QFontMetrics metrics(axis.tickLabelFont());
    // Labels start past the padding plus the longer of the outward tick and sub-tick lengths:
    // padding 5, tick 0 and sub-tick 2 put them 7 px out, plus the axis offset.
    const int distance =
        axis.tickLabelPadding() + std::max(axis.tickLengthOut(), axis.subTickLengthOut());
    const QVector<double> ticks = axis.tickVector();
    const QVector<QString> texts = axis.tickVectorLabels();
    // Stops at the shorter of the two vectors, so a tick without a label text is skipped.
    for (qsizetype i = 0; i < ticks.size() && i < texts.size(); ++i) {
        if (!axis.range().contains(ticks[i]))
            continue;
        // A 0x0 rect with TextDontClip yields the text's full size rather than a clipped one.
        const QRect size =
            metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip | Qt::AlignHCenter, texts[i]);
        const double at = axis.coordToPixel(ticks[i]);
        QRectF box;
        switch (axis.axisType()) {
        case QCPAxis::atLeft:
            // Right edge at rect.left - offset - distance, centred on the tick: left 60, offset 0,
            // distance 7, width 20 gives x from 33 to 53.
            box = QRectF(rect.left() - axis.offset() - distance - size.width(),
                         at - size.height() / 2.0, size.width(), size.height());
            break;
        case QCPAxis::atRight:
            box = QRectF(rect.right() + axis.offset() + distance, at - size.height() / 2.0,
                         size.width(), size.height());
            break;
        case QCPAxis::atTop:
            box = QRectF(at - size.width() / 2.0,
                         rect.top() - axis.offset() - distance - size.height(), size.width(),
                         size.height());
            break;
        case QCPAxis::atBottom:
            box = QRectF(at - size.width() / 2.0, rect.bottom() + axis.offset() + distance,
                         size.width(), size.height());
            break;
        }
        result << TickLabel{texts[i], box};
    }
    return result;
}

} // namespace

QStringList tickLabelsApart(const CustomPlotItem& plot)
{
    QStringList findings;
    const QCustomPlot* customPlot = plot.customPlot();
    if (!customPlot || !plot.isVisible())
        return findings;
    QList<QList<TickLabel>> axes;
    for (const QCPAxis* axis : customPlot->axisRect()->axes())
        axes << tickLabels(*axis);
    auto meet = [](const TickLabel& a, const TickLabel& b) {
        const QRectF both = a.box.intersected(b.box);
        // Boxes that only share an edge have zero area in common and are not a finding.
        return both.width() > 0 && both.height() > 0;
    };
    for (qsizetype i = 0; i < axes.size(); ++i) {
        // j starts at i so each pair of axes is seen once; on one axis b starts past a, so no
        // label meets itself.
        for (qsizetype j = i; j < axes.size(); ++j) {
            for (qsizetype a = 0; a < axes[i].size(); ++a) {
                for (qsizetype b = (i == j ? a + 1 : 0); b < axes[j].size(); ++b) {
                    if (meet(axes[i][a], axes[j][b]))
                        findings << QStringLiteral("tick labels \"%1\" and \"%2\" meet: %3")
                                        .arg(axes[i][a].text, axes[j][b].text, plot.objectName());
                }
            }
        }
    }
    return findings;
}

QStringList zeroLineStandsOut(const CustomPlotItem& plot, const QImage& frame, qreal dpr)
{
    QStringList findings;
    const QCustomPlot* customPlot = plot.customPlot();
    if (!customPlot || !plot.isVisible())
        return findings;
    const QRect axes = customPlot->axisRect()->rect();
    // The 2 px inset on every side keeps the background sample off the rect's border.
    const QRect area =
        QRectF(plot.mapToScene(QPointF(axes.topLeft())) * dpr, QSizeF(axes.size()) * dpr)
            .toAlignedRect()
            .adjusted(2, 2, -2, -2);
    const QColor background = dominantColor(frame, area);
    const double zeroY =
        plot.mapToScene(QPointF(0, customPlot->yAxis->coordToPixel(0.0))).y() * dpr;
    // Falling on the inset edge already counts as outside.
    if (zeroY <= area.top() || zeroY >= area.bottom()) {
        findings << QStringLiteral("value 0 is not inside the plot: %1").arg(plot.objectName());
        return findings;
    }
    // The line may fall on either row next to its coordinate.
    double best = 1.0;
    // zeroY 150.4 looks at rows 150 and 151; a whole zeroY reads the same row twice. best starts
    // at 1.0, the lowest ratio there is.
    for (const int y : {int(std::floor(zeroY)), int(std::ceil(zeroY))}) {
        const QColor line = dominantColor(frame, QRect(area.left(), y, area.width(), 1));
        best = std::max(best, contrastRatio(line, background));
    }
    if (best < kGraphicsContrast)
        findings << QStringLiteral("zero line contrast %1:1 (needs %2:1): %3")
                        .arg(best, 0, 'f', 2)
                        .arg(kGraphicsContrast, 0, 'f', 1)
                        .arg(plot.objectName());
    return findings;
}

} // namespace kolix::test
