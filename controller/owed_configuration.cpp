/*
 * Tracks which configuration causes the device still owes and turns link events into steps: the
 * first loss starts a wait, running out or closing tells the user once, and a later delivered
 * block settles it.
 */
#include "controller/owed_configuration.h"

#include <algorithm>

namespace kolix::controller {

namespace {

constexpr quint8 kCauses = owed_cause::kChange | owed_cause::kImport;

} // namespace

OwedDecision OwedConfiguration::writesLost(quint8 causes, qint64 lastWrite)
{
    const bool wasOwed = owed();
    // kWholeBlock is masked off, so a loss marked only with it leaves nothing owed and returns
    // None.
    m_causes |= causes & kCauses;
    if (!owed())
        return {};
    m_lastLostWrite = std::max(m_lastLostWrite, lastWrite);
    if (wasOwed)
        return {};
    return {OwedStep::StartWait, m_causes};
}

OwedDecision OwedConfiguration::blockDelivered(qint64 write)
{
    // A block written at or before the latest lost write cannot cover that write.
    if (!owed() || write <= m_lastLostWrite)
        return {};
    const OwedDecision settled{m_told ? OwedStep::TellDelivered : OwedStep::None, m_causes};
    connected();
    return settled;
}

OwedDecision OwedConfiguration::waitRanOut()
{
    return tellOnce();
}

OwedDecision OwedConfiguration::linkClosed()
{
    const OwedDecision told = tellOnce();
    connected();
    return told;
}

void OwedConfiguration::connected()
{
    m_causes = 0;
    m_lastLostWrite = 0;
    m_told = false;
}

OwedDecision OwedConfiguration::tellOnce()
{
    if (!owed() || m_told)
        return {};
    m_told = true;
    return {OwedStep::Tell, m_causes};
}

} // namespace kolix::controller
