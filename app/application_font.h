#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace kolix::app {

// The user's font choice applied to the application's default font: a family (empty keeps
// the system's) and a size in percent (100 keeps the size).
struct FontChoice
{
    QFont font;
    // Whether the program font must be replaced at all; when false it stays untouched.
    bool changed = false;
};

// A family not among `installedFamilies` (compared exactly) is reported with a warning and
// ignored. Pixel-sized fonts keep whole pixels; point-sized fonts scale their point size.
FontChoice applyFontSettings(QFont font, const QString& family, int sizePercent,
                             const QStringList& installedFamilies);

} // namespace kolix::app
