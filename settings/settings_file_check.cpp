/*
 * Decides from the file system, and for a small regular file from its bytes, whether a settings
 * file may be read, and whether one may be written at a path. checkSettingsFile stops at the first
 * test that fails, so a verdict names one reason, and logText turns that reason into the log's
 * wording.
 */
#include "settings/settings_file_check.h"

#include "settings/settings_table.h"

#include <QFile>
#include <QFileInfo>

namespace kolix::settings {

QString SettingsFileCheck::logText() const
{
    switch (verdict) {
    case Verdict::Readable:
        return QStringLiteral("is readable");
    case Verdict::Folder:
        return QStringLiteral("is a folder");
    case Verdict::NotRegular:
        return QStringLiteral("is not a regular file");
    case Verdict::TooLarge:
        return QStringLiteral("is %1 bytes, above the limit of %2 bytes")
            .arg(size)
            .arg(kMaxSettingsFileBytes);
    case Verdict::LongBinaryValue:
        return QStringLiteral("holds a binary value of %1 characters in \"%2\", above the limit "
                              "of %3")
            .arg(binary ? binary->chars : 0)
            .arg(binary ? binary->key : QString())
            .arg(kMaxBinaryValueChars);
    }
    // Reached only for a verdict value outside the enumeration.
    return {};
}

SettingsFileCheck checkSettingsFile(const QString& path)
{
    using Verdict = SettingsFileCheck::Verdict;
    SettingsFileCheck check;
    const QFileInfo info(path);
    check.exists = info.exists();
    // A missing file does not count as a failure: the verdict stays Readable with exists false.
    if (!check.exists)
        return check;
    if (info.isDir()) {
        check.verdict = Verdict::Folder;
        return check;
    }
    if (!info.isFile()) {
        check.verdict = Verdict::NotRegular;
        return check;
    }
    check.size = info.size();
    if (check.size > kMaxSettingsFileBytes) {
        check.verdict = Verdict::TooLarge;
        return check;
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // At most the limit is read, so a file that grew after the size check is still read only
        // that far. If opening fails, the verdict stays Readable.
        check.binary = findLongBinaryValue(file.read(kMaxSettingsFileBytes));
        if (check.binary)
            check.verdict = Verdict::LongBinaryValue;
    }
    return check;
}

bool canWriteSettingsFile(const QString& path, MissingFolders missing)
{
    const QFileInfo target(path);
    // The settings class writes a new file beside the old one and renames it over it, so the
    // folder must take a new file even where the file itself may be written.
    if (target.exists()) {
        const QFileInfo folder(target.absolutePath());
        return target.isFile() && target.isWritable() && folder.isWritable();
    }
    QString folder = target.absolutePath();
    // With Made, the loop climbs to the nearest existing ancestor: for /a/b/c.ini with only /a
    // present, /a is checked. The root is its own parent, which ends the climb. With Refused, the
    // missing /a/b itself is checked, and the check fails.
    while (missing == MissingFolders::Made && !QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    const QFileInfo there(folder);
    return there.isDir() && there.isWritable();
}

} // namespace kolix::settings
