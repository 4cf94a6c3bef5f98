#include "documents.h"

#include <QDir>
#include <QStandardPaths>

namespace kolix::platform {

QString documentsFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(path);
    return path;
}

} // namespace kolix::platform
