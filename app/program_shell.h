#pragma once

// The program's user interface composed from its parts: the controller, the view models and
// the QML engine with the main window loaded. The program builds one inside its QApplication;
// the real-window tests and the live view's benchmark build the same one, so that what they
// look at and measure is what users run.
#include "app/widget_dialog_look.h"
#include "controller/mainwindow.h"
#include "viewmodels/appvmprovider.h"

#include <QQmlApplicationEngine>
#include <QString>

#include <memory>

class QApplication;

namespace kolix::app {

class ProgramShell
{
public:
    // Reads the settings, applies the user's font to the application, chooses Qt Quick's
    // renderer and loads `mainQmlUrl`; a main window that fails to load ends the event loop
    // with -1.
    explicit ProgramShell(QApplication& app,
                          const QString& mainQmlUrl = QStringLiteral("qrc:/mainWindow.qml"));

    MainWindow& controller() { return m_controller; }
    QQmlApplicationEngine& engine() { return m_engine; }

private:
    MainWindow m_controller;
    AppVMProvider m_provider;
    QQmlApplicationEngine m_engine;
    // Once the main window stands; gone before the engine.
    std::unique_ptr<WidgetDialogLook> m_widgetDialogLook;
};

} // namespace kolix::app
