#pragma once

#include <QtGlobal>

namespace kolix::emu {

// Knobs that make the emulated device misbehave the ways a real one does. "Every N" counts
// records since the device powered up (record index n, fault when (n + 1) % N == 0); 0 = never.
struct EmulatorFaults
{
    // --- per record
    int badCrcEvery = 0;
    int sequenceSkipEvery = 0; // the sequence jumps ahead by sequenceSkipBy extra steps
    int sequenceSkipBy = 3;
    int sequenceRepeatEvery = 0; // the record repeats the previous sequence number

    enum class BadValue
    {
        None,
        NaN,
        Inf,
        Huge /* 2.5e31 */,
        Large /* 1e6 */
    };
    BadValue badValue = BadValue::None;
    int badValueEvery = 0;
    int badValueChannel = 0; // 0..3

    int timeZeroEvery = 0;
    int timeJumpEvery = 0;
    int timeJumpMs = 5000;
    int timeResetEvery = 0; // device time starts again from one period
    int pauseEvery = 0;     // after such a record the stream is silent for pauseMs
    int pauseMs = 500;

    int garbageEvery = 0; // garbageBytes junk bytes (never AA 55) after such a record
    int garbageBytes = 7;
    bool startMidRecord = false; // the first record after a start loses its first bytes
    int midRecordCut = 17;

    // --- device
    enum class Crc
    {
        ByFirmware,
        Always,
        Never
    };
    Crc crc = Crc::ByFirmware; // Never with id 403 = "403 without CRC"
    bool silent = false;       // port open, nothing written
    bool ignoreHost = false;   // every host byte is dropped unseen
    int resumeAfterMs = 0;     // streaming begins this long after the first start command

    // --- replies (configuration block, calibration frame, status frame)
    enum class Reply
    {
        Normal,
        None,
        Late,
        BadTrailer,
        StrayPrefix,
        Split,
        FlipByte
    };
    Reply reply = Reply::Normal;
    quint8 replyOpcode = 0; // 0x31, 0x40 or 0x43 limits the fault to that reply; 0 = all three
    int replyCount = -1;    // how many replies get the fault; -1 = every one
    int replyDelayMs = 3000;
    int strayBytes = 3;
    int splitPieceBytes = 16;
    int splitGapMs = 5;
    int flipOffset = 0; // byte of the reply that is inverted

    // --- link
    // Unplug once this many payload bytes of a 31..01 or 41..A5 transfer have arrived; -1 = off.
    int unplugAfterPayloadBytes = -1;
    // Unplug once this many bytes (1..5) of a 31..01 or 41..A5 frame itself have arrived; -1 =
    // off. Seen only in a frame that arrives whole in one read, as the host writes them.
    int unplugInsideAnnounceAfterBytes = -1;
    // A receiver that never notices the USB side go: what an unplug cut (the start of a frame
    // or of a payload) stays in the parser until its own silence lets it go (100 ms for a
    // frame, 5 s for a payload), and the next bytes count into it meanwhile. Off, an unplug
    // drops it at once, as a device whose receiver restarts with the link would.
    bool keepCutInputOnUnplug = false;

    bool operator==(const EmulatorFaults&) const = default;
};

} // namespace kolix::emu
