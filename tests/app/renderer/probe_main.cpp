// Starts a window through the program's start-up code and prints which graphics API Qt Quick
// drew its first frame with (a QSGRendererInterface::GraphicsApi number), then ends.
#include "app/program_shell.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kolix::app::ProgramShell shell(app, QStringLiteral("qrc:/probe/window.qml"));
    const QList<QObject*> roots = shell.engine().rootObjects();
    auto* window = roots.size() == 1 ? qobject_cast<QQuickWindow*>(roots.constFirst()) : nullptr;
    if (!window) {
        return 2;
    }
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [window] {
            std::printf("%d\n", int(window->rendererInterface()->graphicsApi()));
            std::fflush(stdout);
            QCoreApplication::quit();
        },
        Qt::SingleShotConnection);
    return QApplication::exec();
}
