#pragma once

#include <QString>

namespace kolix::viewmodels {

// File dialogs hand over "file:" URLs, while a typed or pasted text may already be a plain
// path: take the URL's local path when the text parses (tolerantly) as a local-file URL, else
// keep the text as it is.
QString localPathOf(const QString& urlOrPath);

} // namespace kolix::viewmodels
