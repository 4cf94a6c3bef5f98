#pragma once

// The program's main window loaded from its resources on the program's own view models, over a
// controller the test owns (its own, or a ControllerRig's).
// Header-only; a test that uses it links the QML resources, kolix_viewmodels and both QML
// modules, and imports the modules' plug-ins itself.
#include "controller/mainwindow.h"
#include "tests/support/main_window_pages.h"
#include "viewmodels/appvmprovider.h"

#include <QObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QString>
#include <QUrl>

namespace kolix::test {

// The control style and the Theme singleton the pages import, as the program sets them up; once
// per process, before the first window loads.
inline void useProgramStyleAndTheme()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/Theme.qml")), "ThemeModule", 1, 0, "Theme");
}

class MainWindowRig
{
public:
    enum class Retranslation
    {
        // The controller does not know the engine: a language change leaves the texts shown.
        Off,
        // The controller retranslates the engine on a language change, as in the program.
        ByController,
    };

    // Loads qrc:/mainWindow.qml; the test checks that it loaded (one root object).
    explicit MainWindowRig(MainWindow& controller, Retranslation retranslation = Retranslation::Off)
        : m_provider(controller)
    {
        // The statically linked modules live under this prefix, which Qt 6.4 does not search.
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine.rootContext()->setContextProperty(QStringLiteral("appVMProvider"), &m_provider);
        if (retranslation == Retranslation::ByController)
            controller.setQmlEngine(m_engine);
        m_engine.load(QUrl(QStringLiteral("qrc:/mainWindow.qml")));
    }

    QQmlApplicationEngine& engine() { return m_engine; }

    // The loaded main window, or null when it did not load.
    QObject* window() const
    {
        const auto roots = m_engine.rootObjects();
        return roots.size() == 1 ? roots.constFirst() : nullptr;
    }

private:
    // Declared in this order so that the engine, and the pages with it, go before the view
    // models they bind to.
    AppVMProvider m_provider;
    QQmlApplicationEngine m_engine;
};

} // namespace kolix::test
