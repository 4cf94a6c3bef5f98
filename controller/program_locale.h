#pragma once

#include <QLocale>

namespace kolix::controller {

// The locale that writes dates in the program's language (appLanguage: 0 English, 1 Turkish):
// the system's when it is in that language, else the language's own.
QLocale programLanguageLocale(int appLanguage);

} // namespace kolix::controller
