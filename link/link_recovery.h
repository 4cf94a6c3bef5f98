#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace kolix::link {

// Steps of the recovery machine; the number is what the log shows as "state=".
enum class RecoveryState : int
{
    Idle = 0,
    SoftMeas = 1,
    SoftStart = 2,
    Drain = 3,
    Wake = 4,
    Stop = 5,
    NormalMode = 6,
    Close = 7,
    Open = 8,
    Init = 9,
    ReopenWait = 10,
    ReopenOpen = 11,
    ReopenWaitOpen = 12,
    HardReset = 13,
};

// NORMAL climbs the soft ladder; DATA_ZERO (no bytes at all) goes straight to the hard path.
enum class RecoveryMode : int
{
    Normal = 0,
    DataZero = 1,
};

// The link as it stands when an event arrives.
struct LinkConditions
{
    bool connectEnable = false;
    bool userClose = false;
    bool configMode = false;
    bool calibrationMode = false;
    bool readerPortOpen = false;
    quint16 frequency = 20;
    QString portName;
    // The port is not reopened before this time (the link's clock), -1 for no such hold.
    qint64 reopenNotBeforeMs = -1;
};

// What the machine asks of the link; serial_port carries these out with the reader and its
// single-shot recovery timer.
class RecoveryActions
{
public:
    virtual void recoveryLog(const QString& line) = 0;
    virtual void sendDirect(const QByteArray& frame) = 0; // past the queue
    virtual void drainInput(int maxMs) = 0;
    virtual void closePort() = 0;
    virtual void openPort() = 0;
    virtual void hardResetPort() = 0;
    virtual void resetReceive() = 0;
    // Runs the next step after `ms` (unscaled); stopWaiting() cancels a pending step.
    virtual void waitThenStep(int ms) = 0;
    virtual void stopWaiting() = 0;
    virtual void stopSending() = 0;
    virtual void reportPortDown() = 0;
    virtual bool portListed() = 0;
    // The reader's port summary and its last receive events, for the first-packet report.
    virtual void fetchDiagnostics(QString& diagnostics, QString& snapshot) = 0;

    virtual void recoveryStarted() = 0;
    virtual void recoveryCompleted(bool success, int durationMs) = 0;
    virtual void recoveryNeeded(int attemptCount) = 0;
    virtual void criticalError(const QString& message) = 0;

protected:
    ~RecoveryActions() = default;
};

// One init step: what the log calls it and the pause after it (none: the next step follows at
// once). The RATE step's name gets the rate appended; the last step ends the sequence.
struct InitStep
{
    enum Action
    {
        Send,
        SendRate,
        ClearReceive,
    };
    const char* name;
    Action action;
    QByteArray frame;
    int pauseMs;
};

// The nine steps that bring a re-opened port back to streaming.
const InitStep* initSequence();
inline constexpr int kInitSteps = 9;

// Next re-open wait after `waitMs`: doubled, capped.
int nextBackoffMs(int waitMs);

// The link's self-healing as a plain state machine: a soft restart of the stream, a full or
// hard path through close, open and the init sequence, the port re-open with back-off, and
// the data-flow watchdog. Events come in with the time; every effect leaves as an action.
// When it gives up (recoveryNeeded) it closes the port and stops sending; nothing starts
// again until the link is opened anew. In configuration mode only a lost port is reopened, and
// without the init sequence: the configuration exchange asks the device again itself.
class LinkRecovery
{
public:
    using Scale = int (*)(int);
    // `scale` turns the named durations the watchdog compares against into real ones.
    explicit LinkRecovery(RecoveryActions& actions, Scale scale = nullptr);

    // Events.
    void stall(const LinkConditions& link, qint64 nowMs);
    void portLost(const LinkConditions& link, qint64 nowMs, const QString& portName,
                  const QString& errorString, qint64 lastValidPacketAgeMs);
    void packet(qint64 nowMs);
    void watchdogTick(const LinkConditions& link, qint64 nowMs, qint64 gapMs);
    void timerFired(const LinkConditions& link, qint64 nowMs);
    void portOpened() { m_pendingPortLost = false; }
    void linkOpened();
    void userClosed();

    // Entries of the stall handler, the watchdog and a lost port.
    void startRecovery(RecoveryMode mode, const LinkConditions& link, qint64 nowMs);
    void startPortReopenRecovery(const QString& reason, const LinkConditions& link, qint64 nowMs);

    RecoveryState state() const { return m_recoveryState; }
    bool isActive() const { return m_recoveryState != RecoveryState::Idle; }
    int recoveryAttempts() const { return m_recoveryAttempts; }
    int stallCount() const { return m_stallCount; }
    int softStage() const { return m_softStage; }
    int firstPacketTimeouts() const { return m_firstPacketTimeouts; }
    bool waitingForFirstPacket() const { return m_waitingForFirstPacket; }
    // Trying to get the stream back: a recovery runs, or one ended and no data came yet.
    bool tryingToReconnect() const { return isActive() || m_waitingForFirstPacket; }
    bool pendingPortLost() const { return m_pendingPortLost; }

private:
    void performRecoveryStep(const LinkConditions& link, qint64 nowMs);
    void performPortReopenStep(const LinkConditions& link, qint64 nowMs);
    void performInitSequenceStep(const LinkConditions& link, qint64 nowMs);
    void scheduleStep(RecoveryState state, int ms);
    void abort(const QString& line);
    void giveUp();
    void restoreRateBeforeStart(const LinkConditions& link);
    void finishSoftSuccess(qint64 nowMs);
    void finishInitSuccess(const LinkConditions& link, qint64 nowMs);
    void reopenIfPortLostMeanwhile(const char* after, const LinkConditions& link, qint64 nowMs);
    int takeBackoff();
    void reopenFailed(const QString& reason, qint64 nowMs);
    void finishReopenForConfiguration(qint64 nowMs);
    void firstPacketTimeout(const LinkConditions& link, qint64 nowMs);
    void log(const QString& line) { m_actions.recoveryLog(line); }
    int scaled(int ms) const { return m_scale ? m_scale(ms) : ms; }

    RecoveryActions& m_actions;
    Scale m_scale;

    bool m_watchdogWarned = false;
    bool m_watchdogError = false;
    RecoveryState m_recoveryState = RecoveryState::Idle;
    int m_recoveryAttempts = 0;
    int m_stallCount = 0;
    int m_softStage = 0;
    int m_initStep = 0;
    qint64 m_recoveryStartMs = 0;
    qint64 m_firstPacketStartMs = 0;
    bool m_waitingForFirstPacket = false;
    int m_firstPacketTimeouts = 0;
    int m_reopenAttempts = 0;
    int m_backoffMs = 0;
    bool m_portEnumeratedSeen = false;
    bool m_reopenHoldLogged = false;
    bool m_pendingPortLost = false;
    int m_openWaitTries = 0;
};

} // namespace kolix::link
