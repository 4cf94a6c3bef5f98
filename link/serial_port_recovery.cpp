// Self-healing of the link: the recovery state machine, the port re-open with back-off and
// the data-flow watchdog.
#include "link/link_timing.h"
#include "link/serial_port.h"
#include "link/serial_reader.h"
#include "platform/device_port.h"
#include "platform/timescale.h"
#include "protocol/device_command.h"

#include <QTimer>

using kolix::platform::scaledMs;
namespace timing = kolix::link::timing;

namespace {

enum RecoveryState
{
    IDLE = 0,
    SOFT_MEAS = 1,
    SOFT_START = 2,
    DRAIN = 3,
    WAKE = 4,
    STOP = 5,
    NORMAL_MODE = 6,
    CLOSE = 7,
    OPEN = 8,
    INIT = 9,
    REOPEN_WAIT = 10,
    REOPEN_OPEN = 11,
    REOPEN_WAIT_OPEN = 12,
    HARD_RESET = 13,
};

constexpr int kMaxRecoveryAttempts = 4;
constexpr int kMaxFirstPacketTimeouts = 5;
constexpr int kZombieEscalationFrom = 3;
constexpr int kMaxReopenAttempts = 10;
constexpr int kMaxOpenWaitTries = 2;
constexpr int kInitSteps = 9;

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

QString modeName(serial_port::RecoveryMode mode)
{
    return mode == serial_port::DATA_ZERO ? QStringLiteral("DATA_ZERO") : QStringLiteral("NORMAL");
}

} // namespace

bool serial_port::isPortEnumerated() const
{
    return kolix::platform::isPortEnumerated(m_portName);
}

void serial_port::scheduleStep(int state, int ms)
{
    m_recoveryState = state;
    m_recoveryTimer->start(scaledMs(ms));
}

void serial_port::startRecovery(serial_port::RecoveryMode mode)
{
    if (isConfigMode()) {
        writeLog(QStringLiteral("SP RECOVERY start ignored - Config Mode detected"));
        return;
    }
    if (m_calibrationMode) {
        writeLog(QStringLiteral("SP RECOVERY start ignored - Calibration mode active"));
        return;
    }
    if (m_recoveryState != IDLE)
        return;

    ++m_recoveryAttempts;
    m_recoveryElapsed.start();
    writeLog(QStringLiteral("SP RECOVER start mode=%1 attemptTotal=%2 stalls=%3 timeouts=%4")
                 .arg(modeName(mode))
                 .arg(m_recoveryAttempts)
                 .arg(m_stallCount)
                 .arg(m_firstPacketTimeouts));

    if (m_recoveryAttempts > kMaxRecoveryAttempts) {
        writeLog(QStringLiteral("SP RECOVER fail maxAttempts=%1 timeoutCount=%2")
                     .arg(kMaxRecoveryAttempts)
                     .arg(m_firstPacketTimeouts));
        emit criticalError(
            QStringLiteral("Recovery deneme limiti aşıldı. Cihaza reset/power-cycle gerekebilir."));
        emit recoveryNeeded(m_recoveryAttempts);
        m_recoveryState = IDLE;
        if (m_pendingPortLost && !m_readerPortOpen) {
            writeLog(QStringLiteral(
                "SP PENDING_PORT_LOST consumed after maxAttempts - starting reopen recovery"));
            m_pendingPortLost = false;
            startPortReopenRecovery(QStringLiteral("PENDING_PORT_LOST"));
        }
        return;
    }

    if (mode == DATA_ZERO) {
        m_recoveryState = HARD_RESET;
    } else if (m_softStage == 0) {
        m_softStage = 1;
        writeLog(QStringLiteral("SP RECOVER soft stage=1 (START only)"));
        m_recoveryState = SOFT_START;
    } else if (m_softStage == 1) {
        m_softStage = 2;
        writeLog(QStringLiteral("SP RECOVER soft stage=2 (MEAS+START)"));
        m_recoveryState = SOFT_MEAS;
    } else {
        m_recoveryState = DRAIN;
    }
    performRecoveryStep();
}

void serial_port::recoveryStep()
{
    if (isConfigMode()) {
        m_recoveryState = IDLE;
        m_recoveryTimer->stop();
        writeLog(QStringLiteral("SP RECOVERY aborted - Config Mode detected"));
        return;
    }
    if (m_calibrationMode) {
        m_recoveryState = IDLE;
        m_recoveryTimer->stop();
        writeLog(QStringLiteral("SP RECOVERY aborted - Calibration Mode active"));
        return;
    }
    if (m_recoveryState >= REOPEN_WAIT && m_recoveryState <= REOPEN_WAIT_OPEN)
        performPortReopenStep();
    else
        performRecoveryStep();
}

void serial_port::performRecoveryStep()
{
    if (m_calibrationMode) {
        m_recoveryState = IDLE;
        m_recoveryTimer->stop();
        writeLog(QStringLiteral("SP RECOVERY_STEP aborted - Calibration Mode active"));
        return;
    }
    switch (m_recoveryState) {
    case SOFT_MEAS:
        writeLog(QStringLiteral("SP RECOVER step=SOFT_MEAS"));
        sendCommandDirect(CMD_NORMAL, QStringLiteral("SOFT_MEAS"));
        scheduleStep(SOFT_START, timing::kSoftMeasToStartMs);
        break;
    case SOFT_START: {
        writeLog(QStringLiteral("SP RECOVER step=SOFT_START"));
        restoreRateBeforeStart();
        sendCommandDirect(CMD_START, QStringLiteral("SOFT_START"));
        const qint64 duration = m_recoveryElapsed.elapsed();
        m_recoveryState = IDLE;
        m_recoveryTimer->stop();
        m_waitingForFirstPacket = true;
        m_firstPacketElapsed.start();
        writeLog(QStringLiteral("SP RECOVER done ok=1 mode=SOFT durMs=%1 attemptTotal=%2 "
                                "waitingForFirstPacket=1")
                     .arg(duration)
                     .arg(m_recoveryAttempts));
        emit recoveryCompleted(true, int(duration));
        break;
    }
    case DRAIN:
        writeLog(QStringLiteral("SP RECOVER step=DRAIN maxMs=%1").arg(timing::kDrainMs));
        QMetaObject::invokeMethod(
            m_reader, [r = m_reader] { r->drainBuffer(scaledMs(timing::kDrainMs)); },
            Qt::QueuedConnection);
        scheduleStep(WAKE, timing::kAfterDrainMs);
        break;
    case WAKE:
        writeLog(QStringLiteral("SP RECOVER step=WAKE"));
        sendCommandDirect(CMD_WAKE, QStringLiteral("WAKE"));
        scheduleStep(STOP, timing::kAfterWakeMs);
        break;
    case STOP:
        writeLog(QStringLiteral("SP RECOVER step=STOP"));
        sendCommandDirect(CMD_STOP, QStringLiteral("STOP"));
        scheduleStep(NORMAL_MODE, timing::kAfterStopMs);
        break;
    case NORMAL_MODE:
        writeLog(QStringLiteral("SP RECOVER step=NORMAL"));
        sendCommandDirect(CMD_NORMAL, QStringLiteral("NORMAL"));
        scheduleStep(CLOSE, timing::kAfterNormalMs);
        break;
    case CLOSE:
        writeLog(QStringLiteral("SP RECOVER step=CLOSE"));
        QMetaObject::invokeMethod(
            m_reader, [r = m_reader] { r->closePort(); }, Qt::QueuedConnection);
        scheduleStep(OPEN, timing::kAfterCloseMs);
        break;
    case OPEN:
        writeLog(QStringLiteral("SP RECOVER step=OPEN ok=%1").arg(flag(m_connectEnable)));
        QMetaObject::invokeMethod(
            m_reader,
            [r = m_reader, name = m_portName, baud = m_baudRate] { r->openPort(name, baud); },
            Qt::QueuedConnection);
        m_initStep = 0;
        scheduleStep(INIT, timing::kAfterOpenMs);
        break;
    case INIT:
        performInitSequenceStep();
        break;
    case HARD_RESET:
        writeLog(QStringLiteral("SP RECOVER step=HARD_RESET (DTR/RTS toggle)"));
        QMetaObject::invokeMethod(
            m_reader, [r = m_reader] { r->hardResetPort(); }, Qt::QueuedConnection);
        scheduleStep(CLOSE, timing::kAfterHardResetMs);
        break;
    default:
        m_recoveryTimer->stop();
        break;
    }
}

// A device that restarted (power dip, watchdog reset) comes back at its power-up rate and
// would stream at it after a bare START, while the program stamps records at the rate it
// asked for: every restart of the stream first restores the rate and the measurement mode.
void serial_port::restoreRateBeforeStart()
{
    writeLog(QStringLiteral("SP RECOVER restore rate freq=%1 mode=MEAS").arg(m_frequency));
    sendCommandDirect(
        kolix::protocol::DeviceCommand::rate(kolix::protocol::rateCodeForFrequency(m_frequency)),
        QStringLiteral("SOFT_RATE"));
    sendCommandDirect(CMD_NORMAL, QStringLiteral("SOFT_MEAS"));
}

void serial_port::performInitSequenceStep()
{
    const auto step = [this](const QString& name) {
        writeLog(QStringLiteral("SP INIT step=%1/%2 cmd=%3")
                     .arg(m_initStep + 1)
                     .arg(kInitSteps)
                     .arg(name));
    };
    const auto next = [this](int ms) {
        ++m_initStep;
        scheduleStep(INIT, ms);
    };
    switch (m_initStep) {
    case 0:
        step(QStringLiteral("STOP"));
        sendCommandDirect(CMD_STOP, QStringLiteral("INIT_STOP"));
        next(timing::kInitStepMs);
        break;
    case 1:
        step(QStringLiteral("SETTINGS"));
        sendCommandDirect(CMD_SETTINGS, QStringLiteral("INIT_SETTINGS"));
        next(timing::kInitStepMs);
        break;
    case 2:
        step(QStringLiteral("DOWNLOAD"));
        sendCommandDirect(CMD_DOWNLOAD, QStringLiteral("INIT_DOWNLOAD"));
        next(timing::kInitStepMs);
        break;
    case 3:
        step(QStringLiteral("WAKE"));
        sendCommandDirect(CMD_WAKE, QStringLiteral("INIT_WAKE"));
        next(timing::kInitStepMs);
        break;
    case 4:
        step(QStringLiteral("CLEAR"));
        QMetaObject::invokeMethod(
            m_reader, [r = m_reader] { r->resetReadBuffer(); }, Qt::QueuedConnection);
        next(timing::kInitStepMs);
        break;
    case 5:
        step(QStringLiteral("RATE freq=%1").arg(m_frequency));
        sendCommandDirect(kolix::protocol::DeviceCommand::rate(
                              kolix::protocol::rateCodeForFrequency(m_frequency)),
                          QStringLiteral("INIT_RATE"));
        next(timing::kInitStepMs);
        break;
    case 6:
        step(QStringLiteral("MEAS"));
        sendCommandDirect(CMD_NORMAL, QStringLiteral("INIT_MEAS"));
        next(timing::kInitStepMs);
        break;
    case 7:
        step(QStringLiteral("START"));
        sendCommandDirect(CMD_START, QStringLiteral("INIT_START"));
        next(timing::kInitLastStepMs);
        break;
    case 8:
        step(QStringLiteral("CLEAR"));
        QMetaObject::invokeMethod(
            m_reader, [r = m_reader] { r->resetReadBuffer(); }, Qt::QueuedConnection);
        finishInitSuccess();
        break;
    default:
        m_recoveryState = IDLE;
        m_initStep = 0;
        writeLog(QStringLiteral("SP RECOVER done ok=0 reason=step_error"));
        break;
    }
}

void serial_port::finishInitSuccess()
{
    const qint64 duration = m_recoveryElapsed.elapsed();
    m_recoveryState = IDLE;
    m_initStep = 0;
    writeLog(QStringLiteral("SP RECOVER done ok=1 durMs=%1 attemptTotal=%2 waitingForFirstPacket=1")
                 .arg(duration)
                 .arg(m_recoveryAttempts));
    m_waitingForFirstPacket = true;
    m_firstPacketElapsed.start();
    emit recoveryCompleted(true, int(duration));
    if (m_pendingPortLost && !m_readerPortOpen) {
        writeLog(QStringLiteral(
            "SP PENDING_PORT_LOST consumed after recovery - starting reopen recovery"));
        m_pendingPortLost = false;
        startPortReopenRecovery(QStringLiteral("PENDING_PORT_LOST"));
    }
}

void serial_port::startPortReopenRecovery(const QString& reason)
{
    if (m_recoveryState != IDLE)
        return;
    if (m_calibrationMode) {
        writeLog(QStringLiteral("SP REOPEN_RECOVERY ignored - Calibration Mode active"));
        return;
    }
    m_recoveryState = REOPEN_WAIT;
    m_reopenAttempts = 0;
    m_backoffMs = timing::kReopenInitialBackoffMs;
    m_recoveryElapsed.start();
    writeLog(QStringLiteral("SP REOPEN_RECOVERY start reason=%1 port=%2").arg(reason, m_portName));
    emit recoveryStarted();
    performPortReopenStep();
}

void serial_port::reopenFailed(const QString& reason)
{
    writeLog(QStringLiteral("SP REOPEN_RECOVERY fail reason=%1 attempts=%2")
                 .arg(reason)
                 .arg(m_reopenAttempts));
    m_recoveryState = IDLE;
    m_recoveryTimer->stop();
    emit recoveryNeeded(m_reopenAttempts);
    emit recoveryCompleted(false, int(m_recoveryElapsed.elapsed()));
}

void serial_port::performPortReopenStep()
{
    if (m_calibrationMode) {
        m_recoveryState = IDLE;
        m_recoveryTimer->stop();
        writeLog(QStringLiteral("SP REOPEN_STEP aborted - Calibration Mode active"));
        return;
    }
    switch (m_recoveryState) {
    case REOPEN_WAIT:
        if (isPortEnumerated()) {
            if (!m_portEnumeratedSeen) {
                writeLog(QStringLiteral("SP REOPEN_PORT_FOUND port=%1 attempt=%2")
                             .arg(m_portName)
                             .arg(m_reopenAttempts));
                m_portEnumeratedSeen = true;
            }
            scheduleStep(REOPEN_OPEN, timing::kReopenFoundToOpenMs);
            return;
        }
        ++m_reopenAttempts;
        if (m_reopenAttempts > kMaxReopenAttempts) {
            reopenFailed(QStringLiteral("NOT_ENUMERATED"));
            return;
        }
        {
            const int wait = m_backoffMs;
            m_backoffMs = qMin(2 * wait, timing::kReopenMaxBackoffMs);
            writeLog(
                QStringLiteral("SP REOPEN_WAIT port=%1 enumerated=false attempt=%2/%3 backoff=%4ms")
                    .arg(m_portName)
                    .arg(m_reopenAttempts)
                    .arg(kMaxReopenAttempts)
                    .arg(wait));
            m_portEnumeratedSeen = false;
            scheduleStep(REOPEN_WAIT, wait);
        }
        return;
    case REOPEN_OPEN:
        writeLog(QStringLiteral("SP REOPEN_OPEN port=%1 attempt=%2")
                     .arg(m_portName)
                     .arg(m_reopenAttempts));
        m_openWaitTries = 0;
        QMetaObject::invokeMethod(
            m_reader,
            [r = m_reader, name = m_portName, baud = m_baudRate] { r->openPort(name, baud); },
            Qt::QueuedConnection);
        scheduleStep(REOPEN_WAIT_OPEN, timing::kReopenOpenCheckMs);
        return;
    case REOPEN_WAIT_OPEN:
        if (m_readerPortOpen) {
            writeLog(QStringLiteral("SP REOPEN_INIT starting init sequence (readerPortOpen=1)"));
            m_initStep = 0;
            m_recoveryState = INIT;
            performInitSequenceStep();
            return;
        }
        if (m_openWaitTries < kMaxOpenWaitTries) {
            ++m_openWaitTries;
            writeLog(QStringLiteral("SP REOPEN_WAIT_OPEN try=%1/2 wait=300ms readerPortOpen=0")
                         .arg(m_openWaitTries));
            scheduleStep(REOPEN_WAIT_OPEN, timing::kReopenWaitOpenRetryMs);
            return;
        }
        ++m_reopenAttempts;
        if (m_portEnumeratedSeen) {
            writeLog(QStringLiteral(
                         "SP ZOMBIE_SUSPECT port=%1 enumerated=true openFailed=true attempt=%2 "
                         "readerPortOpen=0")
                         .arg(m_portName)
                         .arg(m_reopenAttempts));
            writeLog(QStringLiteral(
                "SP ZOMBIE_HINT: USB kablo/port değiştirin veya USB selective suspend'i kapatın"));
        }
        if (m_reopenAttempts > kMaxReopenAttempts) {
            reopenFailed(QStringLiteral("OPEN_FAILED"));
            return;
        }
        {
            const int wait = m_backoffMs;
            m_backoffMs = qMin(2 * wait, timing::kReopenMaxBackoffMs);
            scheduleStep(REOPEN_WAIT, wait);
        }
        return;
    default:
        m_recoveryTimer->stop();
        return;
    }
}

void serial_port::onStallDetected(qlonglong msSinceLastData, qlonglong bytesAvailable)
{
    Q_UNUSED(msSinceLastData);
    Q_UNUSED(bytesAvailable);
    if (m_calibrationMode) {
        writeLog(QStringLiteral("SP STALL ignored - Calibration mode active"));
        return;
    }
    if (m_recoveryState != IDLE || !m_connectEnable)
        return;
    ++m_stallCount;
    RecoveryMode mode = NORMAL;
    if (m_stallCount > 2) {
        const QString message =
            QStringLiteral("Data stream yok (0 byte). USB/firmware kilitlenmiş olabilir.");
        writeLog(QStringLiteral("SP RECOVER escalation mode=DATA_ZERO consecutiveStalls=%1: %2")
                     .arg(m_stallCount)
                     .arg(message));
        emit criticalError(message);
        mode = DATA_ZERO;
    }
    emit recoveryStarted();
    startRecovery(mode);
}

void serial_port::onPortLost(QString portName, QString errorString, qlonglong lastValidPacketAgeMs)
{
    // The reader closed the port without a state report; later decisions need the true state.
    m_readerPortOpen = false;
    writeLog(
        QStringLiteral("SP PORT_LOST port=%1 error=\"%2\" lastValidPacketAge=%3ms userClose=%4 "
                       "connectEnable=%5")
            .arg(portName, errorString)
            .arg(lastValidPacketAgeMs)
            .arg(flag(m_userClose), flag(m_connectEnable)));
    if (m_connectEnable && !m_userClose) {
        if (m_calibrationMode) {
            // Calibration mode keeps the reopen out, so nobody else would ever say that the
            // device has gone: the controller must drop the connection.
            writeLog(QStringLiteral("SP PORT_LOST in Calibration Mode - reported, no reopen"));
            emit serial_port_state(false);
            return;
        }
        if (m_recoveryState == IDLE) {
            startPortReopenRecovery(QStringLiteral("PORT_LOST"));
        } else {
            m_pendingPortLost = true;
            writeLog(QStringLiteral(
                         "SP PORT_LOST deferred - recovery in progress state=%1 (pending set)")
                         .arg(m_recoveryState));
        }
        return;
    }
    writeLog(QStringLiteral("SP PORT_LOST ignored - user requested close / connect disabled"));
}

void serial_port::watchdogCheck()
{
    if (!m_connectEnable || m_recoveryState != IDLE || isConfigMode() || m_calibrationMode)
        return;
    const qint64 gap = m_lastPacketTime.msecsTo(QDateTime::currentDateTimeUtc());

    if (m_waitingForFirstPacket &&
        m_firstPacketElapsed.elapsed() > scaledMs(timing::kFirstPacketDeadlineMs)) {
        const qint64 elapsed = m_firstPacketElapsed.elapsed();
        m_waitingForFirstPacket = false;
        ++m_firstPacketTimeouts;
        QString diagnostics;
        QString snapshot;
        if (m_reader) {
            QMetaObject::invokeMethod(
                m_reader,
                [r = m_reader, &diagnostics, &snapshot] {
                    diagnostics = r->getPortDiagnostics();
                    snapshot = r->getPreFailureSnapshot();
                },
                Qt::BlockingQueuedConnection);
        }
        writeLog(QStringLiteral("SP FIRST_PACKET_TIMEOUT ms=%1 timeoutCount=%2/%3")
                     .arg(elapsed)
                     .arg(m_firstPacketTimeouts)
                     .arg(kMaxFirstPacketTimeouts));
        writeLog(QStringLiteral("SP DIAG: %1").arg(diagnostics));
        writeLog(QStringLiteral("SP PRE_FAIL: %1").arg(snapshot));
        if (m_firstPacketTimeouts >= kMaxFirstPacketTimeouts) {
            writeLog(QStringLiteral("SP GIVE_UP reason=ZOMBIE firstPacketTimeouts=%1")
                         .arg(m_firstPacketTimeouts));
            emit criticalError(QStringLiteral("Cihaz yanıt vermiyor (zombi/0 byte). Power-cycle "
                                              "veya kablo sök-tak gerekebilir."));
            m_recoveryState = IDLE;
            m_recoveryTimer->stop();
            m_connectEnable = false;
            m_firstPacketTimeouts = 0;
            m_recoveryAttempts = 0;
            m_stallCount = 0;
            m_softStage = 0;
            emit recoveryNeeded(kMaxFirstPacketTimeouts);
        } else if (m_firstPacketTimeouts >= kZombieEscalationFrom) {
            writeLog(QStringLiteral("SP ZOMBIE_ESCALATION timeoutCount=%1 -> DATA_ZERO")
                         .arg(m_firstPacketTimeouts));
            startRecovery(DATA_ZERO);
        } else {
            startRecovery(NORMAL);
        }
        return;
    }

    if (gap > scaledMs(timing::kWatchdogErrorGapMs)) {
        if (!m_watchdogError) {
            writeLog(QStringLiteral("SP WATCHDOG error ms=%1").arg(gap));
            m_watchdogError = true;
            startRecovery(NORMAL);
        }
    } else if (gap > scaledMs(timing::kWatchdogWarnGapMs)) {
        if (!m_watchdogWarned) {
            writeLog(QStringLiteral("SP WATCHDOG warn ms=%1").arg(gap));
            m_watchdogWarned = true;
        }
    }
}
