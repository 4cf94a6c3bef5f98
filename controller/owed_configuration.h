#pragma once

#include <QtGlobal>

namespace kolix::controller {

// Why frames that bring the device to the program's configuration were sent: the link carries
// these as the marks of the queued bytes and reports them back, lost or delivered.
namespace owed_cause {
inline constexpr quint8 kChange = 0x01;     // a page's setting command, or a setting changed while
                                            // the port was gone
inline constexpr quint8 kImport = 0x02;     // the block of an imported configuration
inline constexpr quint8 kWholeBlock = 0x04; // a whole configuration block: it carries them all
} // namespace owed_cause

enum class OwedStep
{
    None,
    StartWait,     // the link is to come back within one configuration wait
    Tell,          // tell the user which configuration the device may still hold
    TellDelivered, // told before, but a whole block has reached the device since
};

struct OwedDecision
{
    OwedStep step = OwedStep::None;
    quint8 causes = 0;
};

// What the device still owes the program after configuration frames were lost: dropped with
// the queue, or taken by a port that went. A whole block built after the last lost frame and
// delivered settles it, since it carries every setting. While it is owed and the link is down,
// the link has one configuration wait to come back; not back, given up or closed by the user,
// the user is told, once; a block delivered after that is told too, so that what the user read
// last is true. A new connection settles everything: a download takes the device's
// configuration, an upload sends the program's.
class OwedConfiguration
{
public:
    // `lastWrite`: the number of the latest lost write (the link's count of marked writes).
    OwedDecision writesLost(quint8 causes, qint64 lastWrite);
    OwedDecision blockDelivered(qint64 write);
    // The wait ran out: told, but still owed, should the link come back after all.
    OwedDecision waitRanOut();
    // The link gave up or the user closed it: told unless already told, and settled.
    OwedDecision linkClosed();
    void connected();

    bool owed() const { return m_causes != 0; }
    quint8 causes() const { return m_causes; }
    qint64 lastLostWrite() const { return m_lastLostWrite; }

private:
    OwedDecision tellOnce();

    quint8 m_causes = 0;
    qint64 m_lastLostWrite = 0;
    bool m_told = false;
};

} // namespace kolix::controller
