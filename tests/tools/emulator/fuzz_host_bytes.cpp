/*
 * Runs one fuzz input through a DeviceCore. The first two bytes choose how the rest is cut into
 * reads and which emulator faults are on; the rest is fed in as host bytes, with simulated time
 * moving between reads. After each read the core is ticked, its output is drained, and check
 * aborts if the queue has outgrown its bound. After the input, 500 ms of ticks let delayed work
 * finish. Without the unplug fault, every host byte must then be in the capture or still pending.
 */
#include "fuzz_host_bytes.h"

#include "tools/emulator/device_core.h"

#include <cstdio>
#include <cstdlib>

namespace kolix::emu::fuzz {

namespace {

// One millisecond in the core's time units; now starts at 1000 ms.
constexpr qint64 kMs = 1000000;

// std::abort makes libFuzzer record the input as a crash, and makes a ctest replay fail.
void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

int runHostBytes(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t split = data[0];
    const std::uint8_t faultBits = data[1];
    const char* host = reinterpret_cast<const char*>(data + 2);
    const auto len = static_cast<qsizetype>(size - 2);

    DeviceSetup setup;
    setup.configuration = ConfigurationImage::defaults(setup.identity.firmwareId, 1);
    // Bit map of byte 1: 0x80 fast mode, 0x01 and 0x02 ignoreHost and silent, 0x04 unplug, bits
    // from 0x08 up choose the reply. For example, 0xFF >> 3 is 31, and 31 % 7 gives reply 3.
    setup.fastMode = faultBits & 0x80;
    DeviceCore core(setup);
    EmulatorFaults faults;
    faults.ignoreHost = faultBits & 0x01;
    faults.silent = faultBits & 0x02;
    if (faultBits & 0x04)
        faults.unplugAfterPayloadBytes = 1 + split % 64;
    faults.reply = EmulatorFaults::Reply((faultBits >> 3) % 7);
    faults.replyDelayMs = 20;
    faults.badCrcEvery = faultBits & 0x40 ? 3 : 0;
    core.setFaults(faults);

    qint64 now = 1000 * kMs;
    qsizetype pos = 0;
    char sink[8192];
    int step = 0;
    while (pos < len) {
        // The piece is 1 + (split + 7 * step) % 23 bytes, so 1 to 23, clipped to what is left.
        // With split 5 the pieces are 6, 13, 20, ...
        const qsizetype piece = qMin<qsizetype>(len - pos, 1 + (split + step * 7) % 23);
        core.hostBytes(host + pos, piece, now);
        // Once the unplug fault fires, the link is dropped and the remaining input is never fed.
        if (core.takeUnplugRequest()) {
            core.linkLost(now);
            break; // the rest of the input goes nowhere
        }
        pos += piece;
        // Mostly back-to-back reads, now and then a pause long enough to drop a partial frame.
        now += ((split >> 4) & (step % 5 == 4 ? 0xF : 0x1)) * 13 * kMs + kMs;
        core.tick(now);
        // Draining fully means the bound check sees only what the core kept back.
        while (core.takeOutput(sink, sizeof(sink), now) > 0) {
        }
        check(core.pendingOutput() <= DeviceCore::kMaxOutputBytes + 4 * kCalibrationFrameSize,
              "output queue bounded");
        ++step;
    }
    // Fifty 10 ms ticks cover the 20 ms reply delay many times over.
    for (int i = 0; i < 50; ++i) {
        now += 10 * kMs;
        core.tick(now);
        while (core.takeOutput(sink, sizeof(sink), now) > 0) {
        }
    }
    check(core.pendingOutput() >= 0, "pending output never negative");

    // Every byte the device took is in the capture exactly once, or still being collected.
    if (!(faultBits & 0x04)) {
        // Skipped with the unplug fault, because bytes after the unplug never reach the core.
        qsizetype captured = 0;
        for (const CapturedFrame& f : core.capture())
            captured += f.bytes.size();
        check(captured + core.hostBytesPending() == len, "host bytes accounted for");
    }
    return 0;
}

} // namespace kolix::emu::fuzz
