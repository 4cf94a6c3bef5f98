/*
 * Finds the external flash loader and turns a COM port name into the number the loader takes.
 * lookUpFlashLoaderIn() collects candidate folders in priority order and passes each candidate
 * file to consider(), which fills one FlashLoaderLookup. The first executable file ends the
 * search.
 */
#include "platform/flash_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kolix::platform {

namespace {

// Takes a candidate into the lookup: the first runnable file wins, and until one is found the
// first file that may not be run is kept.
bool consider(FlashLoaderLookup& lookup, const QString& candidate)
{
    const QFileInfo info(candidate);
    if (!info.isFile()) {
        return false;
    }
    if (!info.isExecutable()) {
        if (lookup.unrunnable.isEmpty()) {
            lookup.unrunnable = QDir::cleanPath(candidate);
        }
        return false;
    }
    lookup.path = QDir::cleanPath(candidate);
    // Once a runnable loader is found, an earlier unrunnable file is no longer worth reporting.
    lookup.unrunnable.clear();
    return true;
}

} // namespace

QString flashLoaderFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("FirmwareUpdate.exe");
#else
    return QStringLiteral("FirmwareUpdate");
#endif
}

FlashLoaderLookup lookUpFlashLoaderIn(const QString& programDir, const QString& searchPath)
{
    FlashLoaderLookup lookup;
#ifdef Q_OS_WIN
    Q_UNUSED(programDir);
    Q_UNUSED(searchPath);
    consider(lookup, QDir::currentPath() + QLatin1Char('/') + flashLoaderFileName());
#else
    QStringList folders;
    // An empty or relative program folder is dropped, like relative PATH entries, so no candidate
    // resolves against the working directory.
    if (QDir::isAbsolutePath(programDir)) {
        folders << programDir;
    }
    // SkipEmptyParts drops empty entries, which a shell would read as the current folder:
    // ":/usr/bin:bin" yields only /usr/bin.
    for (const QString& folder : searchPath.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder)) {
            folders << folder;
        }
    }
    for (const QString& folder : folders) {
        if (consider(lookup, QDir(folder).filePath(flashLoaderFileName()))) {
            break;
        }
    }
#endif
    return lookup;
}

FlashLoaderLookup lookUpFlashLoader()
{
    return lookUpFlashLoaderIn(QCoreApplication::applicationDirPath(),
                               qEnvironmentVariable("PATH"));
}

int comPortNumberOf(const QString& portName)
{
    if (!portName.startsWith(QLatin1String("COM"))) {
        return 0;
    }
    bool ok = false;
    // Base 10, and only a positive result counts: "COM3" gives 3, while "COM", "COM0" and "COMx"
    // give 0.
    const int number = portName.mid(3).toInt(&ok, 10);
    return ok && number > 0 ? number : 0;
}

} // namespace kolix::platform
