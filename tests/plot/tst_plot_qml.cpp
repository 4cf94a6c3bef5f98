// The plot item as QML sees it: created from its module, drawn by the scene graph.
#include <QApplication>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>
#include <atomic>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Module_customPlotPlugin)

namespace {

std::atomic<int> warningCount{0};
QtMessageHandler testLogHandler = nullptr;

// Any warning (a failed binding, an unknown property) fails the run.
void countWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        ++warningCount;
    if (testLogHandler)
        testLogHandler(type, context, message);
}

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // Static modules live under qrc:/qt/qml, which 6.4 does not search by itself.
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Installed here, after the test log took the handler over, so messages still
        // reach the log.
        if (!testLogHandler)
            testLogHandler = qInstallMessageHandler(countWarnings);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Setup setup;
    const int result =
        quick_test_main_with_setup(argc, argv, "plot_qml", QUICK_TEST_SOURCE_DIR, &setup);
    if (result == 0 && warningCount > 0) {
        std::fprintf(stderr, "%d warning(s) during the QML tests\n", warningCount.load());
        return 1;
    }
    return result;
}

#include "tst_plot_qml.moc"
