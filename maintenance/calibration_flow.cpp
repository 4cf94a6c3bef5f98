/*
 * A small state machine for calibration transfers: the controller reports each event (a block
 * arrived, a download timed out, a transmit poll, the settle time passed) and gets back a
 * CalibrationDecision naming its next step. An upload moves the state from NoFlow to
 * AwaitingBackup in beginUpload, to AwaitingReadback in settled, and back to NoFlow when the
 * read-back arrives or abort is called. Timeouts leave the state as it is. A store shares the
 * transmit poll and is told apart by m_txIsFlashSave.
 */
#include "maintenance/calibration_flow.h"

#include "maintenance/maintenance_timing.h"

namespace kolix::maintenance {

void CalibrationFlow::beginUpload(const QByteArray& payload, qsizetype verifiedBytes)
{
    m_uploadPayload = payload;
    // payload.first needs verifiedBytes to be no larger than the payload.
    m_verifyBlock = payload.first(verifiedBytes);
    m_state = CalibrationFlowState::AwaitingBackup;
    // Counts the backup request that the caller sends next, so the first RetryDownload reports 2.
    m_downloadAttempts = 1;
}

void CalibrationFlow::beginFlashSave()
{
    m_txIsFlashSave = true;
    m_txPollCount = 0;
}

void CalibrationFlow::uploadQueued()
{
    m_txPollCount = 0;
    m_txIsFlashSave = false;
}

CalibrationDecision CalibrationFlow::blockArrived(const QByteArray& block)
{
    switch (m_state) {
    case CalibrationFlowState::AwaitingBackup:
        return {CalibrationStep::BackUpThenUpload};
    case CalibrationFlowState::AwaitingReadback:
        m_state = CalibrationFlowState::NoFlow;
        // The whole read-back is compared with the verified prefix, so it matches only if it is
        // exactly verifiedBytes long.
        return {block == m_verifyBlock ? CalibrationStep::ReadBackMatches
                                       : CalibrationStep::ReadBackDiffers};
    case CalibrationFlowState::NoFlow:
        break;
    }
    return {CalibrationStep::SaveToFile};
}

// Each download (plain, backup, read-back) makes at most the allowed number of requests.
CalibrationDecision CalibrationFlow::downloadTimedOut(bool portOpen)
{
    // With a limit of N, timeouts 1 to N-1 retry. The N-th timeout, or any timeout while the port
    // is closed, ends the download with the step for the current state.
    if (m_downloadAttempts < timing::kMaxDownloadRequests && portOpen) {
        ++m_downloadAttempts;
        return {CalibrationStep::RetryDownload, m_downloadAttempts};
    }
    switch (m_state) {
    case CalibrationFlowState::AwaitingBackup:
        return {CalibrationStep::BackupTimedOut};
    case CalibrationFlowState::AwaitingReadback:
        return {CalibrationStep::ReadBackTimedOut};
    case CalibrationFlowState::NoFlow:
        break;
    }
    return {CalibrationStep::DownloadTimedOut};
}

CalibrationDecision CalibrationFlow::transmitPolled(bool portOpen, int pendingBytes)
{
    CalibrationDecision next;
    next.flashSave = m_txIsFlashSave;
    if (!portOpen) {
        next.step = CalibrationStep::ConnectionLost;
    } else if (pendingBytes > 0) {
        // The counter is incremented before the comparison, so the poll that makes it kMaxTxPolls
        // + 1 gives up.
        next.step = ++m_txPollCount > timing::kMaxTxPolls ? CalibrationStep::SendingUnverified
                                                          : CalibrationStep::PollAgain;
    } else {
        next.step = CalibrationStep::Settle;
    }
    return next;
}

CalibrationDecision CalibrationFlow::settled()
{
    if (m_txIsFlashSave)
        return {CalibrationStep::FlashSaved, 0, true};
    // An abort (port lost) may have ended the upload during the settle time.
    if (m_state != CalibrationFlowState::AwaitingBackup)
        return {};
    m_state = CalibrationFlowState::AwaitingReadback;
    // The read-back gets its own count of requests, starting again at 1.
    m_downloadAttempts = 1;
    return {CalibrationStep::StartReadBack};
}

} // namespace kolix::maintenance
