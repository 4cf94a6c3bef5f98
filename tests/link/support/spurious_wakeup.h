#pragma once

#include "link/serial_reader.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSerialPort>
#include <QSocketNotifier>

#include <cerrno>

namespace linktest {

// Wakes the reader's port as a spurious poll wake-up does: its read notifier fires while
// nothing is there to read. Qt 6.4 then reports a ReadError whose text is whatever errno
// holds; errno is set first to what the DTR/RTS ioctl a pty refuses leaves behind. False when
// the port has no read notifier (closed).
inline bool spuriousWakeUp(SerialReader& reader)
{
    auto* port = reader.findChild<QSerialPort*>();
    if (!port)
        return false;
    for (QSocketNotifier* notifier : port->findChildren<QSocketNotifier*>()) {
        if (notifier->type() != QSocketNotifier::Read || !notifier->isEnabled())
            continue;
        errno = ENOTTY;
        QEvent wake(QEvent::SockAct);
        QCoreApplication::sendEvent(notifier, &wake);
        return true;
    }
    return false;
}

} // namespace linktest
