#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QtGlobal>

namespace kolix::test {

// Sanity limits for handling hostile input: the wall time since construction and how far the
// process's peak resident memory grew since then. Not a benchmark: only for limits generous
// enough that a bounded operation meets them on any machine, and an unbounded one does not.
class CostMeter
{
public:
    CostMeter()
    {
        // Writing 5 resets the peak (VmHWM) to the current resident size.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        m_startKb = peakKb();
        m_timer.start();
    }

    qint64 elapsedMs() const { return m_timer.elapsed(); }
    qint64 peakGrowthMb() const { return (peakKb() - m_startKb) / 1024; }

private:
    static qint64 peakKb()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return 0;
    }

    QElapsedTimer m_timer;
    qint64 m_startKb = 0;
};

// The limits every hostile-input test holds an entry point to.
inline constexpr qint64 kHostileInputMaxMs = 2000;
inline constexpr qint64 kHostileInputMaxMb = 100;

} // namespace kolix::test
