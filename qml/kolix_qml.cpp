// The pages, components and Theme are compiled into this library as a resource collection at
// "qrc:/"; linking it is all a program needs to load "qrc:/mainWindow.qml".
#include <QtGlobal>

namespace kolix::qml {

// The dialogs use Qt's standard buttons, whose texts Qt looks up in this context. Naming them
// here puts them into the program's own translation, so the buttons follow its language.
[[maybe_unused]] constexpr const char* kStandardButtonTexts[] = {
    QT_TRANSLATE_NOOP("QPlatformTheme", "OK"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Cancel"),
};

void anchor() {}

} // namespace kolix::qml
