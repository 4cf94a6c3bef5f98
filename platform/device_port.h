#pragma once

#include <QString>
#include <optional>

namespace kolix::platform {

inline constexpr quint16 kFtdiVendorId = 0x0403;
inline constexpr quint16 kDeviceProductId = 0x6015;

struct DevicePort
{
    QString portName;     // what QSerialPort::setPortName takes (a name or a full path)
    QString systemPath;   // full path of the device node (or of KOLIX_PORT)
    QString serialNumber; // USB serial number of the adapter; may be empty
};

// The first serial port with the given product id (and FTDI's vendor id) in the order the
// system lists them. When KOLIX_PORT names a path, that path is the one device found (its
// serial number from KOLIX_PORT_SERIAL): this is how the device emulator's pty is reached,
// which the system's port list never shows.
std::optional<DevicePort> findDevicePort(quint16 productId = kDeviceProductId);

// Whether a port of that name is currently enumerated (names compared trimmed and ignoring
// case). Under KOLIX_PORT the override path counts as enumerated while it exists.
bool isPortEnumerated(const QString& portName);

// The device node `path` leads to (a stable symlink names the node it points to), whose mode
// decides who may open it; empty where it is not there.
QString deviceNodePath(const QString& path);

// Whether joining `group` would let a user open a device node of `mode` (its permission bits)
// that the system refuses them: the group may read and write the node while others may not,
// the user is not in the group yet, and it is no administrative group, whose membership gives
// far more than a port.
bool isGroupWorthJoining(uint mode, const QString& group, bool alreadyMember);

// The group a user refused the device node at `path` can join to use it ("dialout" for USB
// serial adapters on Debian), where joining it helps; empty where it would not, where the
// system grants port access otherwise, or where the node is not there.
QString portAccessGroup(const QString& path);

} // namespace kolix::platform
