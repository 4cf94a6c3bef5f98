#include "app/program_shell.h"

#include "app/application_font.h"
#include "app/quick_renderer.h"
#include "settings/settingsmanager.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

// Both QML modules are linked in statically; their plug-ins are imported before any shell is
// built, the view models' module first.
Q_IMPORT_QML_PLUGIN(Module_viewModelsUtilityPlugin)
Q_IMPORT_QML_PLUGIN(Module_customPlotPlugin)

namespace kolix::app {

namespace {

const QString kQuickStyle = QStringLiteral("Basic");
const QString kThemeUrl = QStringLiteral("qrc:/Theme.qml");
const QString kStaticModulesImportPath = QStringLiteral("qrc:/qt/qml");

void applyUserFont(const SettingsManager& settings)
{
    const FontChoice choice =
        applyFontSettings(QApplication::font(), settings.ui_fontFamily(),
                          settings.ui_fontSizeMultiplier(), QFontDatabase::families());
    if (choice.changed) {
        QApplication::setFont(choice.font);
    }
}

} // namespace

ProgramShell::ProgramShell(QApplication& app, const QString& mainQmlUrl)
    : m_controller(&app), m_provider(m_controller)
{
    chooseQuickRenderer();
    // A restart starts the file this process runs from, whatever it is called on disk.
    m_controller.setApplicationExecutableName(
        QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    applyUserFont(*m_controller.getSettingsManager());
    QQuickStyle::setStyle(kQuickStyle);

    const int themeType = qmlRegisterSingletonType(QUrl(kThemeUrl), "ThemeModule", 1, 0, "Theme");
    m_engine.addImportPath(QDir(QCoreApplication::applicationDirPath()).filePath("qml"));
    // The statically linked modules live under this prefix, which Qt 6.4 does not search.
    m_engine.addImportPath(kStaticModulesImportPath);
    m_engine.rootContext()->setContextProperty(QStringLiteral("appVMProvider"), &m_provider);
    m_controller.setQmlEngine(m_engine);
    m_controller.onRequestToChangeLanguage();

    const QUrl url(mainQmlUrl);
    QObject::connect(
        &m_engine, &QQmlApplicationEngine::objectCreated, &app,
        [url](QObject* object, const QUrl& objectUrl) {
            if (!object && objectUrl == url) {
                QCoreApplication::exit(-1);
            }
        },
        Qt::QueuedConnection);
    m_engine.load(url);

    // Qt's widget dialogs follow the window's theme and open over it.
    auto* window = m_engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(m_engine.rootObjects().constFirst());
    auto* theme = m_engine.singletonInstance<QObject*>(themeType);
    if (window && theme) {
        m_widgetDialogLook = std::make_unique<WidgetDialogLook>(*theme, *window);
    }
}

} // namespace kolix::app
