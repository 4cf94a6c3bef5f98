/*
 * Runs link recovery as a timer-stepped state machine: callers pass events (stall, portLost,
 * packet, watchdogTick, timerFired) with a LinkConditions snapshot, and every effect on the port
 * goes out through RecoveryActions. The recovery ladder escalates from START alone to MEAS+START
 * and then to a full drain, wake, stop, mode, close, open and init path, while DATA_ZERO mode
 * jumps to a hard reset that joins that path at CLOSE. A separate re-open path polls with doubling
 * backoff until a lost port is listed again, opens it and runs the same init sequence. Each step
 * stores the next state in m_recoveryState and asks for a timed wait, and timerFired must be
 * called when that wait ends. Stall, timeout and attempt counters drive the escalation and are
 * cleared when a packet arrives or when the link is given up after too many first-packet timeouts.
 */
#include "link/link_recovery.h"

#include "link/link_timing.h"
#include "protocol/device_command.h"

#include <algorithm>

namespace kolix::link {

namespace {

using Command = protocol::DeviceCommand;

// m_recoveryAttempts is raised before this check, so the fifth startRecovery without a packet or a
// linkOpened call in between fails.
constexpr int kMaxRecoveryAttempts = 4;
// The fifth first-packet timeout gives the link up; from the third on, each timeout restarts
// recovery in DATA_ZERO mode.
constexpr int kMaxFirstPacketTimeouts = 5;
constexpr int kZombieEscalationFrom = 3;
// The third stall with no packet in between goes straight to the hard reset.
constexpr int kDataZeroFromStall = 3;
// Both polls that find no listed port and failed opens count; the eleventh gives up.
constexpr int kMaxReopenAttempts = 10;
// After an open, readerPortOpen is checked once and then at most twice more before the attempt
// counts as failed.
constexpr int kMaxOpenWaitTries = 2;

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

QString modeName(RecoveryMode mode)
{
    return mode == RecoveryMode::DataZero ? QStringLiteral("DATA_ZERO") : QStringLiteral("NORMAL");
}

// Built when it is sent, so it always carries the frequency of the current snapshot.
QByteArray rateFrame(quint16 frequency)
{
    return Command::rate(protocol::rateCodeForFrequency(frequency));
}

} // namespace

// The receive side is cleared a last time right before START and at once with it: nothing
// from before the restart reaches the data path, and every record after START does.
const InitStep* initSequence()
{
    // RATE has no frame because the frequency is read when the step runs. MEAS waits kInitStepMs;
    // the pause of 0 after the last CLEAR makes performInitSequenceStep run START in the same
    // call.
    static const InitStep steps[kInitSteps] = {
        {"STOP", InitStep::Send, Command::stop(), timing::kInitStepMs},
        {"SETTINGS", InitStep::Send, Command::settingsMode(), timing::kInitStepMs},
        {"DOWNLOAD", InitStep::Send, Command::configurationRequest(), timing::kInitStepMs},
        {"WAKE", InitStep::Send, Command::wake(), timing::kInitStepMs},
        {"CLEAR", InitStep::ClearReceive, {}, timing::kInitStepMs},
        {"RATE", InitStep::SendRate, {}, timing::kInitStepMs},
        {"MEAS", InitStep::Send, Command::measureMode(), timing::kInitStepMs},
        {"CLEAR", InitStep::ClearReceive, {}, 0},
        {"START", InitStep::Send, Command::start(), 0},
    };
    return steps;
}

int nextBackoffMs(int waitMs)
{
    // The wait doubles and is then held at the cap: 500 becomes 1000, then 2000, and so on until
    // timing::kReopenMaxBackoffMs is reached.
    return std::min(2 * waitMs, timing::kReopenMaxBackoffMs);
}

LinkRecovery::LinkRecovery(RecoveryActions& actions, Scale scale)
    : m_actions(actions), m_scale(scale), m_backoffMs(timing::kReopenInitialBackoffMs)
{
}

void LinkRecovery::scheduleStep(RecoveryState state, int ms)
{
    // The next timerFired dispatches on the state stored here, so both are set together.
    m_recoveryState = state;
    m_actions.waitThenStep(ms);
}

void LinkRecovery::abort(const QString& line)
{
    // Only the running steps and their timer stop; counters and a pending port loss are kept.
    m_recoveryState = RecoveryState::Idle;
    m_actions.stopWaiting();
    log(line);
}

void LinkRecovery::linkOpened()
{
    // A fresh link restarts the ladder at its first soft stage with the full attempt budget; stall
    // and first-packet timeout counts are kept.
    m_pendingPortLost = false;
    m_recoveryState = RecoveryState::Idle;
    m_recoveryAttempts = 0;
    m_softStage = 0;
}

// The user closed the link: a recovery under way would open the port again behind the
// user's back.
void LinkRecovery::userClosed()
{
    m_pendingPortLost = false;
    m_waitingForFirstPacket = false;
    if (!isActive())
        return;
    abort(QStringLiteral("SP RECOVERY aborted - user requested close"));
}

// Nothing more is tried, sent or reopened until the link is opened anew: whoever hears of the
// give-up may take the device as gone.
void LinkRecovery::giveUp()
{
    m_recoveryState = RecoveryState::Idle;
    m_actions.stopWaiting();
    m_pendingPortLost = false;
    m_waitingForFirstPacket = false;
    m_actions.stopSending();
    m_actions.closePort();
}

// ---- recovery ladder -----------------------------------------------------------------------

void LinkRecovery::startRecovery(RecoveryMode mode, const LinkConditions& link, qint64 nowMs)
{
    if (link.configMode) {
        log(QStringLiteral("SP RECOVERY start ignored - Config Mode detected"));
        return;
    }
    if (link.calibrationMode) {
        log(QStringLiteral("SP RECOVERY start ignored - Calibration mode active"));
        return;
    }
    // Every return so far comes before the count, so a refused or overlapping request uses no
    // attempt.
    if (isActive())
        return;

    ++m_recoveryAttempts;
    m_recoveryStartMs = nowMs;
    log(QStringLiteral("SP RECOVER start mode=%1 attemptTotal=%2 stalls=%3 timeouts=%4")
            .arg(modeName(mode))
            .arg(m_recoveryAttempts)
            .arg(m_stallCount)
            .arg(m_firstPacketTimeouts));

    if (m_recoveryAttempts > kMaxRecoveryAttempts) {
        log(QStringLiteral("SP RECOVER fail maxAttempts=%1 timeoutCount=%2")
                .arg(kMaxRecoveryAttempts)
                .arg(m_firstPacketTimeouts));
        m_actions.criticalError(
            QStringLiteral("Recovery deneme limiti aşıldı. Cihaza reset/power-cycle gerekebilir."));
        // The ladder ends here whether or not a re-open follows.
        m_recoveryState = RecoveryState::Idle;
        // A port that went away meanwhile still gets its re-open, which has a limit of its own.
        if (m_pendingPortLost && !link.readerPortOpen) {
            reopenIfPortLostMeanwhile("maxAttempts", link, nowMs);
            return;
        }
        // m_recoveryAttempts is 5 at this point, and that is the number recoveryNeeded reports.
        giveUp();
        m_actions.recoveryNeeded(m_recoveryAttempts);
        return;
    }

    // Each attempt moves the soft stage one step: the first sends START, the second MEAS then
    // START, and the third and later take the drain path. Three watchdog errors with no packet in
    // between therefore run SoftStart, SoftMeas and Drain in turn.
    if (mode == RecoveryMode::DataZero) {
        m_recoveryState = RecoveryState::HardReset;
    } else if (m_softStage == 0) {
        m_softStage = 1;
        log(QStringLiteral("SP RECOVER soft stage=1 (START only)"));
        m_recoveryState = RecoveryState::SoftStart;
    } else if (m_softStage == 1) {
        m_softStage = 2;
        log(QStringLiteral("SP RECOVER soft stage=2 (MEAS+START)"));
        m_recoveryState = RecoveryState::SoftMeas;
    } else {
        m_recoveryState = RecoveryState::Drain;
    }
    performRecoveryStep(link, nowMs);
}

// Steps run only from here and from the entries, all of which turn calibration mode away
// before the first step.
void LinkRecovery::timerFired(const LinkConditions& link, qint64 nowMs)
{
    // Relies on the re-open states lying together in RecoveryState, from ReopenWait to
    // ReopenWaitOpen.
    const bool reopening = m_recoveryState >= RecoveryState::ReopenWait &&
                           m_recoveryState <= RecoveryState::ReopenWaitOpen;
    // A port lost during a configuration exchange is reopened all the same: the exchange can
    // only go on through an open port.
    if (link.configMode && !reopening) {
        abort(QStringLiteral("SP RECOVERY aborted - Config Mode detected"));
        return;
    }
    if (link.calibrationMode) {
        abort(QStringLiteral("SP RECOVERY aborted - Calibration Mode active"));
        return;
    }
    if (reopening)
        performPortReopenStep(link, nowMs);
    else
        performRecoveryStep(link, nowMs);
}

void LinkRecovery::performRecoveryStep(const LinkConditions& link, qint64 nowMs)
{
    switch (m_recoveryState) {
    case RecoveryState::SoftMeas:
        log(QStringLiteral("SP RECOVER step=SOFT_MEAS"));
        m_actions.sendDirect(Command::measureMode());
        // Stage 2 goes on through the same SOFT_START as stage 1, rate restore included.
        scheduleStep(RecoveryState::SoftStart, timing::kSoftMeasToStartMs);
        break;
    case RecoveryState::SoftStart:
        log(QStringLiteral("SP RECOVER step=SOFT_START"));
        // Stage 1 therefore sends rate, MEAS and START, in that order.
        restoreRateBeforeStart(link);
        m_actions.sendDirect(Command::start());
        // Success is declared as soon as START is sent; whether data flows is judged later by the
        // first-packet deadline in watchdogTick.
        finishSoftSuccess(nowMs);
        break;
    case RecoveryState::Drain:
        log(QStringLiteral("SP RECOVER step=DRAIN maxMs=%1").arg(timing::kDrainMs));
        m_actions.drainInput(timing::kDrainMs);
        scheduleStep(RecoveryState::Wake, timing::kAfterDrainMs);
        break;
    case RecoveryState::Wake:
        log(QStringLiteral("SP RECOVER step=WAKE"));
        m_actions.sendDirect(Command::wake());
        scheduleStep(RecoveryState::Stop, timing::kAfterWakeMs);
        break;
    case RecoveryState::Stop:
        log(QStringLiteral("SP RECOVER step=STOP"));
        m_actions.sendDirect(Command::stop());
        scheduleStep(RecoveryState::NormalMode, timing::kAfterStopMs);
        break;
    case RecoveryState::NormalMode:
        log(QStringLiteral("SP RECOVER step=NORMAL"));
        m_actions.sendDirect(Command::measureMode());
        scheduleStep(RecoveryState::Close, timing::kAfterNormalMs);
        break;
    case RecoveryState::Close:
        log(QStringLiteral("SP RECOVER step=CLOSE"));
        m_actions.closePort();
        scheduleStep(RecoveryState::Open, timing::kAfterCloseMs);
        break;
    case RecoveryState::Open:
        // ok= shows link.connectEnable from the snapshot, taken before openPort runs.
        log(QStringLiteral("SP RECOVER step=OPEN ok=%1").arg(flag(link.connectEnable)));
        m_actions.openPort();
        // After each open, the init sequence starts again from its first step.
        m_initStep = 0;
        scheduleStep(RecoveryState::Init, timing::kAfterOpenMs);
        break;
    case RecoveryState::Init:
        performInitSequenceStep(link, nowMs);
        break;
    case RecoveryState::HardReset:
        log(QStringLiteral("SP RECOVER step=HARD_RESET (DTR/RTS toggle)"));
        m_actions.hardResetPort();
        // The hard reset skips drain, wake, stop and mode and joins the full path at CLOSE.
        scheduleStep(RecoveryState::Close, timing::kAfterHardResetMs);
        break;
    default:
        // Idle, or a re-open state that reaches here, only stops the timer.
        m_actions.stopWaiting();
        break;
    }
}

// A device that restarted (power dip, watchdog reset) comes back at its power-up rate and
// would stream at it after a bare START, while the program stamps records at the rate it
// asked for: every restart of the stream first restores the rate and the measurement mode.
void LinkRecovery::restoreRateBeforeStart(const LinkConditions& link)
{
    log(QStringLiteral("SP RECOVER restore rate freq=%1 mode=MEAS").arg(link.frequency));
    m_actions.sendDirect(rateFrame(link.frequency));
    m_actions.sendDirect(Command::measureMode());
}

void LinkRecovery::finishSoftSuccess(qint64 nowMs)
{
    const qint64 duration = nowMs - m_recoveryStartMs;
    m_recoveryState = RecoveryState::Idle;
    m_actions.stopWaiting();
    m_waitingForFirstPacket = true;
    m_firstPacketStartMs = nowMs;
    log(QStringLiteral("SP RECOVER done ok=1 mode=SOFT durMs=%1 attemptTotal=%2 "
                       "waitingForFirstPacket=1")
            .arg(duration)
            .arg(m_recoveryAttempts));
    m_actions.recoveryCompleted(true, int(duration));
}

void LinkRecovery::performInitSequenceStep(const LinkConditions& link, qint64 nowMs)
{
    // An index outside the table ends the recovery with no recoveryCompleted call.
    if (m_initStep < 0 || m_initStep >= kInitSteps) {
        m_recoveryState = RecoveryState::Idle;
        m_initStep = 0;
        log(QStringLiteral("SP RECOVER done ok=0 reason=step_error"));
        return;
    }
    const InitStep& step = initSequence()[m_initStep];
    QString name = QString::fromLatin1(step.name);
    if (step.action == InitStep::SendRate)
        name += QStringLiteral(" freq=%1").arg(link.frequency);
    log(QStringLiteral("SP INIT step=%1/%2 cmd=%3").arg(m_initStep + 1).arg(kInitSteps).arg(name));
    switch (step.action) {
    case InitStep::Send:
        m_actions.sendDirect(step.frame);
        break;
    case InitStep::SendRate:
        m_actions.sendDirect(rateFrame(link.frequency));
        break;
    case InitStep::ClearReceive:
        m_actions.resetReceive();
        break;
    }
    // START is the last step; only a run that reaches it counts as success.
    if (m_initStep == kInitSteps - 1) {
        finishInitSuccess(link, nowMs);
        return;
    }
    ++m_initStep;
    // Steps with no pause run at once by recursion, so its depth equals the number of zero pauses
    // in a row, one in the current table.
    if (step.pauseMs == 0) {
        performInitSequenceStep(link, nowMs);
        return;
    }
    scheduleStep(RecoveryState::Init, step.pauseMs);
}

void LinkRecovery::finishInitSuccess(const LinkConditions& link, qint64 nowMs)
{
    const qint64 duration = nowMs - m_recoveryStartMs;
    m_recoveryState = RecoveryState::Idle;
    m_initStep = 0;
    log(QStringLiteral("SP RECOVER done ok=1 durMs=%1 attemptTotal=%2 waitingForFirstPacket=1")
            .arg(duration)
            .arg(m_recoveryAttempts));
    // Arms the first-packet deadline that watchdogTick measures from this moment.
    m_waitingForFirstPacket = true;
    m_firstPacketStartMs = nowMs;
    m_actions.recoveryCompleted(true, int(duration));
    // Runs after recoveryCompleted, so a noted port loss starts its re-open only once the success
    // has been reported.
    reopenIfPortLostMeanwhile("recovery", link, nowMs);
}

// A port lost while the ladder ran was only noted; once the ladder ends it gets its re-open.
void LinkRecovery::reopenIfPortLostMeanwhile(const char* after, const LinkConditions& link,
                                             qint64 nowMs)
{
    // While the port is open the flag stays set; it is cleared by a later call here, by
    // linkOpened, by userClosed or by giveUp.
    if (!m_pendingPortLost || link.readerPortOpen)
        return;
    log(QStringLiteral("SP PENDING_PORT_LOST consumed after %1 - starting reopen recovery")
            .arg(QLatin1String(after)));
    m_pendingPortLost = false;
    startPortReopenRecovery(QStringLiteral("PENDING_PORT_LOST"), link, nowMs);
}

// ---- port re-open --------------------------------------------------------------------------

// The init sequence would start the stream under a configuration exchange that waits for its
// block: the port is handed back as it is, and the exchange asks the device again.
void LinkRecovery::finishReopenForConfiguration(qint64 nowMs)
{
    const qint64 duration = nowMs - m_recoveryStartMs;
    m_recoveryState = RecoveryState::Idle;
    m_actions.stopWaiting();
    log(QStringLiteral("SP REOPEN_DONE port reopened in Config Mode durMs=%1 - no init, the "
                       "configuration exchange asks again")
            .arg(duration));
    // The first-packet deadline is not armed here, so the watchdog does not expect a stream while
    // configuration goes on.
    m_actions.recoveryCompleted(true, int(duration));
}

void LinkRecovery::startPortReopenRecovery(const QString& reason, const LinkConditions& link,
                                           qint64 nowMs)
{
    if (isActive())
        return;
    if (link.calibrationMode) {
        log(QStringLiteral("SP REOPEN_RECOVERY ignored - Calibration Mode active"));
        return;
    }
    m_recoveryState = RecoveryState::ReopenWait;
    // Each re-open recovery starts with a fresh attempt count and backoff; m_portEnumeratedSeen
    // keeps its last value.
    m_reopenAttempts = 0;
    m_backoffMs = timing::kReopenInitialBackoffMs;
    m_reopenHoldLogged = false;
    m_recoveryStartMs = nowMs;
    log(QStringLiteral("SP REOPEN_RECOVERY start reason=%1 port=%2").arg(reason, link.portName));
    m_actions.recoveryStarted();
    performPortReopenStep(link, nowMs);
}

int LinkRecovery::takeBackoff()
{
    // Hands out the current wait and stores the doubled one, so successive failures wait the
    // initial backoff, then twice it, then four times, up to the cap.
    const int wait = m_backoffMs;
    m_backoffMs = nextBackoffMs(wait);
    return wait;
}

void LinkRecovery::reopenFailed(const QString& reason, qint64 nowMs)
{
    log(QStringLiteral("SP REOPEN_RECOVERY fail reason=%1 attempts=%2")
            .arg(reason)
            .arg(m_reopenAttempts));
    // giveUp closes the port before the failure is reported; m_reopenAttempts is 11 by then.
    giveUp();
    m_actions.recoveryNeeded(m_reopenAttempts);
    m_actions.recoveryCompleted(false, int(nowMs - m_recoveryStartMs));
}

void LinkRecovery::performPortReopenStep(const LinkConditions& link, qint64 nowMs)
{
    switch (m_recoveryState) {
    case RecoveryState::ReopenWait: {
        if (m_actions.portListed()) {
            if (!m_portEnumeratedSeen) {
                log(QStringLiteral("SP REOPEN_PORT_FOUND port=%1 attempt=%2")
                        .arg(link.portName)
                        .arg(m_reopenAttempts));
                m_portEnumeratedSeen = true;
            }
            // Not a failed attempt: the port is there, and is left closed on purpose.
            if (nowMs < link.reopenNotBeforeMs) {
                if (!m_reopenHoldLogged) {
                    log(QStringLiteral("SP REOPEN_HOLD port=%1 ms=%2 - the device may still hold "
                                       "the start of a cut payload")
                            .arg(link.portName)
                            .arg(link.reopenNotBeforeMs - nowMs));
                    m_reopenHoldLogged = true;
                }
                scheduleStep(RecoveryState::ReopenWait, timing::kReopenFoundToOpenMs);
                return;
            }
            scheduleStep(RecoveryState::ReopenOpen, timing::kReopenFoundToOpenMs);
            return;
        }
        // Each poll that does not find the port counts as an attempt and waits the next backoff.
        ++m_reopenAttempts;
        if (m_reopenAttempts > kMaxReopenAttempts) {
            reopenFailed(QStringLiteral("NOT_ENUMERATED"), nowMs);
            return;
        }
        const int wait = takeBackoff();
        log(QStringLiteral("SP REOPEN_WAIT port=%1 enumerated=false attempt=%2/%3 backoff=%4ms")
                .arg(link.portName)
                .arg(m_reopenAttempts)
                .arg(kMaxReopenAttempts)
                .arg(wait));
        // Cleared so the next sighting is logged again, and so an open that then fails is taken as
        // a zombie only if the port was listed first.
        m_portEnumeratedSeen = false;
        scheduleStep(RecoveryState::ReopenWait, wait);
        return;
    }
    case RecoveryState::ReopenOpen:
        log(QStringLiteral("SP REOPEN_OPEN port=%1 attempt=%2")
                .arg(link.portName)
                .arg(m_reopenAttempts));
        // Each open gets its own three checks.
        m_openWaitTries = 0;
        m_actions.openPort();
        scheduleStep(RecoveryState::ReopenWaitOpen, timing::kReopenOpenCheckMs);
        return;
    case RecoveryState::ReopenWaitOpen: {
        // In configuration mode the reopened port is handed back without the init sequence.
        if (link.readerPortOpen && link.configMode) {
            finishReopenForConfiguration(nowMs);
            return;
        }
        if (link.readerPortOpen) {
            log(QStringLiteral("SP REOPEN_INIT starting init sequence (readerPortOpen=1)"));
            m_initStep = 0;
            m_recoveryState = RecoveryState::Init;
            performInitSequenceStep(link, nowMs);
            return;
        }
        if (m_openWaitTries < kMaxOpenWaitTries) {
            ++m_openWaitTries;
            log(QStringLiteral("SP REOPEN_WAIT_OPEN try=%1/%2 wait=%3ms readerPortOpen=0")
                    .arg(m_openWaitTries)
                    .arg(kMaxOpenWaitTries)
                    .arg(timing::kReopenWaitOpenRetryMs));
            scheduleStep(RecoveryState::ReopenWaitOpen, timing::kReopenWaitOpenRetryMs);
            return;
        }
        // A failed open counts as an attempt and goes back to polling the listing with the next
        // backoff.
        ++m_reopenAttempts;
        if (m_portEnumeratedSeen) {
            log(QStringLiteral("SP ZOMBIE_SUSPECT port=%1 enumerated=true openFailed=true "
                               "attempt=%2 readerPortOpen=0")
                    .arg(link.portName)
                    .arg(m_reopenAttempts));
            log(QStringLiteral(
                "SP ZOMBIE_HINT: USB kablo/port değiştirin veya USB selective suspend'i kapatın"));
        }
        if (m_reopenAttempts > kMaxReopenAttempts) {
            reopenFailed(QStringLiteral("OPEN_FAILED"), nowMs);
            return;
        }
        scheduleStep(RecoveryState::ReopenWait, takeBackoff());
        return;
    }
    default:
        m_actions.stopWaiting();
        return;
    }
}

// ---- events from the reader and the watchdog -----------------------------------------------

void LinkRecovery::stall(const LinkConditions& link, qint64 nowMs)
{
    if (link.calibrationMode) {
        log(QStringLiteral("SP STALL ignored - Calibration mode active"));
        return;
    }
    // Stalls that arrive during a recovery, or while connecting is disabled, are not counted.
    if (isActive() || !link.connectEnable)
        return;
    ++m_stallCount;
    RecoveryMode mode = RecoveryMode::Normal;
    // From the third stall in a row each one raises the critical error again.
    if (m_stallCount >= kDataZeroFromStall) {
        const QString message =
            QStringLiteral("Data stream yok (0 byte). USB/firmware kilitlenmiş olabilir.");
        log(QStringLiteral("SP RECOVER escalation mode=DATA_ZERO consecutiveStalls=%1: %2")
                .arg(m_stallCount)
                .arg(message));
        m_actions.criticalError(message);
        mode = RecoveryMode::DataZero;
    }
    m_actions.recoveryStarted();
    startRecovery(mode, link, nowMs);
}

void LinkRecovery::portLost(const LinkConditions& link, qint64 nowMs, const QString& portName,
                            const QString& errorString, qint64 lastValidPacketAgeMs)
{
    log(QStringLiteral("SP PORT_LOST port=%1 error=\"%2\" lastValidPacketAge=%3ms userClose=%4 "
                       "connectEnable=%5")
            .arg(portName, errorString)
            .arg(lastValidPacketAgeMs)
            .arg(flag(link.userClose), flag(link.connectEnable)));
    // No pending flag is set, so nothing is reopened later either.
    if (!link.connectEnable || link.userClose) {
        log(QStringLiteral("SP PORT_LOST ignored - user requested close / connect disabled"));
        return;
    }
    if (link.calibrationMode) {
        // Calibration mode keeps the reopen out, so nobody else would ever say that the
        // device has gone: the controller must drop the connection.
        log(QStringLiteral("SP PORT_LOST in Calibration Mode - reported, no reopen"));
        m_actions.reportPortDown();
        return;
    }
    if (!isActive()) {
        startPortReopenRecovery(QStringLiteral("PORT_LOST"), link, nowMs);
        return;
    }
    // Picked up by finishInitSuccess or by the attempt-limit branch of startRecovery; a soft
    // success leaves it waiting.
    m_pendingPortLost = true;
    log(QStringLiteral("SP PORT_LOST deferred - recovery in progress state=%1 (pending set)")
            .arg(int(m_recoveryState)));
}

void LinkRecovery::packet(qint64 nowMs)
{
    // One packet clears all escalation, so the next trouble starts again at soft stage 1 with a
    // full attempt budget.
    if (m_stallCount > 0 || m_firstPacketTimeouts > 0 || m_recoveryAttempts > 0) {
        log(QStringLiteral("SP DATA_FLOW_OK resetting counters: stalls=%1 timeouts=%2 attempts=%3")
                .arg(m_stallCount)
                .arg(m_firstPacketTimeouts)
                .arg(m_recoveryAttempts));
        m_stallCount = 0;
        m_firstPacketTimeouts = 0;
        m_recoveryAttempts = 0;
        m_softStage = 0;
    }
    if (m_waitingForFirstPacket) {
        log(QStringLiteral("SP RECOVERY_SLA firstPacketMs=%1 -> SUCCESS")
                .arg(nowMs - m_firstPacketStartMs));
        m_waitingForFirstPacket = false;
    }
    // Cleared so that the next silence warns and starts recovery again.
    m_watchdogWarned = false;
    m_watchdogError = false;
}

void LinkRecovery::watchdogTick(const LinkConditions& link, qint64 nowMs, qint64 gapMs)
{
    // The watchdog stays silent during any recovery and in configuration or calibration mode.
    if (!link.connectEnable || isActive() || link.configMode || link.calibrationMode)
        return;
    // The first-packet deadline is checked before the gap, so a recovery that brought no data is
    // counted as a timeout rather than as a watchdog error.
    if (m_waitingForFirstPacket &&
        nowMs - m_firstPacketStartMs > scaled(timing::kFirstPacketDeadlineMs)) {
        firstPacketTimeout(link, nowMs);
        return;
    }
    // m_watchdogError allows one recovery per silence: later ticks in the same gap start none
    // until a packet clears the flag.
    if (gapMs > scaled(timing::kWatchdogErrorGapMs)) {
        if (!m_watchdogError) {
            log(QStringLiteral("SP WATCHDOG error ms=%1").arg(gapMs));
            m_watchdogError = true;
            startRecovery(RecoveryMode::Normal, link, nowMs);
        }
    } else if (gapMs > scaled(timing::kWatchdogWarnGapMs)) {
        if (!m_watchdogWarned) {
            log(QStringLiteral("SP WATCHDOG warn ms=%1").arg(gapMs));
            m_watchdogWarned = true;
        }
    }
}

void LinkRecovery::firstPacketTimeout(const LinkConditions& link, qint64 nowMs)
{
    const qint64 elapsed = nowMs - m_firstPacketStartMs;
    // Cleared first so that later ticks do not count this timeout again; only a later recovery
    // success arms a new wait.
    m_waitingForFirstPacket = false;
    ++m_firstPacketTimeouts;
    QString diagnostics;
    QString snapshot;
    m_actions.fetchDiagnostics(diagnostics, snapshot);
    log(QStringLiteral("SP FIRST_PACKET_TIMEOUT ms=%1 timeoutCount=%2/%3")
            .arg(elapsed)
            .arg(m_firstPacketTimeouts)
            .arg(kMaxFirstPacketTimeouts));
    log(QStringLiteral("SP DIAG: %1").arg(diagnostics));
    log(QStringLiteral("SP PRE_FAIL: %1").arg(snapshot));
    // Each timeout also uses a recovery attempt, so with no packet or linkOpened call in between
    // the attempt limit in startRecovery can be reached before the fifth timeout.
    if (m_firstPacketTimeouts >= kMaxFirstPacketTimeouts) {
        log(QStringLiteral("SP GIVE_UP reason=ZOMBIE firstPacketTimeouts=%1")
                .arg(m_firstPacketTimeouts));
        m_actions.criticalError(QStringLiteral("Cihaz yanıt vermiyor (zombi/0 byte). Power-cycle "
                                               "veya kablo sök-tak gerekebilir."));
        giveUp();
        m_firstPacketTimeouts = 0;
        m_recoveryAttempts = 0;
        m_stallCount = 0;
        m_softStage = 0;
        // All escalation counters were cleared above, so recoveryNeeded is given the constant 5
        // rather than a counter.
        m_actions.recoveryNeeded(kMaxFirstPacketTimeouts);
    } else if (m_firstPacketTimeouts >= kZombieEscalationFrom) {
        log(QStringLiteral("SP ZOMBIE_ESCALATION timeoutCount=%1 -> DATA_ZERO")
                .arg(m_firstPacketTimeouts));
        startRecovery(RecoveryMode::DataZero, link, nowMs);
    } else {
        startRecovery(RecoveryMode::Normal, link, nowMs);
    }
}

} // namespace kolix::link
