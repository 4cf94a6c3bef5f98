#pragma once

#include <qcustomplot.h>

namespace kolix::plot {

// The time axis labels "mm:ss": a tick step below one second, or between whole seconds, would
// give labels that repeat or lie ("00:00, 00:00, 00:01"). Below a minute, steps are whole
// seconds; longer steps are the date-time ticker's own.
class WholeSecondTicker : public QCPAxisTickerDateTime
{
protected:
    double getTickStep(const QCPRange& range) override;
    // The library's label, written without a QDateTime and a format parser for the "mm:ss" in
    // UTC that the plots show: a following plot asks for every label twice a frame.
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;
};

} // namespace kolix::plot
