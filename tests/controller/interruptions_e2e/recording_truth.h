#pragma once

// Reads a recording made against the emulator with channel 1 counting the device's records
// (Waveform::ramp(0, 1)) and channel 2 carrying each record's sampling instant
// (Waveform::sampleClock()), and tells how its time column and its rows compare with the truth.
#include "tools/emulator/waveform.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cmath>

namespace kolix::test {

struct TruthRow
{
    qint64 timeMs = 0;    // the time column
    double sampleS = 0.0; // the recording clock column
    qint64 sampledMs = 0; // when the device sampled the record, on the wall clock
    qint64 index = 0;     // the device's record index since its power-up
};

inline QList<TruthRow> readTruthRows(const QString& path)
{
    QList<TruthRow> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QList<QByteArray> lines = file.readAll().split('\n');
    const QLocale locale = QLocale::system();
    constexpr qint64 modulus = kolix::emu::Waveform::kSampleClockModulus;
    for (qsizetype i = 5; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(';');
        if (fields.size() < 4)
            continue;
        TruthRow row;
        row.timeMs = QDateTime::fromString(QString::fromUtf8(fields[0]), Qt::ISODateWithMs)
                         .toMSecsSinceEpoch();
        row.sampleS = locale.toDouble(QString::fromUtf8(fields[1]));
        row.index = qRound64(locale.toDouble(QString::fromUtf8(fields[2])));
        const qint64 clock = qRound64(locale.toDouble(QString::fromUtf8(fields[3])));
        // The sampling instant nearest the time column with that remainder.
        qint64 behind = (row.timeMs - clock) % modulus;
        if (behind < 0)
            behind += modulus;
        if (behind > modulus / 2)
            behind -= modulus;
        row.sampledMs = row.timeMs - behind;
        rows.append(row);
    }
    return rows;
}

struct TruthReport
{
    QStringList faults;
    qint64 lagAtEndMs = 0; // sampling instant minus time column, last row
    qint64 rowsLost = 0;   // records missing beyond the outage
    int gaps = 0;          // steps of the time column longer than a second
};

// Records missing between two rows are lost unless the outage explains them: the device made
// them after `outageStartMs` (wall clock; the bytes in flight at that moment go with the line)
// and before its last start, `startIndex`, which restarted the stream for good. `toleranceMs` is
// how far a step of the time column may differ from the step of the sampling instants.
inline TruthReport compareWithTruth(const QList<TruthRow>& rows, qint64 startIndex,
                                    qint64 outageStartMs, qint64 toleranceMs)
{
    constexpr qint64 inFlightMs = 50;
    TruthReport report;
    if (rows.size() < 2) {
        report.faults << QStringLiteral("only %1 rows").arg(rows.size());
        return report;
    }
    auto fault = [&](qsizetype i, const QString& what) {
        if (report.faults.size() < 10)
            report.faults
                << QStringLiteral("row %1 (index %2): %3").arg(i).arg(rows[i].index).arg(what);
    };
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const TruthRow& a = rows[i - 1];
        const TruthRow& b = rows[i];
        const qint64 step = b.timeMs - a.timeMs;
        const qint64 truth = b.sampledMs - a.sampledMs;
        if (step < 0)
            fault(i, QStringLiteral("the time column steps back by %1 ms").arg(-step));
        if (qAbs(step - truth) > toleranceMs)
            fault(i, QStringLiteral("the time column steps %1 ms where the device sampled %2 ms "
                                    "later")
                         .arg(step)
                         .arg(truth));
        if (step > 1000)
            ++report.gaps;
        qint64 lost = 0;
        if (b.index <= a.index) {
            // The device powered up again: its records before the last start went with it.
            lost = qMax<qint64>(0, b.index - startIndex);
        } else if (b.index > a.index + 1) {
            const qint64 periodMs = qMax<qint64>(1, truth / (b.index - a.index));
            const qint64 firstStarted = qBound(a.index + 1, startIndex, b.index);
            const qint64 beforeOutage =
                qBound<qint64>(0, (outageStartMs - inFlightMs - a.sampledMs) / periodMs,
                               firstStarted - a.index - 1);
            lost = (b.index - firstStarted) + beforeOutage;
        }
        if (lost > 0)
            fault(i, QStringLiteral("%1 records lost before it").arg(lost));
        report.rowsLost += lost;
    }
    report.lagAtEndMs = rows.last().sampledMs - rows.last().timeMs;
    return report;
}

} // namespace kolix::test
