#pragma once

#include <QString>

namespace kolix::viewmodels {

// The file name a graph export is written to: the extension follows the file dialog's
// selected filter (".png" for any filter but the JPEG, Bitmap and PDF ones) and is appended
// unless the name already ends with it in any letter case.
QString graphExportFileName(const QString& localPath, const QString& selectedNameFilter);

} // namespace kolix::viewmodels
