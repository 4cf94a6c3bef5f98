#pragma once

#include <QByteArray>

namespace kolix::maintenance {

// Where an upload stands; the number is what the log shows as "flowState:".
enum class CalibrationFlowState : int
{
    NoFlow = 0,           // a downloaded block goes to a file
    AwaitingBackup = 1,   // the backup that precedes an upload, then the upload itself
    AwaitingReadback = 2, // the read-back that verifies the upload
};

// What the controller does after an event of a calibration transfer.
enum class CalibrationStep
{
    None,
    SaveToFile,        // a plain download arrived
    BackUpThenUpload,  // the backup arrived: write it, then send the upload
    ReadBackMatches,   // the upload is verified
    ReadBackDiffers,   // the device holds something else than the file
    RetryDownload,     // ask for the block again
    BackupTimedOut,    // the device never sent the backup: nothing was uploaded
    ReadBackTimedOut,  // the device never sent the read-back
    DownloadTimedOut,  // a plain download got no answer
    PollAgain,         // bytes still queued
    Settle,            // the queue drained: the next step follows after a settle time
    ConnectionLost,    // the port closed while sending
    SendingUnverified, // the queue never drained
    FlashSaved,        // the store command has left the queue
    StartReadBack,     // request the read-back of the upload
};

struct CalibrationDecision
{
    CalibrationStep step = CalibrationStep::None;
    int count = 0;          // the download request's number
    bool flashSave = false; // a sending failure belongs to a store, not to an upload
};

// The calibration transfers as a plain value: a plain download, the upload with its backup
// before and its read-back after, and the store into permanent memory. Events come in with what
// the link reports; the decision says what the controller must do with its port and timers.
class CalibrationFlow
{
public:
    CalibrationFlowState state() const { return m_state; }
    // An upload runs: a second upload or a store is refused.
    bool busy() const { return m_state != CalibrationFlowState::NoFlow; }
    int downloadAttempts() const { return m_downloadAttempts; }
    const QByteArray& uploadPayload() const { return m_uploadPayload; }

    void beginDownload() { m_downloadAttempts = 1; }
    // The payload is sent after the backup; its first `verifiedBytes` must come back.
    void beginUpload(const QByteArray& payload, qsizetype verifiedBytes);
    void beginFlashSave();
    // The upload has been queued; its transmit poll starts.
    void uploadQueued();

    CalibrationDecision blockArrived(const QByteArray& block);
    CalibrationDecision downloadTimedOut(bool portOpen);
    CalibrationDecision transmitPolled(bool portOpen, int pendingBytes);
    // The settle time after the queue drained has passed.
    CalibrationDecision settled();
    void abort() { m_state = CalibrationFlowState::NoFlow; }

private:
    CalibrationFlowState m_state = CalibrationFlowState::NoFlow;
    int m_downloadAttempts = 0;
    bool m_txIsFlashSave = false;
    int m_txPollCount = 0;
    QByteArray m_uploadPayload;
    QByteArray m_verifyBlock;
};

} // namespace kolix::maintenance
