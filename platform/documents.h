#pragma once

#include <QString>

namespace kolix::platform {

// The user's Documents folder (QStandardPaths::DocumentsLocation), created when missing.
// Every path below it is joined with "/".
QString documentsFolder();

// The program's own folders in the Documents folder: the organisation folder and the folders
// below it.
enum class ProgramFolder
{
    Base,
    Data,
    Configuration,
    Graph,
    Logs,
    Calibration,
};

// Where `folder` lies below `documents`, a Documents folder as documentsFolder() gave it. The
// controller takes its Documents folder once, so it passes it in rather than asking again.
QString programFolder(const QString& documents, ProgramFolder folder);

// Makes `folder` with any missing parents when it is not there yet, and tells whether it is
// there now. A failure is logged as a warning naming the folder, except for Calibration, whose
// backup writer reports a failure of its own.
bool ensureProgramFolder(const QString& documents, ProgramFolder folder);

// The folders the controller makes at start-up, in order: the organisation folder, Data,
// Configuration and Graph. A failure does not stop the folders after it. The log makes Logs
// for itself, and Calibration is made before each backup.
void ensureStartupFolders(const QString& documents);

} // namespace kolix::platform
