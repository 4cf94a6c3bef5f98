#pragma once

#include "platform/documents.h"

#include <QString>

namespace kolix::viewmodels {

// File dialogs hand over "file:" URLs, while a typed or pasted text may already be a plain
// path: take the URL's local path when the text parses (tolerantly) as a local-file URL, else
// keep the text as it is.
QString localPathOf(const QString& urlOrPath);

// A program folder below `documents` as a "file:" URL text, where a file dialog starts.
QString programFolderUrl(const QString& documents, kolix::platform::ProgramFolder folder);

} // namespace kolix::viewmodels
