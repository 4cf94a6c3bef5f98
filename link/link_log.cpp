#include "link/link_log.h"

#include "platform/documents.h"

#include <QDateTime>
#include <QFile>

namespace kolix::link {

QString linkLogPath(const char* fileName)
{
    return kolix::platform::documentsFolder() + QLatin1String(fileName);
}

void appendLogLine(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
        QStringLiteral(" - ") + text + QLatin1Char('\n');
    file.write(line.toUtf8());
}

} // namespace kolix::link
