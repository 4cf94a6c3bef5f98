// The main window and every page on the program's own view models (no device attached):
// each page binds only names the view models and the settings object really have.
#include "controller/devicestreamdata.h"
#include "controller/mainwindow.h"
#include "platform/timescale.h"
#include "tests/controller/fixture/link_sync.h"
#include "viewmodels/appvmprovider.h"

#include <QApplication>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Module_viewModelsUtilityPlugin)
Q_IMPORT_QML_PLUGIN(Module_customPlotPlugin)

class TestPagesWithViewModels : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> controller;
    std::unique_ptr<AppVMProvider> provider;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QObject* window = nullptr;

    QObject* shownPage() const
    {
        QVariant name;
        QMetaObject::invokeMethod(window, "shownPageName", Q_RETURN_ARG(QVariant, name));
        QVariant page;
        QMetaObject::invokeMethod(window, "findPage", Q_RETURN_ARG(QVariant, page),
                                  Q_ARG(QVariant, name));
        return page.value<QObject*>();
    }

private slots:
    void initTestCase()
    {
        kolix::platform::setTimeScale(0.05);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/Theme.qml")), "ThemeModule", 1, 0,
                                 "Theme");
    }

    void init()
    {
        // Any warning (an unknown property, a failed binding, a missing image) is a fault.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        controller = std::make_unique<MainWindow>(qApp);
        kolix::test::syncWithLinkThread(*controller);
        provider = std::make_unique<AppVMProvider>(*controller);
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("appVMProvider"), provider.get());
        engine->load(QUrl(QStringLiteral("qrc:/mainWindow.qml")));
        QCOMPARE(engine->rootObjects().size(), 1);
        window = engine->rootObjects().constFirst();
    }

    void cleanup()
    {
        engine.reset();
        provider.reset();
        controller.reset();
        window = nullptr;
    }

    void startPage()
    {
        QObject* page = shownPage();
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("analogInputs.qml"));
        QCOMPARE(window->property("appGUIVersion").toString(), controller->getGUIVersion());
        QCOMPARE(window->property("isDeviceConnected").toBool(), false);
    }

    void everyPage_data()
    {
        QTest::addColumn<QString>("page");
        for (const char* page :
             {"measurements.qml", "recordZEB.qml", "postProcessing.qml", "appSettings.qml",
              "calibration.qml", "updates.qml", "about.qml", "transfer2.qml", "analogOutputs.qml",
              "digitalIO.qml", "encoder.qml"})
            QTest::newRow(page) << page;
    }

    void everyPage()
    {
        QFETCH(QString, page);
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage", Q_ARG(QVariant, page)));
        QObject* shown = shownPage();
        QVERIFY(shown);
        QCOMPARE(shown->objectName(), page);
        // Back to the start page and once more: the cached page comes back, nothing new loads.
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("analogInputs.qml"))));
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage", Q_ARG(QVariant, page)));
        QCOMPARE(shownPage(), shown);
        QCOMPARE(window->property("stackViewRows").toList().size(), 2);
    }

    // A stream sample as the measurement view model re-emits it reaches all five plots.
    void streamSampleReachesThePlots()
    {
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("measurements.qml"))));
        QObject* page = shownPage();
        auto* viewModel = page->property("viewModel").value<QObject*>();
        QVERIFY(viewModel);
        QVERIFY(
            QMetaObject::invokeMethod(viewModel, "newUpdateTimeAvailable", Q_ARG(double, 1000.0)));
        DeviceStreamData sample;
        sample.timeOfMeasurement = 999.5;
        sample.analogData = {1.5f, -2.0f, 3.25f, 0.0f};
        QVERIFY(QMetaObject::invokeMethod(viewModel, "newPlotSignalData",
                                          Q_ARG(DeviceStreamData, sample)));
        for (const char* plotName : {"plotCh1", "plotCh2", "plotCh3", "plotCh4", "plotAll"}) {
            auto* plot = page->findChild<QObject*>(QString::fromLatin1(plotName));
            QVERIFY2(plot, plotName);
            bool hasData = false;
            QVERIFY(QMetaObject::invokeMethod(plot, "checkIfDataExistsInGraph",
                                              Q_RETURN_ARG(bool, hasData)));
            QVERIFY2(hasData, plotName);
        }
    }

    // The graph export name the view model settles reaches the plot of the shown tab.
    void graphExportReachesTheShownPlot_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("file");
        QTest::newRow("png") << "PNG (*.png)"
                             << "graph.png";
        QTest::newRow("jpeg") << "JPEG (*.jpg)"
                              << "graph.jpg";
        QTest::newRow("pdf") << "PDF (*.pdf)"
                             << "graph.pdf";
    }

    void graphExportReachesTheShownPlot()
    {
        QFETCH(QString, filter);
        QFETCH(QString, file);
        QTemporaryDir dir;
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("measurements.qml"))));
        auto* viewModel = shownPage()->property("viewModel").value<QObject*>();
        QVERIFY(viewModel);
        const QString url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("graph"))).toString();
        QVERIFY(QMetaObject::invokeMethod(viewModel, "processFileName", Q_ARG(QString, url),
                                          Q_ARG(QString, filter)));
        QTRY_VERIFY(QFileInfo(dir.filePath(file)).size() > 0);
    }

    // The settings the pages write land in the controller's settings object.
    void settingsReachTheController()
    {
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("appSettings.qml"))));
        QObject* page = shownPage();
        auto* themeList = page->findChild<QObject*>(QStringLiteral("themeList"));
        QVERIFY(themeList);
        QVERIFY(QMetaObject::invokeMethod(themeList, "activated", Q_ARG(int, 1)));
        QCOMPARE(controller->getSettingsManager()->ui_themeIndex(), 1);
        QCOMPARE(window->property("color").value<QColor>(), QColor(QStringLiteral("#F0F1F3")));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestPagesWithViewModels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pages_with_viewmodels.moc"
