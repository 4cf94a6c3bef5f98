/*
 * Chooses a graph export's file name from the dialog's selected filter text, which must match the
 * filter strings exactly.
 */
#include "viewmodels/graph_export_name.h"

namespace kolix::viewmodels {

QString graphExportFileName(const QString& localPath, const QString& selectedNameFilter)
{
    QString extension = QStringLiteral(".png");
    if (selectedNameFilter == QLatin1String("JPEG (*.jpg)")) {
        extension = QStringLiteral(".jpg");
    } else if (selectedNameFilter == QLatin1String("Bitmap (*.bmp)")) {
        extension = QStringLiteral(".bmp");
    } else if (selectedNameFilter == QLatin1String("PDF (*.pdf)")) {
        extension = QStringLiteral(".pdf");
    }
    // E.g. "plot.JPG" with the JPEG filter is kept as it is, while "plot.png" with it becomes
    // "plot.png.jpg".
    if (localPath.endsWith(extension, Qt::CaseInsensitive)) {
        return localPath;
    }
    return localPath + extension;
}

} // namespace kolix::viewmodels
