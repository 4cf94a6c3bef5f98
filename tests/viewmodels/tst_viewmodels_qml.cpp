// The view models as QML sees them: the module Module_viewModelsUtility imported from the
// static plug-in, the factory as the context property "appVMProvider", JavaScript ownership,
// and types that QML may name but not create.
#include "controller/mainwindow.h"
#include "platform/timescale.h"
#include "settings/settingsmanager.h"
#include "tests/controller/fixture/link_sync.h"
#include "viewmodels/appvmprovider.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

// Checks that the view models reach QML through the statically imported module and the
// "appVMProvider" context property. init builds a fresh controller, provider and engine for each
// test, and cleanup destroys them in the reverse order. create compiles inline QML against that
// engine and returns null when the component is not ready, handing back the error text if asked.
// The tests cover four things: naming each type while its direct creation is refused, separate
// instances per factory call that follow the same controller signals, settings reached through a
// view model, and collection of a view model nothing holds.
Q_IMPORT_QML_PLUGIN(Module_viewModelsUtilityPlugin)

class ViewModelsQmlTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_controller;
    std::unique_ptr<AppVMProvider> m_provider;
    std::unique_ptr<QQmlEngine> m_engine;

    // Reads errorString before the readiness check, so a caller asking for errors gets them even
    // when null is returned; the test owns the root object that is created.
    std::unique_ptr<QObject> create(const QByteArray& qml, QString* errors = nullptr)
    {
        QQmlComponent component(m_engine.get());
        // The base URL names the inline source in error messages and anchors any relative
        // references in it.
        component.setData(qml, QUrl("qrc:/test.qml"));
        if (errors) {
            *errors = component.errorString();
        }
        if (!component.isReady()) {
            return nullptr;
        }
        return std::unique_ptr<QObject>(component.create());
    }

private slots:
    // Shrinks the program's waits to a twentieth for every test in this class.
    void initTestCase() { kolix::platform::setTimeScale(0.05); }

    void init()
    {
        // Any warning (an unresolved type, a failed binding) is a fault here.
        QTest::failOnWarning(QRegularExpression(".*"));
        m_controller = std::make_unique<MainWindow>(nullptr);
        kolix::test::syncWithLinkThread(*m_controller);
        m_provider = std::make_unique<AppVMProvider>(*m_controller);
        m_engine = std::make_unique<QQmlEngine>();
        // The module's files are looked up under this resource prefix; without it the import in
        // every snippet fails to resolve.
        m_engine->addImportPath("qrc:/qt/qml");
        m_engine->rootContext()->setContextProperty("appVMProvider", m_provider.get());
    }

    void cleanup()
    {
        // Reverse of creation order: the engine goes first, while the provider and controller its
        // objects may still refer to are alive.
        m_engine.reset();
        m_provider.reset();
        m_controller.reset();
    }

    void typesCanBeNamedButNotCreated_data()
    {
        QTest::addColumn<QString>("type");
        // One row per view model type; each must have a matching "new<Type>" factory on the
        // provider.
        for (const char* type :
             {"AnalogInputsVM", "AppSettingsVM", "BroadcastingVM", "CalibrationVM", "MainWindowVM",
              "MeasurementsVM", "PostProcessingVM", "RecordingVM", "UpdatesVM"}) {
            QTest::newRow(type) << type;
        }
    }

    void typesCanBeNamedButNotCreated()
    {
        QFETCH(QString, type);
        const QString factory = "new" + type;
        // A property typed with the view model's name proves QML can name the type, and the
        // factory's result is checked for its exact class and for JavaScript ownership.
        auto page = create(QString("import QtQml\nimport Module_viewModelsUtility 1.0\n"
                                   "QtObject { property %1 viewModel: appVMProvider.%2() }")
                               .arg(type, factory)
                               .toUtf8());
        QVERIFY(page);
        auto* vm = page->property("viewModel").value<QObject*>();
        QVERIFY(vm);
        QCOMPARE(vm->metaObject()->className(), type.toLatin1());
        QCOMPARE(QJSEngine::objectOwnership(vm), QJSEngine::JavaScriptOwnership);

        QString errors;
        // Instantiating the type directly must fail, and the failure must carry the message that
        // points to AppVMProvider.
        auto direct = create(QString("import QtQml\nimport Module_viewModelsUtility 1.0\n%1 {}\n")
                                 .arg(type)
                                 .toUtf8(),
                             &errors);
        QVERIFY(!direct);
        QVERIFY2(errors.contains(
                     QString("Do not create %1 in QML, use AppVMProvider instead.").arg(type)),
                 qPrintable(errors));
    }

    void eachCallMakesItsOwnConnectedViewModel()
    {
        auto page = create("import QtQml\nimport Module_viewModelsUtility\nQtObject {\n"
                           "  property AnalogInputsVM a: appVMProvider.newAnalogInputsVM()\n"
                           "  property AnalogInputsVM b: appVMProvider.newAnalogInputsVM()\n"
                           "  property string shownA: a.ch2Value\n"
                           "  property string shownB: b.ch2Value\n}\n");
        QVERIFY(page);
        QVERIFY(page->property("a").value<QObject*>() != page->property("b").value<QObject*>());
        // The four arguments are positional, so "2.5" is the second channel; both instances show
        // it because each follows the same controller signal.
        emit m_controller->newAnalogInputValuesAvailable("1", "2.5", "3", "4");
        QCOMPARE(page->property("shownA").toString(), QString("2.5"));
        QCOMPARE(page->property("shownB").toString(), QString("2.5"));
    }

    void pagesBindSettingsThroughTheViewModel()
    {
        // Set before the page exists, so the binding's first evaluation must already read 3.
        m_controller->getSettingsManager()->set_freq_sel(3);
        auto page = create("import QtQml\nimport Module_viewModelsUtility\nQtObject {\n"
                           "  property RecordingVM viewModel: appVMProvider.newRecordingVM()\n"
                           "  property int rate: viewModel.settingsManager().freq_sel\n"
                           "  function pick(i) { viewModel.settingsManager().freq_sel = i }\n}\n");
        QVERIFY(page);
        QCOMPARE(page->property("rate").toInt(), 3);
        // The QML function's parameter is untyped, so the argument is passed as a QVariant.
        QVERIFY(QMetaObject::invokeMethod(page.get(), "pick", Q_ARG(QVariant, 1)));
        QCOMPARE(m_controller->getSettingsManager()->freq_sel(), 1);
        // The settings object stays the controller's when QML lets go of it.
        QPointer<SettingsManager> settings = m_controller->getSettingsManager();
        // Dropping the page, collecting garbage and flushing deferred deletes gives QML every
        // chance to delete the settings object if it had taken ownership of it.
        page.reset();
        m_engine->collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(settings);
    }

    void theEngineDeletesAViewModelNobodyHolds()
    {
        auto page =
            create("import QtQml\nimport Module_viewModelsUtility\nQtObject {\n"
                   "  property MeasurementsVM viewModel: appVMProvider.newMeasurementsVM()\n"
                   "  function drop() { viewModel = null }\n}\n");
        QVERIFY(page);
        QPointer<QObject> vm = page->property("viewModel").value<QObject*>();
        QVERIFY(vm);
        QVERIFY(QMetaObject::invokeMethod(page.get(), "drop"));
        // Collection is retried until the guarded pointer clears, for up to 20 seconds, since one
        // garbage collection pass is not relied on to free the object.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                m_engine->collectGarbage();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return vm.isNull();
            }(),
            20000);
        // Its connections went with it: the controller's signals still go out safely.
        emit m_controller->newStatisticsDataAvailable(StatisticsData{{"1"}, {"2"}, {"3"}, {"4"}});
    }
};

QTEST_MAIN(ViewModelsQmlTest)
#include "tst_viewmodels_qml.moc"
