#pragma once

#include <QtGlobal>

namespace kolix::controller {

// Why frames that bring the device to the program's configuration were sent: the link carries
// these as the marks of the queued bytes and reports them back when such bytes are lost.
namespace owed_cause {
inline constexpr quint8 kChange = 0x01; // a page's setting command
inline constexpr quint8 kImport = 0x02; // the block of an imported configuration
} // namespace owed_cause

enum class OwedStep
{
    None,
    StartWait, // the link is to come back within one configuration wait
    SendAgain, // send the whole block, built from the settings, with `causes` as its marks
    Tell,      // tell the user which configuration the device may still hold
};

struct OwedDecision
{
    OwedStep step = OwedStep::None;
    quint8 causes = 0;
};

// What the device still owes the program after a lost port took configuration frames with it.
// The link reports the lost frames' causes; once it is back the whole block goes again, which
// covers a dropped single command as well. A link that is not back in time, that gives up or
// that the user closes is told about, once. A new connection settles everything: a download
// takes the device's configuration, an upload sends the program's.
class OwedConfiguration
{
public:
    OwedDecision writesLost(quint8 causes);
    OwedDecision linkBack();
    // The wait ran out: told, but still owed, should the link come back after all.
    OwedDecision waitRanOut();
    // The link gave up or the user closed it: told unless already told, and settled.
    OwedDecision linkClosed();
    void connected();

    bool owed() const { return m_causes != 0; }
    quint8 causes() const { return m_causes; }

private:
    OwedDecision tellOnce();

    quint8 m_causes = 0;
    bool m_told = false;
};

} // namespace kolix::controller
