/*
 * Keeps the state of one configuration-block exchange and of a save to permanent memory, and
 * returns each decision as a value for the controller to carry out. begin sets flags from the
 * purpose; blockArrived, waitRanOut and linkBack choose between accepting, extending the wait,
 * retrying and failing through retryOrFail, which tries retry first and falls back to fail. fail
 * ends the session and poisons the configuration; only an accepted block outside a state read
 * clears the poison. A save runs saveRequested, then transmitPolled until the queue drains, then
 * readBackDue, and state derives the phase from the flags.
 */
#include "controller/configuration_session.h"

#include "controller/controller_timing.h"

namespace kolix::controller {

QString rejectionReason(protocol::BlockCheck check)
{
    switch (check) {
    case protocol::BlockCheck::Accepted:
        break;
    case protocol::BlockCheck::InvalidSize:
        return QStringLiteral("invalid size");
    case protocol::BlockCheck::ByteShift:
        return QStringLiteral("corrupted config (byte shift)");
    case protocol::BlockCheck::SuspiciousFirstValue:
        return QStringLiteral("suspicious first value");
    }
    return {};
}

void ConfigurationSession::begin(SessionPurpose purpose)
{
    m_awaitingConfiguration = true;
    // The purpose flags are only ever set here, never cleared, so a request made while another
    // session runs keeps that session's read-back or verify role until end clears them.
    if (purpose == SessionPurpose::Upload || purpose == SessionPurpose::Tare)
        m_stateRead = true;
    if (purpose == SessionPurpose::SaveReadBack)
        m_verifyAfterSave = true;
    m_sendsBlock = purpose == SessionPurpose::Upload;
    m_linkLost = false;
    m_configRetryCount = 0;
    m_configExtensionCount = 0;
}

void ConfigurationSession::end()
{
    m_awaitingConfiguration = false;
    m_stateRead = false;
    m_verifyAfterSave = false;
    m_sendsBlock = false;
    m_linkLost = false;
    m_configRetryCount = 0;
    m_configExtensionCount = 0;
}

SessionDecision ConfigurationSession::blockArrived(protocol::BlockCheck check)
{
    // A rejected block spends a retry if one is left; otherwise the session aborts and the port
    // stays open.
    if (check != protocol::BlockCheck::Accepted)
        return retryOrFail(SessionStep::Abort, rejectionReason(check));

    SessionDecision accepted;
    // A read-back takes only tare values; otherwise every setting is applied, and a save's
    // read-back is also compared with the snapshot.
    accepted.step = m_stateRead ? SessionStep::TakeTare : SessionStep::ApplySettings;
    accepted.compareWithSnapshot = m_verifyAfterSave;
    // A read-back of tare values says nothing about the settings shown.
    if (!m_stateRead)
        m_configPoisoned = false;
    // end comes after the decision is built because it clears the flags the decision was read
    // from.
    end();
    return accepted;
}

SessionDecision ConfigurationSession::waitRanOut(qint64 rxSilenceMs, bool portOpen)
{
    if (!m_awaitingConfiguration)
        return fail(SessionStep::GiveUp, QString());
    if (!portOpen) {
        SessionDecision lost = fail(SessionStep::GiveUp, QStringLiteral("port lost"));
        lost.linkLost = true;
        return lost;
    }

    // A negative silence means no byte was ever received and never counts as still receiving.
    // Example: unscaled, 1500 ms of silence is below 2000, so the wait is extended, up to three
    // times, before a retry is spent.
    const bool stillReceiving =
        rxSilenceMs >= 0 && rxSilenceMs < scaled(timing::kStillReceivingSilenceMs);
    if (stillReceiving && m_configExtensionCount < timing::kMaxConfigExtensions) {
        ++m_configExtensionCount;
        SessionDecision extend;
        extend.step = SessionStep::ExtendWait;
        extend.count = m_configExtensionCount;
        return extend;
    }
    return retryOrFail(SessionStep::GiveUp, QStringLiteral("load timer timeout"));
}

SessionDecision ConfigurationSession::retryOrFail(SessionStep how, const QString& reason)
{
    SessionDecision next = retry(reason);
    if (next.step == SessionStep::RetryDownload)
        return next;
    next = fail(how, reason);
    next.retriesExhausted = true;
    return next;
}

// The purpose and the extensions granted so far carry over to the new request.
SessionDecision ConfigurationSession::retry(const QString& reason)
{
    SessionDecision next;
    next.reason = reason;
    // Once three retries are used, the decision comes back with step None and retriesExhausted
    // set; retryOrFail turns that into a failure.
    if (m_configRetryCount >= timing::kMaxConfigRetries) {
        next.retriesExhausted = true;
        return next;
    }
    ++m_configRetryCount;
    // Set again so that a retry asked for after the session ended restarts the wait.
    m_awaitingConfiguration = true;
    next.step = SessionStep::RetryDownload;
    next.count = m_configRetryCount;
    return next;
}

void ConfigurationSession::linkLost()
{
    // A loss while nothing is awaited is not remembered, so the following linkBack returns step
    // None.
    if (m_awaitingConfiguration)
        m_linkLost = true;
}

SessionDecision ConfigurationSession::linkBack()
{
    if (!m_awaitingConfiguration || !m_linkLost)
        return {};
    m_linkLost = false;
    SessionDecision next = retryOrFail(SessionStep::GiveUp, QStringLiteral("port reopened"));
    // An upload sends its block again, since the device may never have received it.
    if (next.step == SessionStep::RetryDownload && m_sendsBlock)
        next.step = SessionStep::RetryUpload;
    return next;
}

SessionDecision ConfigurationSession::fail(SessionStep how, const QString& reason)
{
    SessionDecision failed;
    failed.step = how;
    failed.reason = reason;
    // Copied before end clears them, so the caller still learns what kind of session failed.
    failed.wasReadBack = m_stateRead;
    failed.wasVerifyingSave = m_verifyAfterSave;
    end();
    // Set after end, since end leaves the poison to the caller.
    m_configPoisoned = true;
    return failed;
}

SaveStep ConfigurationSession::saveRequested(bool linkReady)
{
    if (!linkReady)
        return SaveStep::RefuseNotReady;
    // Saving is refused while the last configuration read failed.
    if (m_configPoisoned)
        return SaveStep::RefusePoisoned;
    m_saving = true;
    m_flashPollCount = 0;
    return SaveStep::Send;
}

SaveStep ConfigurationSession::transmitPolled(bool portOpen, int pendingBytes)
{
    if (!portOpen)
        return saveEnded(SaveStep::ConnectionLost);
    // An empty queue means the frames have left; the read-back comes after a settle time.
    if (pendingBytes <= 0)
        return SaveStep::ReadBackSoon;
    ++m_flashPollCount;
    // Example: with kMaxFlashPolls at 100, the 101st poll that still finds bytes queued times out.
    if (m_flashPollCount > timing::kMaxFlashPolls)
        return saveEnded(SaveStep::PollTimedOut);
    return SaveStep::PollAgain;
}

SaveStep ConfigurationSession::readBackDue(bool portOpen)
{
    if (!portOpen)
        return saveEnded(SaveStep::ConnectionLost);
    m_saving = false;
    return SaveStep::StartReadBack;
}

// A save that ends before its read-back leaves the poison as it was.
SaveStep ConfigurationSession::saveEnded(SaveStep step)
{
    m_saving = false;
    return step;
}

SessionState ConfigurationSession::state() const
{
    // An awaited block outranks a save, and a save's verify outranks a plain read-back.
    if (m_awaitingConfiguration) {
        if (m_verifyAfterSave)
            return SessionState::AwaitingSaveVerify;
        return m_stateRead ? SessionState::AwaitingReadBack : SessionState::AwaitingDownload;
    }
    return m_saving ? SessionState::Saving : SessionState::Idle;
}

} // namespace kolix::controller
