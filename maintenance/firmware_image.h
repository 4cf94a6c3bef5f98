#pragma once

#include <QString>

namespace kolix::maintenance {

// The application area of the device's flash: an image outside these bounds is a bootloader,
// a partial file or something else entirely.
inline constexpr qint64 kMinFirmwareImageBytes = 8192;
inline constexpr qint64 kMaxFirmwareImageBytes = 49152;

// A file's size as the updates page shows it: whole KB, rounded up.
inline constexpr int sizeInKB(qint64 bytes)
{
    return static_cast<int>((bytes + 1023) / 1024);
}

// Why the file at `path` is no firmware image, judged by its kind, name and size only (its
// content is never read), translated for the updates page; empty when it may be one. Checked
// when the file is chosen and again when the update starts, since the file may have been
// replaced in between.
QString firmwareImageRefusal(const QString& path);

} // namespace kolix::maintenance
