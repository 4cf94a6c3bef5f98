#include "platform/flash_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kolix::platform {

namespace {

bool isRunnableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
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

QString findFlashLoaderIn(const QString& programDir, const QString& searchPath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(programDir);
    Q_UNUSED(searchPath);
    const QString beside = QDir::currentPath() + QLatin1Char('/') + flashLoaderFileName();
    return isRunnableFile(beside) ? beside : QString();
#else
    QStringList folders;
    if (QDir::isAbsolutePath(programDir)) {
        folders << programDir;
    }
    for (const QString& folder : searchPath.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder)) {
            folders << folder;
        }
    }
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(flashLoaderFileName());
        if (isRunnableFile(candidate)) {
            return QDir::cleanPath(candidate);
        }
    }
    return {};
#endif
}

QString findFlashLoader()
{
    return findFlashLoaderIn(QCoreApplication::applicationDirPath(), qEnvironmentVariable("PATH"));
}

int comPortNumberOf(const QString& portName)
{
    if (!portName.startsWith(QLatin1String("COM"))) {
        return 0;
    }
    bool ok = false;
    const int number = portName.mid(3).toInt(&ok, 10);
    return ok && number > 0 ? number : 0;
}

} // namespace kolix::platform
