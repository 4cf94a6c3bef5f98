// The link's side of its self-healing: events from the reader, the watchdog and the recovery
// timer go to the recovery machine, whose actions are carried out here.
#include "link/link_timing.h"
#include "link/recovery_carrier.h"
#include "link/serial_port.h"
#include "link/serial_reader.h"
#include "platform/device_port.h"
#include "platform/timescale.h"

#include <QTimer>

using kolix::link::LinkConditions;
using kolix::platform::scaledMs;

static_assert(int(serial_port::NORMAL) == int(kolix::link::RecoveryMode::Normal) &&
              int(serial_port::DATA_ZERO) == int(kolix::link::RecoveryMode::DataZero));

LinkConditions serial_port::linkConditions() const
{
    LinkConditions link;
    link.connectEnable = m_connectEnable;
    link.userClose = m_userClose;
    link.configMode = isConfigMode();
    link.calibrationMode = m_calibrationMode;
    link.readerPortOpen = m_readerPortOpen;
    link.frequency = m_frequency;
    link.portName = m_portName;
    link.reopenNotBeforeMs = m_reopenNotBeforeMs;
    return link;
}

// Checked after every event of the recovery machine and every open or close.
void serial_port::noteReconnecting()
{
    const bool reconnecting = m_connectEnable && !m_userClose && m_recovery->tryingToReconnect();
    if (reconnecting == m_reconnecting)
        return;
    m_reconnecting = reconnecting;
    writeLog(QStringLiteral("SP RECONNECTING %1").arg(reconnecting ? 1 : 0));
    emit reconnectingChanged(reconnecting);
}

void serial_port::recoveryStep()
{
    m_recovery->timerFired(linkConditions(), nowMs());
    noteReconnecting();
}

void serial_port::onStallDetected(qlonglong msSinceLastData, qlonglong bytesAvailable)
{
    Q_UNUSED(msSinceLastData);
    Q_UNUSED(bytesAvailable);
    m_recovery->stall(linkConditions(), nowMs());
    noteReconnecting();
}

void serial_port::onPortLost(QString portName, QString errorString, qlonglong lastValidPacketAgeMs)
{
    // The reader closed the port without a state report; later decisions need the true state.
    m_readerPortOpen = false;
    m_portGone = true;
    // A device that kept running still counts the next bytes into a payload it got the start of
    // (the port went inside it, or before its last bytes had surely left): the port stays
    // closed until the device has let that go.
    if (payloadMayBeCut()) {
        m_reopenNotBeforeMs = nowMs() + kolix::link::timing::kCutPayloadSilenceMs;
        writeLog(QStringLiteral("SP PORT_LOST inside a payload - reopen held %1 ms")
                     .arg(kolix::link::timing::kCutPayloadSilenceMs));
    }
    m_sentStream.restart();
    m_payloadEndedMs = -1;
    // What waited in the queue was meant for the device as it was: sent to a port opened
    // again, the rest of a cut block would reach a restarted device as commands, and a request
    // behind it would be answered with what the device held before. Whoever marked it hears
    // that it never left.
    dropQueue("on port loss", false);
    // So does what was handed to the port too recently to have left it for sure.
    reportHandedWritesLost();
    ++m_portLossCount;
    m_recovery->portLost(linkConditions(), nowMs(), portName, errorString, lastValidPacketAgeMs);
    noteReconnecting();
}

void serial_port::watchdogCheck()
{
    const qint64 now = nowMs();
    m_recovery->watchdogTick(linkConditions(), now, now - m_lastPacketMs);
    noteReconnecting();
}

// ---- the machine's actions -----------------------------------------------------------------

void serial_port::RecoveryCarrier::recoveryLog(const QString& line)
{
    m_link.writeLog(line);
}

void serial_port::RecoveryCarrier::sendDirect(const QByteArray& frame)
{
    m_link.sendCommandDirect(frame);
}

void serial_port::RecoveryCarrier::drainInput(int maxMs)
{
    QMetaObject::invokeMethod(
        m_link.m_reader, [r = m_link.m_reader, maxMs] { r->drainBuffer(scaledMs(maxMs)); },
        Qt::QueuedConnection);
}

void serial_port::RecoveryCarrier::closePort()
{
    QMetaObject::invokeMethod(
        m_link.m_reader, [r = m_link.m_reader] { r->closePort(); }, Qt::QueuedConnection);
}

void serial_port::RecoveryCarrier::openPort()
{
    QMetaObject::invokeMethod(
        m_link.m_reader,
        [r = m_link.m_reader, name = m_link.m_portName, baud = m_link.m_baudRate] {
            r->openPort(name, baud);
        },
        Qt::QueuedConnection);
}

void serial_port::RecoveryCarrier::hardResetPort()
{
    QMetaObject::invokeMethod(
        m_link.m_reader, [r = m_link.m_reader] { r->hardResetPort(); }, Qt::QueuedConnection);
}

void serial_port::RecoveryCarrier::resetReceive()
{
    QMetaObject::invokeMethod(
        m_link.m_reader, [r = m_link.m_reader] { r->resetReadBuffer(); }, Qt::QueuedConnection);
}

void serial_port::RecoveryCarrier::waitThenStep(int ms)
{
    m_link.m_recoveryTimer->start(scaledMs(ms));
}

void serial_port::RecoveryCarrier::stopWaiting()
{
    m_link.m_recoveryTimer->stop();
}

void serial_port::RecoveryCarrier::stopSending()
{
    m_link.m_connectEnable = false;
    m_link.updatePump();
}

void serial_port::RecoveryCarrier::reportPortDown()
{
    emit m_link.serial_port_state(false);
}

bool serial_port::RecoveryCarrier::portListed()
{
    return kolix::platform::isPortEnumerated(m_link.m_portName);
}

void serial_port::RecoveryCarrier::fetchDiagnostics(QString& diagnostics, QString& snapshot)
{
    if (!m_link.m_reader)
        return;
    QMetaObject::invokeMethod(
        m_link.m_reader,
        [r = m_link.m_reader, &diagnostics, &snapshot] {
            diagnostics = r->getPortDiagnostics();
            snapshot = r->getPreFailureSnapshot();
        },
        Qt::BlockingQueuedConnection);
}

void serial_port::RecoveryCarrier::recoveryStarted()
{
    emit m_link.recoveryStarted();
}

void serial_port::RecoveryCarrier::recoveryCompleted(bool success, int durationMs)
{
    emit m_link.recoveryCompleted(success, durationMs);
}

void serial_port::RecoveryCarrier::recoveryNeeded(int attemptCount)
{
    emit m_link.recoveryNeeded(attemptCount);
}

void serial_port::RecoveryCarrier::criticalError(const QString& message)
{
    emit m_link.criticalError(message);
}
