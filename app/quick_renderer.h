#pragma once

namespace kolix::app {

// Chooses how Qt Quick draws the program's windows; call before the first window exists.
// The software renderer, unless the user asked Qt for a renderer through Qt's own
// environment variables (QT_QUICK_BACKEND, QMLSCENE_DEVICE or QSG_RHI_BACKEND).
void chooseQuickRenderer();

} // namespace kolix::app
