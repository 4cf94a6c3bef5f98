#pragma once

#include <QString>
#include <QVariantMap>

namespace kolix::viewmodels {

// Checks a firmware image file by its name and size only (its content is never read) and
// returns the map the updates page shows: "ok", "fileName", "sizeKB" and, on refusal,
// "reason". A running recording refuses any file, since the update restarts the device.
QVariantMap checkFirmwareFile(const QString& urlOrPath, bool recordingInProgress);

} // namespace kolix::viewmodels
