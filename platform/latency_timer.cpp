#include "latency_timer.h"

namespace kolix::platform {

LatencyResult setLowLatency(const QString& portPath, int fd, const QString& sysfsRoot)
{
    Q_UNUSED(portPath) Q_UNUSED(fd) Q_UNUSED(sysfsRoot)
    return LatencyResult::Failed; // placeholder until the sysfs / TIOCSSERIAL path lands
}

} // namespace kolix::platform
