#pragma once

#include <QString>

namespace kolix::platform {

// CPU load and used memory for the link's system-monitor log line.
// Reads /proc/stat and /proc/meminfo (paths injectable for tests). Unreadable files give 0.
class SystemLoad
{
public:
    explicit SystemLoad(QString statPath = QStringLiteral("/proc/stat"),
                        QString meminfoPath = QStringLiteral("/proc/meminfo"));

    // Busy share of all CPU time since the previous readable sample, in percent (idle and
    // iowait count as idle). 0.0 for the first sample, an unreadable one, or counters that
    // stepped back.
    double cpuLoadPercent();
    // MemTotal - MemAvailable in MiB.
    quint64 usedMemoryMb() const;

private:
    QString m_statPath;
    QString m_meminfoPath;
    bool m_first = true;
    quint64 m_prevIdle = 0;
    quint64 m_prevTotal = 0;
};

} // namespace kolix::platform
