#include "system_load.h"

#include <utility>

namespace kolix::platform {

SystemLoad::SystemLoad(QString statPath, QString meminfoPath)
    : m_statPath(std::move(statPath)), m_meminfoPath(std::move(meminfoPath))
{
}

double SystemLoad::cpuLoadPercent() { return 0.0; }
quint64 SystemLoad::usedMemoryMb() const { return 0; }

} // namespace kolix::platform
