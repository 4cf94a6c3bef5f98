/*
 * Finds the device's serial port and works out which group a Linux user could join to reach it.
 * When KOLIX_PORT is set, it takes the place of enumeration; otherwise ports match on the FTDI
 * vendor and the given product id, or on name or system location ignoring case. portAccessGroup
 * resolves the node through links, stats it and offers its group only when joining would help. Off
 * Linux it returns empty.
 */
#include "device_port.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <array>

#ifdef Q_OS_LINUX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kolix::platform {
namespace {

QString overridePath()
{
    return qEnvironmentVariable("KOLIX_PORT").trimmed();
}

// Groups whose members may become root, read the system's logs or secrets, reach raw disks,
// memory or every terminal, or run containers as root: a user is not sent to join them for a
// serial port.
constexpr std::array kAdministrativeGroups = {
    "root", "wheel", "sudo", "admin", "adm",    "staff", "systemd-journal", "shadow", "sys",
    "disk", "kmem",  "mem",  "tty",   "docker", "lxd"};

// Octal permission bits: read and write for the group, then for others.
constexpr uint kGroupReadWrite = 0060;
constexpr uint kOthersReadWrite = 0006;

#ifdef Q_OS_LINUX
// The effective group is checked first, then the supplementary groups. The second getgroups call
// may return fewer entries than the first reported, so only the entries it returned are searched.
bool isInGroup(gid_t group)
{
    if (::getegid() == group)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    QList<gid_t> groups(count);
    const int got = ::getgroups(count, groups.data());
    return got > 0 && groups.first(got).contains(group);
}
#endif

} // namespace

std::optional<DevicePort> findDevicePort(quint16 productId)
{
    // With the override, the name and the location are both the given path, and the serial number
    // comes from KOLIX_PORT_SERIAL.
    if (const QString path = overridePath(); !path.isEmpty())
        return DevicePort{path, path, qEnvironmentVariable("KOLIX_PORT_SERIAL")};

    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) {
        if (info.hasVendorIdentifier() && info.vendorIdentifier() == kFtdiVendorId &&
            info.hasProductIdentifier() && info.productIdentifier() == productId)
            return DevicePort{info.portName(), info.systemLocation(), info.serialNumber()};
    }
    return std::nullopt;
}

bool isPortEnumerated(const QString& portName)
{
    const QString wanted = portName.trimmed();
    if (wanted.isEmpty())
        return false;
    if (const QString path = overridePath(); !path.isEmpty()) {
        // A name matching the override counts only while that path exists.
        if (wanted.compare(path, Qt::CaseInsensitive) == 0)
            return QFileInfo::exists(path);
    }
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) {
        if (info.portName().trimmed().compare(wanted, Qt::CaseInsensitive) == 0 ||
            info.systemLocation().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString deviceNodePath(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Mode 0660 with a group the user is not in is worth joining. Mode 0666 already lets others read
// and write, and 0640 gives the group no write access, so neither is.
bool isGroupWorthJoining(uint mode, const QString& group, bool alreadyMember)
{
    if (group.isEmpty() || alreadyMember || (mode & kGroupReadWrite) != kGroupReadWrite ||
        (mode & kOthersReadWrite) == kOthersReadWrite)
        return false;
    return std::none_of(kAdministrativeGroups.begin(), kAdministrativeGroups.end(),
                        [&group](const char* name) { return group == QLatin1String(name); });
}

QString portAccessGroup(const QString& path)
{
#ifdef Q_OS_LINUX
    const QString node = deviceNodePath(path);
    struct stat info = {};
    // A canonical path is empty when the file is missing, so a vanished node yields no group.
    if (node.isEmpty() || ::stat(QFile::encodeName(node).constData(), &info) != 0)
        return {};
    const struct group* entry = ::getgrgid(info.st_gid);
    const QString group = entry ? QString::fromLocal8Bit(entry->gr_name) : QString();
    return isGroupWorthJoining(info.st_mode, group, isInGroup(info.st_gid)) ? group : QString();
#else
    Q_UNUSED(path);
    return {};
#endif
}

} // namespace kolix::platform
