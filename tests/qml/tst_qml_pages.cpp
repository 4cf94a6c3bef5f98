// The pages, components and Theme as the program loads them: Theme registered from
// qrc:/Theme.qml, pages from the resources, the view models handed out by "appVMProvider".
// The view models here are stand-ins that journal the calls the pages make; the settings
// object is the program's own, so a misspelt property name shows up as a warning.
#include "settings/settingsmanager.h"

#include <QApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>
#include <atomic>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Module_customPlotPlugin)

namespace {

std::atomic<int> warningCount{0};
QtMessageHandler testLogHandler = nullptr;

// Test logging takes the message handler over while a test file runs, and each test's init()
// makes any warning fail the test; this counter catches the warnings outside that window
// (loading a test file, creating its engine) and fails the run for them.
void countWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        ++warningCount;
        std::fprintf(stderr, "QML WARNING: %s\n", qPrintable(message));
    }
    if (testLogHandler)
        testLogHandler(type, context, message);
}

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->addImportPath(QStringLiteral(STAND_IN_DIR));

        // A fresh settings object per test file, so no file sees another's changes.
        auto* settings = new SettingsManager(
            QDir(settingsDir.path()).filePath(QStringLiteral("KOLIX-9RX.ini")), engine);
        engine->rootContext()->setContextProperty(QStringLiteral("testSettings"), settings);

        QQmlComponent providerComponent(
            engine, QUrl::fromLocalFile(QStringLiteral(STAND_IN_DIR "/AppVMProviderStandIn.qml")));
        QObject* provider = providerComponent.create();
        if (!provider)
            qFatal("stand-in provider: %s", qPrintable(providerComponent.errorString()));
        provider->setParent(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("appVMProvider"), provider);

        if (!testLogHandler)
            testLogHandler = qInstallMessageHandler(countWarnings);
    }

private:
    QTemporaryDir settingsDir;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/Theme.qml")), "ThemeModule", 1, 0, "Theme");
    Setup setup;
    const int result =
        quick_test_main_with_setup(argc, argv, "qml_pages", QUICK_TEST_SOURCE_DIR, &setup);
    if (result == 0 && warningCount > 0) {
        std::fprintf(stderr, "%d warning(s) during the QML tests\n", warningCount.load());
        return 1;
    }
    return result;
}

#include "tst_qml_pages.moc"
