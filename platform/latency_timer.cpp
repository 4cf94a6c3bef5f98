/*
 * Classifies a serial port by the node its name leads to, and lowers the latency of USB-serial
 * adapters. resolvePort() turns a bare name or a path into a PortNode. setLowLatency() skips
 * pseudo-terminals and tries the sysfs latency_timer attribute for ttyUSB nodes. It then falls
 * back to the ASYNC_LOW_LATENCY flag on an open descriptor. Each failure adds a reason, and the
 * reasons end up in a single process-wide warning.
 */
#include "latency_timer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <atomic>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace kolix::platform {
namespace {

struct PortNode
{
    PortKind kind;
    QString name; // the device node's file name after following symlinks, e.g. "ttyUSB0"
};

PortNode resolvePort(const QString& portPath)
{
    QString path = portPath.trimmed();
    // A bare name is taken to be under /dev, so "ttyUSB0" becomes "/dev/ttyUSB0", while a path
    // containing a slash is kept as given.
    if (!path.contains(QLatin1Char('/')))
        path.prepend(QStringLiteral("/dev/"));
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty when the path does not resolve, so a missing node is classified
    // by its cleaned path instead.
    const QString real = canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    const QString name = QFileInfo(real).fileName();

    // A symlink that resolves into /dev/pts/ counts as a pseudo-terminal too.
    if (real == QLatin1String("/dev/ptmx") || real.startsWith(QLatin1String("/dev/pts/")))
        return {PortKind::PseudoTerminal, name};
    // Only "ttyUSB" followed by digits matches, so "ttyUSB" and "ttyACM0" fall through to
    // OtherTty.
    static const QRegularExpression usbSerial(QStringLiteral("^ttyUSB[0-9]+$"));
    if (usbSerial.match(name).hasMatch())
        return {PortKind::UsbSerial, name};
    return {PortKind::OtherTty, name};
}

// The driver attribute accepts a decimal number of milliseconds; only root may write it.
bool writeSysfsLatency(const QString& sysfsRoot, const QString& node, QStringList& reasons)
{
    const QString path = sysfsRoot + QStringLiteral("/bus/usb-serial/devices/") + node +
                         QStringLiteral("/latency_timer");
    QFile current(path);
    // When the value is already 1, nothing is written, so a port set earlier needs no write
    // access.
    if (current.open(QIODevice::ReadOnly) && current.readAll().trimmed() == "1")
        return true;

    QFile file(path);
    // ExistingOnly: a missing attribute means another driver, never a file of our own making.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly |
                   QIODevice::Unbuffered)) {
        reasons << path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // One byte is written unbuffered, so a refusal shows up here rather than when the file closes.
    if (file.write("1") != 1) {
        reasons << path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

bool setAsyncLowLatency(int fd, QStringList& reasons)
{
#ifdef Q_OS_LINUX
    // The current settings are read first, so that only the low-latency flag changes when they are
    // written back.
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) {
        reasons << QStringLiteral("TIOCGSERIAL: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // A flag that is already set counts as success without a second ioctl.
    if (serial.flags & ASYNC_LOW_LATENCY)
        return true;
    serial.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd, TIOCSSERIAL, &serial) != 0) {
        reasons << QStringLiteral("TIOCSSERIAL: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
#else
    Q_UNUSED(fd)
    reasons << QStringLiteral("no low-latency control on this platform");
    return false;
#endif
}

void warnOnce(const QString& portPath, const QStringList& reasons)
{
    // Shared by every port and thread: after the first failure, every later one is silent, even
    // for another port.
    static std::atomic_flag warned = ATOMIC_FLAG_INIT;
    if (warned.test_and_set())
        return;
    qWarning().noquote() << QStringLiteral("Latency timer of %1 left unchanged: %2")
                                .arg(portPath, reasons.join(QStringLiteral("; ")));
}

} // namespace

PortKind classifyPort(const QString& portPath)
{
    return resolvePort(portPath).kind;
}

LatencyResult setLowLatency(const QString& portPath, int fd, const QString& sysfsRoot)
{
    const PortNode port = resolvePort(portPath);
    if (port.kind == PortKind::PseudoTerminal)
        return LatencyResult::SkippedPseudoTerminal;

    QStringList reasons;
    // A sysfs failure keeps its reason, and any non-pty port with an open descriptor then tries
    // the ioctl.
    if (port.kind == PortKind::UsbSerial && writeSysfsLatency(sysfsRoot, port.name, reasons))
        return LatencyResult::Set;
    if (fd >= 0 && setAsyncLowLatency(fd, reasons))
        return LatencyResult::Set;
    if (fd < 0)
        reasons << QStringLiteral("no open port to set ASYNC_LOW_LATENCY on");

    warnOnce(portPath, reasons);
    return LatencyResult::Failed;
}

} // namespace kolix::platform
