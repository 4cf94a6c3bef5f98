/*
 * Builds the map the updates page shows for a chosen firmware file. The name and size fields are
 * filled first. A running recording, or a refusal from the firmware image rules, then sets
 * "reason" and leaves "ok" false.
 */
#include "viewmodels/firmware_file_check.h"

#include "maintenance/firmware_image.h"
#include "viewmodels/local_path.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kolix::viewmodels {

// The page shows these texts under the updates view model's translation context.
QVariantMap checkFirmwareFile(const QString& urlOrPath, bool recordingInProgress)
{
    const QString path = localPathOf(urlOrPath);
    const QFileInfo info(path);
    // A missing path or a folder counts as size 0, so "sizeKB" is computed from 0 for it.
    const bool isFile = info.exists() && info.isFile();
    const qint64 size = isFile ? info.size() : 0;
    const int sizeKB = kolix::maintenance::sizeInKB(size);

    QVariantMap result;
    result.insert(QStringLiteral("ok"), false);
    result.insert(QStringLiteral("fileName"), info.fileName());
    result.insert(QStringLiteral("sizeKB"), sizeKB);

    // Each refusal returns the map with "ok" still false as inserted above; only the last step
    // overwrites it with true.
    auto refuse = [&](const QString& reason) {
        result.insert(QStringLiteral("reason"), reason);
        return result;
    };

    if (recordingInProgress) {
        return refuse(QCoreApplication::translate(
            "UpdatesVM",
            "Recording is in progress. Stop the recording before updating the firmware."));
    }
    const QString refusal = kolix::maintenance::firmwareImageRefusal(path);
    if (!refusal.isEmpty()) {
        return refuse(refusal);
    }
    result.insert(QStringLiteral("ok"), true);
    return result;
}

} // namespace kolix::viewmodels
