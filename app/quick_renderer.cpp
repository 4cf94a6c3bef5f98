#include "app/quick_renderer.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

namespace kolix::app {

// Every plot paints itself with QPainter and hands the scene a finished image, and the rest
// of the window is flat rectangles and text, so a GPU has little to add. Without one, which
// is common on lab PCs in virtual machines and on remote desktops, OpenGL runs on a software
// rasteriser that costs several times the CPU and some 100 MB more for the same frames.
// Choosing software everywhere also keeps the GL driver out of the process altogether.
void chooseQuickRenderer()
{
    for (const char* variable : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"}) {
        if (!qEnvironmentVariableIsEmpty(variable)) {
            return;
        }
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace kolix::app
