#include "viewmodels/firmware_file_check.h"

#include "viewmodels/local_path.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kolix::viewmodels {

// The page shows these texts under the updates view model's translation context.
QVariantMap checkFirmwareFile(const QString& urlOrPath, bool recordingInProgress)
{
    const QString path = localPathOf(urlOrPath);
    const QFileInfo info(path);
    const bool isFile = info.exists() && info.isFile();
    const qint64 size = isFile ? info.size() : 0;
    const int sizeKB = static_cast<int>((size + 1023) / 1024);

    QVariantMap result;
    result.insert(QStringLiteral("ok"), false);
    result.insert(QStringLiteral("fileName"), info.fileName());
    result.insert(QStringLiteral("sizeKB"), sizeKB);

    auto refuse = [&](const QString& reason) {
        result.insert(QStringLiteral("reason"), reason);
        return result;
    };

    if (recordingInProgress) {
        return refuse(QCoreApplication::translate(
            "UpdatesVM",
            "Recording is in progress. Stop the recording before updating the firmware."));
    }
    if (!isFile) {
        return refuse(QCoreApplication::translate("UpdatesVM", "Selected file does not exist."));
    }
    if (info.suffix().toLower() != QLatin1String("bin")) {
        return refuse(QCoreApplication::translate("UpdatesVM",
                                                  "Selected file is not a .bin firmware image."));
    }
    if (size < kMinFirmwareImageBytes) {
        return refuse(QCoreApplication::translate(
                          "UpdatesVM",
                          "File is too small for an application image (%1 KB). It may be a "
                          "bootloader or partial file.")
                          .arg(sizeKB));
    }
    if (size > kMaxFirmwareImageBytes) {
        return refuse(QCoreApplication::translate(
                          "UpdatesVM",
                          "File is larger than the 48 KB application area (%1 KB). This is not a "
                          "valid KOLIX application image.")
                          .arg(sizeKB));
    }
    result.insert(QStringLiteral("ok"), true);
    return result;
}

} // namespace kolix::viewmodels
