#include "system_load.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <optional>
#include <utility>

namespace kolix::platform {
namespace {

struct CpuTimes
{
    quint64 idle = 0;  // idle + iowait
    quint64 total = 0; // user .. steal; guest time is already inside user and nice
};

// The aggregate "cpu" line: user nice system idle iowait irq softirq steal guest guest_nice.
// Kernels before 2.6 give only the first four fields.
std::optional<CpuTimes> readCpuTimes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = file.readLine().simplified().split(' ');
    if (fields.size() < 5 || fields.first() != "cpu")
        return std::nullopt;

    constexpr qsizetype kIdle = 4, kIowait = 5, kLastCounted = 8;
    CpuTimes times;
    for (qsizetype i = 1; i < std::min(fields.size(), kLastCounted + 1); ++i) {
        bool ok = false;
        const quint64 value = fields[i].toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        times.total += value;
        if (i == kIdle || i == kIowait)
            times.idle += value;
    }
    return times;
}

std::optional<quint64> meminfoKb(const QByteArray& text, QByteArrayView key)
{
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0].size() == key.size() + 1 && fields[0].startsWith(key) &&
            fields[0].endsWith(':')) {
            bool ok = false;
            const quint64 value = fields[1].toULongLong(&ok);
            return ok ? std::optional<quint64>(value) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

SystemLoad::SystemLoad(QString statPath, QString meminfoPath)
    : m_statPath(std::move(statPath)), m_meminfoPath(std::move(meminfoPath))
{
}

double SystemLoad::cpuLoadPercent()
{
    // An unreadable sample leaves the previous one in place, so the next good read still
    // measures against real counters.
    const std::optional<CpuTimes> now = readCpuTimes(m_statPath);
    if (!now)
        return 0.0;
    const bool first = std::exchange(m_first, false);
    const quint64 prevIdle = std::exchange(m_prevIdle, now->idle);
    const quint64 prevTotal = std::exchange(m_prevTotal, now->total);
    // Counters can step back (a CPU taken offline drops out of the sum, iowait is not
    // monotonic); an unsigned delta would then read as a huge load.
    if (first || now->total <= prevTotal || now->idle < prevIdle)
        return 0.0;
    const double idleShare =
        static_cast<double>(now->idle - prevIdle) / static_cast<double>(now->total - prevTotal);
    return std::clamp((1.0 - idleShare) * 100.0, 0.0, 100.0);
}

quint64 SystemLoad::usedMemoryMb() const
{
    QFile file(m_meminfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    const std::optional<quint64> total = meminfoKb(text, "MemTotal");
    const std::optional<quint64> available = meminfoKb(text, "MemAvailable");
    if (!total || !available || *available > *total)
        return 0;
    return (*total - *available) >> 10; // kB to MiB
}

} // namespace kolix::platform
