// The main window and its pages on the program's own view models with the device emulator
// attached: changing the language, the theme or the font, on every page and with pages
// created before and after the change, sends nothing to the device and changes no setting.
#include "tests/controller/fixture/controller_rig.h"
#include "tests/support/main_window_rig.h"

#include <QApplication>
#include <QMetaProperty>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Module_viewModelsUtilityPlugin)
Q_IMPORT_QML_PLUGIN(Module_customPlotPlugin)

using kolix::test::ControllerRig;
using kolix::test::MainWindowRig;

namespace {

constexpr int kUploadToDevice = 2;
constexpr int kQuietMs = 400;
constexpr quint8 kRateOpcode = 0x04; // mode 00, stream 01 and rate 04 start and stop measuring

QVariantMap settingsSnapshot(const SettingsManager& settings)
{
    QVariantMap values;
    const QMetaObject* meta = settings.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        values.insert(QString::fromLatin1(meta->property(i).name()),
                      meta->property(i).read(&settings));
    return values;
}

// Strain-gage bridges on every channel, each with its own connection type and filter.
void configureEveryChannel(SettingsManager& s)
{
    const int connectionTypes[] = {6, 2, 8, 9}; // the configurations that use the Poisson ratio
    const int filters[] = {2, 1, 3, 2};
    for (int ch = 1; ch <= 4; ++ch) {
        const auto set = [&](const char* pattern, const QVariant& value) {
            QVERIFY(s.setProperty(QString::fromLatin1(pattern).arg(ch).toLatin1(), value));
        };
        set("ain_enable_%1", true);
        set("ain_type_%1", 2);
        set("bridge_type_%1", 1);
        set("an_in%1_unit", QStringLiteral("uE"));
        set("strain_type_%1", connectionTypes[ch - 1]);
        set("gauge_%1", QStringLiteral("2.1"));
        set("traverse_%1", QStringLiteral("0.3"));
        set("digital_filter_%1", filters[ch - 1]);
        set("save_ain%1_enable", true);
    }
    s.set_record_enable(true);
}

} // namespace

class TestPagesOnDevice : public QObject
{
    Q_OBJECT

    std::unique_ptr<ControllerRig> rig;
    std::unique_ptr<MainWindowRig> mainWindow;
    QObject* window = nullptr;

    // Waits until the queue is empty and the device has heard nothing new for a while.
    bool settle()
    {
        qsizetype seen = -1;
        for (int round = 0; round < 50; ++round) {
            const qsizetype now = kolix::test::hostFrames(rig->emulator).size();
            if (now == seen && rig->link().pendingTxBytes() == 0)
                return true;
            seen = now;
            QTest::qWait(kQuietMs);
        }
        return false;
    }

    void switchLanguage(int language)
    {
        rig->settings().set_appLanguage(language);
        rig->controller->onRequestToChangeLanguage();
        QCoreApplication::processEvents();
    }

    void switchAppearance()
    {
        SettingsManager& s = rig->settings();
        s.set_ui_themeIndex(1);
        QCoreApplication::processEvents();
        s.set_ui_themeIndex(0);
        s.set_ui_fontSizeMultiplier(120);
        QCoreApplication::processEvents();
        s.set_ui_fontSizeMultiplier(100);
        s.set_ui_fontFamily(QStringLiteral("DejaVu Sans"));
        QCoreApplication::processEvents();
        s.set_ui_fontFamily(QString());
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { kolix::test::useProgramStyleAndTheme(); }

    void cleanup()
    {
        mainWindow.reset();
        rig.reset();
        window = nullptr;
    }

    void languageThemeAndFontLeaveDeviceAndSettingsAlone_data()
    {
        QTest::addColumn<int>("pageLanguage");
        QTest::addColumn<int>("rateIndex");
        QTest::newRow("pages created in English") << 0 << 5;
        QTest::newRow("pages created in Turkish") << 1 << 5;
        // The slowest rate has no filters: the lists show "Disable", the settings keep theirs.
        QTest::newRow("pages created at 4 sps") << 0 << 6;
    }

    void languageThemeAndFontLeaveDeviceAndSettingsAlone()
    {
        QFETCH(int, pageLanguage);
        QFETCH(int, rateIndex);
        rig = std::make_unique<ControllerRig>();
        QVERIFY(rig->start());
        configureEveryChannel(rig->settings());
        rig->settings().set_freq_sel(rateIndex);
        mainWindow = std::make_unique<MainWindowRig>(*rig->controller,
                                                     MainWindowRig::Retranslation::ByController);
        QCOMPARE(mainWindow->engine().rootObjects().size(), 1);
        window = mainWindow->window();
        // What reaches the device does not depend on drawing: the window stays unexposed.
        window->setProperty("visible", false);
        QCoreApplication::processEvents();
        QCOMPARE(rig->emitted(), QList<QByteArray>{}); // building the start page tells nothing
        QVERIFY(rig->connectDevice(kUploadToDevice));
        QVERIFY(settle());

        // The start page exists from here on; every other page is created after a switch.
        if (pageLanguage != 0) {
            switchLanguage(pageLanguage);
            QVERIFY(settle());
        }
        const QVariantMap before = settingsSnapshot(rig->settings());
        QCOMPARE(before.value(QStringLiteral("strain_type_1")).toInt(), 6);

        for (const char* page :
             {"analogInputs.qml", "measurements.qml", "recordZEB.qml", "postProcessing.qml",
              "appSettings.qml", "calibration.qml", "updates.qml", "about.qml", "transfer2.qml",
              "analogOutputs.qml", "digitalIO.qml", "encoder.qml", "analogInputs.qml"}) {
            // Showing a page may start or stop the measurement (mode, stream and rate frames);
            // creating it sends no setting.
            const qsizetype shown = rig->emulator.capturedFrames().size();
            QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                              Q_ARG(QVariant, QString::fromLatin1(page))));
            QVERIFY(settle());
            for (const QByteArray& frame : kolix::test::hostFrames(rig->emulator, shown))
                QVERIFY2(frame.size() == 6 && quint8(frame[0]) <= kRateOpcode,
                         qPrintable(QLatin1String(page) + ": " + frame.toHex(' ')));
            const qsizetype heard = rig->emulator.capturedFrames().size();
            const size_t emitted = rig->sentAt.size();

            switchLanguage(1 - pageLanguage);
            switchLanguage(pageLanguage);
            switchAppearance();
            QVERIFY(settle());

            QVERIFY2(kolix::test::hostFrames(rig->emulator, heard).isEmpty(), page);
            QCOMPARE(rig->emitted(emitted), QList<QByteArray>{});
            QCOMPARE(settingsSnapshot(rig->settings()), before);
        }
        if (pageLanguage != 0)
            switchLanguage(0);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestPagesOnDevice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pages_on_device.moc"
