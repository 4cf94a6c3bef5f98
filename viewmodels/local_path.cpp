/*
 * Turns dialog URLs into local paths and program folders into URLs, the two directions needed
 * between QML and the file system.
 */
#include "viewmodels/local_path.h"

#include <QUrl>

namespace kolix::viewmodels {

QString localPathOf(const QString& urlOrPath)
{
    const QUrl url(urlOrPath, QUrl::TolerantMode);
    if (url.isValid() && url.isLocalFile()) {
        return url.toLocalFile();
    }
    return urlOrPath;
}

QString programFolderUrl(const QString& documents, kolix::platform::ProgramFolder folder)
{
    return QUrl::fromLocalFile(kolix::platform::programFolder(documents, folder)).toString();
}

} // namespace kolix::viewmodels
