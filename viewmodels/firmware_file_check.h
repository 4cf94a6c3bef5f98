#pragma once

#include <QString>
#include <QVariantMap>

namespace kolix::viewmodels {

// The application area of the device's flash: an image outside these bounds is a bootloader,
// a partial file or something else entirely.
inline constexpr qint64 kMinFirmwareImageBytes = 8192;
inline constexpr qint64 kMaxFirmwareImageBytes = 49152;

// Checks a firmware image file by its name and size only (its content is never read) and
// returns the map the updates page shows: "ok", "fileName", "sizeKB" and, on refusal,
// "reason". A running recording refuses any file, since the update restarts the device.
QVariantMap checkFirmwareFile(const QString& urlOrPath, bool recordingInProgress);

} // namespace kolix::viewmodels
