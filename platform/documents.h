#pragma once

#include <QString>

namespace kolix::platform {

// The user's Documents folder (QStandardPaths::DocumentsLocation), created when missing.
// Every path below it is joined with "/".
QString documentsFolder();

} // namespace kolix::platform
