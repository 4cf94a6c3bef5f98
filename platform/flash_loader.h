#pragma once

#include <QString>

namespace kolix::platform {

// The file name of the external flash loader on this system: "FirmwareUpdate.exe" on Windows,
// "FirmwareUpdate" elsewhere.
QString flashLoaderFileName();

// Where an installed flash loader is, or an empty string when there is none. On Windows it is
// the working directory, where the installer puts it beside the program. Elsewhere it is an
// executable file next to the program's own executable (`programDir`) or in an absolute folder of
// `searchPath` (PATH's form); never the working directory, whether named by PATH (".", an empty
// entry, any relative folder) or not, so a file left in the folder the program was started from
// is never run.
QString findFlashLoaderIn(const QString& programDir, const QString& searchPath);

// findFlashLoaderIn() with the running program's folder and PATH.
QString findFlashLoader();

// The number of a "COMn" port name, which is how the flash loader is told the port; 0 for any
// other name (a device path has none).
int comPortNumberOf(const QString& portName);

} // namespace kolix::platform
