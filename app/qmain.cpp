#include "qmain.h"

#include "app/application_font.h"
#include "app/messagehandlerzeb.h"
#include "app/runguard.h"
#include "controller/mainwindow.h"
#include "platform/keep_awake.h"
#include "settings/settingsmanager.h"
#include "viewmodels/appvmprovider.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

// Both QML modules are linked in statically; their plug-ins are imported before qMain runs,
// the view models' module first.
Q_IMPORT_QML_PLUGIN(Module_viewModelsUtilityPlugin)
Q_IMPORT_QML_PLUGIN(Module_customPlotPlugin)

namespace {

const QString kSingleInstanceKey = QStringLiteral("YPDXHISV 6958");
const QString kOrganizationName = QStringLiteral("Dunvarik_Measurement_Technologies");
const QString kApplicationName = QStringLiteral("KOLIX-9RX");
const QString kQuickStyle = QStringLiteral("Basic");
const QString kThemeUrl = QStringLiteral("qrc:/Theme.qml");
const QString kMainQmlUrl = QStringLiteral("qrc:/mainWindow.qml");
const QString kStaticModulesImportPath = QStringLiteral("qrc:/qt/qml");

void applyUserFont(const SettingsManager& settings)
{
    const kolix::app::FontChoice choice =
        kolix::app::applyFontSettings(QApplication::font(), settings.ui_fontFamily(),
                                      settings.ui_fontSizeMultiplier(), QFontDatabase::families());
    if (choice.changed) {
        QApplication::setFont(choice.font);
    }
}

} // namespace

int qMain(int argc, char** argv)
{
    RunGuard guard(kSingleInstanceKey);
    if (!guard.tryToRun()) {
        return 0;
    }
    MessageHandlerZEB messageHandler;

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(kOrganizationName);
    QCoreApplication::setApplicationName(kApplicationName);
    QQuickStyle::setStyle(kQuickStyle);
    // Neither the system nor the display may sleep during a measurement.
    kolix::platform::KeepAwake keepAwake(kApplicationName,
                                         QStringLiteral("Acquiring data from the device"));

    MainWindow controller(&app);
    // A restart starts the file this process runs from, whatever it is called on disk.
    controller.setApplicationExecutableName(
        QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    applyUserFont(*controller.getSettingsManager());
    QObject::connect(&controller, &MainWindow::shutDownRunGuard, &guard,
                     [&guard] { guard.onRequestForShutDown(); });

    AppVMProvider provider(controller);
    QQmlApplicationEngine engine;
    qmlRegisterSingletonType(QUrl(kThemeUrl), "ThemeModule", 1, 0, "Theme");
    engine.addImportPath(QDir(QCoreApplication::applicationDirPath()).filePath("qml"));
    // The statically linked modules live under this prefix, which Qt 6.4 does not search.
    engine.addImportPath(kStaticModulesImportPath);
    engine.rootContext()->setContextProperty(QStringLiteral("appVMProvider"), &provider);
    controller.setQmlEngine(engine);
    controller.onRequestToChangeLanguage();

    const QUrl url(kMainQmlUrl);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &app,
        [url](QObject* object, const QUrl& objectUrl) {
            if (!object && objectUrl == url) {
                QCoreApplication::exit(-1);
            }
        },
        Qt::QueuedConnection);
    engine.load(url);
    return QApplication::exec();
}
