#include "device_port.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace kolix::platform {
namespace {

QString overridePath()
{
    return qEnvironmentVariable("KOLIX_PORT").trimmed();
}

} // namespace

std::optional<DevicePort> findDevicePort(quint16 productId)
{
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

QString portAccessGroup(const QString& path)
{
#ifdef Q_OS_LINUX
    // A stable symlink names the device; its target's group is the one that counts.
    const QFileInfo node(QFileInfo(path).canonicalFilePath());
    return node.exists() ? node.group() : QString();
#else
    Q_UNUSED(path);
    return {};
#endif
}

} // namespace kolix::platform
