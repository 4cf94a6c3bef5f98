/*
 * Builds the program's folder paths below a Documents folder from one table indexed by
 * ProgramFolder, and makes them on demand. programFolder() joins the Documents path, the
 * organisation folder and the entry's name. ensureProgramFolder() creates that path and takes its
 * warning text from the same table.
 */
#include "documents.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>

#include <array>

namespace kolix::platform {

namespace {

struct FolderEntry
{
    ProgramFolder folder;
    const char* name;    // below the organisation folder; null for the organisation folder
    const char* failure; // warning text when it cannot be made; null: the caller reports it
};

// Row i must describe folder i, in the enumeration's order, which the static_assert below checks
// at compile time. A folder added to the enumeration needs a row in the same place and a larger
// size.
constexpr std::array<FolderEntry, 6> kFolders{{
    {ProgramFolder::Base, nullptr, "Failed to create base directory:"},
    {ProgramFolder::Data, "Data", "Failed to create data directory:"},
    {ProgramFolder::Configuration, "Configuration", "Failed to create configuration directory:"},
    {ProgramFolder::Graph, "Graph", "Failed to create graph directory:"},
    {ProgramFolder::Logs, "Logs", "Failed to create Logs directory:"},
    {ProgramFolder::Calibration, "Calibration", nullptr},
}};

// entryOf() looks a folder up by its value.
constexpr bool tableFollowsTheEnumeration()
{
    for (std::size_t i = 0; i < kFolders.size(); ++i) {
        if (static_cast<std::size_t>(kFolders[i].folder) != i)
            return false;
    }
    return true;
}
static_assert(tableFollowsTheEnumeration());

constexpr const char* kOrganisationFolder = "Dunvarik_Measurement_Technologies";

const FolderEntry& entryOf(ProgramFolder folder)
{
    // at() throws std::out_of_range for a value cast from outside the enumeration, rather than
    // reading past the table.
    return kFolders.at(static_cast<std::size_t>(folder));
}

} // namespace

QString documentsFolder()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(path);
    return path;
}

QString programFolder(const QString& documents, ProgramFolder folder)
{
    QString path = documents + QLatin1Char('/') + QLatin1String(kOrganisationFolder);
    // Base has a null name, so it yields the organisation folder itself, while Data yields
    // "<documents>/<organisation>/Data".
    if (const char* name = entryOf(folder).name)
        path += QLatin1Char('/') + QLatin1String(name);
    return path;
}

bool ensureProgramFolder(const QString& documents, ProgramFolder folder)
{
    const QString path = programFolder(documents, folder);
    // Checking exists() first keeps a folder that is already there from ever reaching the warning.
    if (QDir(path).exists() || QDir().mkpath(path))
        return true;
    if (const char* failure = entryOf(folder).failure)
        qWarning() << failure << path;
    return false;
}

void ensureStartupFolders(const QString& documents)
{
    // Each result is ignored, so every folder is tried, and its own warning is the only report.
    for (const ProgramFolder folder : {ProgramFolder::Base, ProgramFolder::Data,
                                       ProgramFolder::Configuration, ProgramFolder::Graph}) {
        ensureProgramFolder(documents, folder);
    }
}

} // namespace kolix::platform
