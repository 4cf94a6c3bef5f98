#pragma once

#include <QString>

namespace kolix::platform {

enum class LatencyResult
{
    Set,
    SkippedPseudoTerminal,
    Failed
};

// Sets the USB-serial adapter's latency timer of an opened port to 1 ms: the sysfs
// latency_timer of a ttyUSB device where writable, else ASYNC_LOW_LATENCY through
// TIOCGSERIAL/TIOCSSERIAL on fd (when fd >= 0). A pty is skipped. A failure is logged once
// per process (qWarning) and changes nothing else. sysfsRoot is "/sys" outside tests.
LatencyResult setLowLatency(const QString& portPath, int fd = -1,
                            const QString& sysfsRoot = QStringLiteral("/sys"));

enum class PortKind
{
    PseudoTerminal,
    UsbSerial,
    OtherTty
};

// What kind of tty a port name or path stands for. A bare name ("ttyUSB0") means the node
// under /dev; symlinks (the emulator's stable name, /dev/serial/by-id/...) are followed when
// they resolve.
PortKind classifyPort(const QString& portPath);

} // namespace kolix::platform
