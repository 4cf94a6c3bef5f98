/*
 * Judges a chosen file only by whether it exists as a file, its ".bin" suffix in any case, and
 * whether its size lies within the application-area bounds. It returns the translated refusal, or
 * an empty string when the file may be an image.
 */
#include "maintenance/firmware_image.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kolix::maintenance {

// The texts belong to the updates page's translation context, where they are shown.
QString firmwareImageRefusal(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        return QCoreApplication::translate("UpdatesVM", "Selected file does not exist.");
    }
    if (info.suffix().toLower() != QLatin1String("bin")) {
        return QCoreApplication::translate("UpdatesVM",
                                           "Selected file is not a .bin firmware image.");
    }
    // The KB figure rounds up, so 8191 bytes show as 8 KB yet are refused as too small. 49153
    // bytes show as 49 KB and are refused as too large.
    const qint64 size = info.size();
    const int sizeKB = sizeInKB(size);
    if (size < kMinFirmwareImageBytes) {
        return QCoreApplication::translate(
                   "UpdatesVM", "File is too small for an application image (%1 KB). It may be a "
                                "bootloader or partial file.")
            .arg(sizeKB);
    }
    if (size > kMaxFirmwareImageBytes) {
        return QCoreApplication::translate(
                   "UpdatesVM", "File is larger than the 48 KB application area (%1 KB). This is "
                                "not a valid KOLIX application image.")
            .arg(sizeKB);
    }
    return {};
}

} // namespace kolix::maintenance
