#pragma once

#include "protocol/configuration_block.h"

#include <QString>

namespace kolix::controller {

// Why a configuration block is requested.
enum class SessionPurpose
{
    Download,     // a connect that reads the device: every setting is applied
    Upload,       // the read-back after a connect that sent the settings: tare values only
    Tare,         // the read-back after a tare or its cancel: tare values only
    SaveReadBack, // the read-back after a save to permanent memory: compared, then applied
};

// Where the session stands. Derived from the flags the controller has always kept, so that a
// request made while another one runs takes over its purpose as before.
enum class SessionState
{
    Idle,
    AwaitingDownload,
    AwaitingReadBack,
    AwaitingSaveVerify,
    Saving, // the save's frames are leaving the queue; its read-back follows
};

// What the controller does after a block arrived or the wait ran out.
enum class SessionStep
{
    None,
    ApplySettings, // accepted: apply every setting, then stream at the idle rate
    TakeTare,      // accepted read-back: take the tare values only, then stream at the idle rate
    RetryDownload, // request the block again and wait anew
    RetryUpload,   // send the settings' block again, request it back and wait anew
    ExtendWait,    // bytes are still arriving: wait once more
    Abort,         // a rejected block and no retry left: the port stays open, streaming resumes
    GiveUp,        // no block and no retry left (or none awaited): the port is closed
};

struct SessionDecision
{
    SessionStep step = SessionStep::None;
    int count = 0;                    // the retry's or the extension's number
    QString reason;                   // why the retry, abort or give-up
    bool retriesExhausted = false;    // the last retry had been used
    bool linkLost = false;            // given up because the port was gone
    bool compareWithSnapshot = false; // the accepted block is a save's read-back
    // The flags as they were when the session failed (for the log and the message).
    bool wasReadBack = false;
    bool wasVerifyingSave = false;
};

// What the controller does for a save to permanent memory.
enum class SaveStep
{
    RefuseNotReady, // the port is not open or the link is recovering
    RefusePoisoned, // the last read of the configuration failed
    Send,           // send the block and the store command, then poll the queue
    PollAgain,      // bytes still queued
    PollTimedOut,   // the queue never drained
    ConnectionLost, // the port closed on the way
    ReadBackSoon,   // the queue drained: the read-back follows after a settle time
    StartReadBack,  // request the read-back and begin a SaveReadBack session
};

// One exchange of the configuration block as a plain value: a block is requested for a
// purpose, and each arrival, each run-out wait and each step of a save gives the decision the
// controller carries out with its port and timers. Failed sessions leave it poisoned: no save
// until a download or save read-back is accepted again.
class ConfigurationSession
{
public:
    using Scale = int (*)(int);
    // `scale` turns the named silence threshold into a real duration.
    explicit ConfigurationSession(Scale scale = nullptr) : m_scale(scale) {}

    // A block has been requested; the wait starts.
    void begin(SessionPurpose purpose);
    // A block arrived and was checked.
    SessionDecision blockArrived(protocol::BlockCheck check);
    // The wait ran out; `rxSilenceMs` is the time since the last received byte, -1 for none
    // (or no port).
    // A closed port gives up at once: a request to it could not be answered.
    SessionDecision waitRanOut(qint64 rxSilenceMs, bool portOpen = true);
    // Another request for the running session, when one is left.
    SessionDecision retry(const QString& reason);
    // The port went away while a block was awaited; the link tries to reopen it.
    void linkLost();
    // The port is open again: the request is made anew if the loss interrupted one (an upload
    // sends its block again, which may never have reached the device).
    SessionDecision linkBack();
    // Ends the session as failed (abort or give-up); returns what it was doing.
    SessionDecision fail(SessionStep how, const QString& reason);

    // The save to permanent memory and the read-back that verifies it.
    SaveStep saveRequested(bool linkReady);
    SaveStep transmitPolled(bool portOpen, int pendingBytes);
    SaveStep readBackDue(bool portOpen);

    SessionState state() const;
    bool awaitingConfiguration() const { return m_awaitingConfiguration; }
    bool configPoisoned() const { return m_configPoisoned; }

private:
    // The block is no longer awaited; the poison is the caller's to set.
    void end();
    // Another request if one is left, else the session fails the given way.
    SessionDecision retryOrFail(SessionStep how, const QString& reason);
    SaveStep saveEnded(SaveStep step);
    int scaled(int ms) const { return m_scale ? m_scale(ms) : ms; }

    Scale m_scale;
    bool m_awaitingConfiguration = false;
    bool m_stateRead = false;
    bool m_verifyAfterSave = false;
    bool m_configPoisoned = false;
    bool m_saving = false;
    bool m_sendsBlock = false; // an upload: its block goes again with a request after a loss
    bool m_linkLost = false;
    int m_configRetryCount = 0;
    int m_configExtensionCount = 0;
    int m_flashPollCount = 0;
};

// The log's words for a rejected block.
QString rejectionReason(protocol::BlockCheck check);

} // namespace kolix::controller
