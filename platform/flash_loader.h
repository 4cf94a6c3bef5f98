#pragma once

#include <QString>

namespace kolix::platform {

// The file name of the external flash loader on this system: "FirmwareUpdate.exe" on Windows,
// "FirmwareUpdate" elsewhere.
QString flashLoaderFileName();

// What a look for the flash loader found.
struct FlashLoaderLookup
{
    QString path;       // the loader to run; empty when none can be run
    QString unrunnable; // with no loader to run: a file of its name that may not be executed
};

// Where an installed flash loader is. On Windows it is the working directory, where the
// installer puts it beside the program. Elsewhere it is an executable file next to the
// program's own executable (`programDir`) or in an absolute folder of `searchPath` (PATH's form);
// never the working directory, whether named by PATH (".", an empty entry, any relative folder)
// or not, so a file left in the folder the program was started from is never run. A file of the
// loader's name that lacks the permission to run is reported apart, so that the user is told
// to mend it rather than to install what is there.
FlashLoaderLookup lookUpFlashLoaderIn(const QString& programDir, const QString& searchPath);

// lookUpFlashLoaderIn() with the running program's folder and PATH.
FlashLoaderLookup lookUpFlashLoader();

// The number of a "COMn" port name, which is how the flash loader is told the port; 0 for any
// other name (a device path has none).
int comPortNumberOf(const QString& portName);

} // namespace kolix::platform
