#include "controller/owed_configuration.h"

namespace kolix::controller {

OwedDecision OwedConfiguration::writesLost(quint8 causes)
{
    const bool wasOwed = owed();
    m_causes |= causes;
    if (wasOwed || !owed())
        return {};
    m_told = false;
    return {OwedStep::StartWait, m_causes};
}

OwedDecision OwedConfiguration::linkBack()
{
    if (!owed())
        return {};
    const OwedDecision send{OwedStep::SendAgain, m_causes};
    m_causes = 0;
    m_told = false;
    return send;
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
