/*
 * Applies the user's stored font family and size percent to a copy of the given font, and reports
 * whether either one was applied.
 */
#include "application_font.h"

#include <QDebug>
#include <cmath>

namespace kolix::app {

FontChoice applyFontSettings(QFont font, const QString& family, int sizePercent,
                             const QStringList& installedFamilies)
{
    bool familySet = false;
    if (!family.isEmpty()) {
        if (installedFamilies.contains(family, Qt::CaseSensitive)) {
            font.setFamily(family);
            familySet = true;
        } else {
            qWarning() << "GUI: kayitli yazi tipi bulunamadi, sistem varsayilani kullanilacak:"
                       << family;
        }
    }
    if (sizePercent != 100) {
        if (font.pixelSize() > 0) {
            // Pixel sizes are rounded to whole pixels: 13 px at 125 % gives 16.25, so 16.
            font.setPixelSize(
                static_cast<int>(std::lround(font.pixelSize() * sizePercent / 100.0)));
        } else {
            font.setPointSizeF(sizePercent * font.pointSizeF() / 100.0);
        }
    }
    // A missing family at 100 % gives false, so the caller keeps its font.
    return {font, familySet || sizePercent != 100};
}

} // namespace kolix::app
