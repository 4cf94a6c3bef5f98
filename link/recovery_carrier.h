#pragma once

#include "link/link_recovery.h"
#include "link/serial_port.h"

// Carries the recovery machine's actions out: frames and port work go to the reader, waits to
// the single-shot recovery timer, reports to serial_port's signals and log.
class serial_port::RecoveryCarrier final : public kolix::link::RecoveryActions
{
public:
    explicit RecoveryCarrier(serial_port& link) : m_link(link) {}

    void recoveryLog(const QString& line) override;
    void sendDirect(const QByteArray& frame) override;
    void drainInput(int maxMs) override;
    void closePort() override;
    void openPort() override;
    void hardResetPort() override;
    void resetReceive() override;
    void waitThenStep(int ms) override;
    void stopWaiting() override;
    void stopSending() override;
    void reportPortDown() override;
    bool portListed() override;
    void fetchDiagnostics(QString& diagnostics, QString& snapshot) override;
    void recoveryStarted() override;
    void recoveryCompleted(bool success, int durationMs) override;
    void recoveryNeeded(int attemptCount) override;
    void criticalError(const QString& message) override;

private:
    serial_port& m_link;
};
