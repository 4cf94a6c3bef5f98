#pragma once

#include <QString>

namespace kolix::link {

// File names of the link's own logs, joined to the Documents folder with "/".
inline constexpr char kSerialPortLogName[] = "/KOLIX-9RX_serial_port.log";
inline constexpr char kSerialReaderLogName[] = "/KOLIX-9RX_SerialReader.log";
inline constexpr char kCommandLogName[] = "/komut.log";

// Full path of one of the link logs in the Documents folder.
QString linkLogPath(const char* fileName);

// Appends "yyyy-MM-dd hh:mm:ss.zzz - <text>\n" (local time), opening and closing the file for
// the one line so that a crash loses nothing; a file that cannot be opened drops the line.
void appendLogLine(const QString& path, const QString& text);

} // namespace kolix::link
