// The main window with the unlocked calibration page shown, on the program's view models and
// controller, against the device emulator: the device loses its calibration menu with the
// cable, and after a reconnect the window must put it back into the menu and the link into
// calibration mode, so that the link's stall recovery leaves a silent calibration step alone.
#include "tests/controller/fixture/controller_rig.h"
#include "tests/support/main_window_rig.h"

#include <QApplication>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Module_viewModelsUtilityPlugin)
Q_IMPORT_QML_PLUGIN(Module_customPlotPlugin)

using kolix::test::ControllerRig;
using kolix::test::frameHex;
using kolix::test::hostFrames;
using kolix::test::MainWindowRig;

namespace {

constexpr int kDownloadFromDevice = 1;

} // namespace

class TestCalibrationPageE2E : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { kolix::test::useProgramStyleAndTheme(); }

    void calibrationModeSurvivesUnplugAndReplug()
    {
        ControllerRig rig;
        QVERIFY(rig.start());
        MainWindowRig mainWindow(*rig.controller);
        QCOMPARE(mainWindow.engine().rootObjects().size(), 1);
        QObject* window = mainWindow.window();
        // What reaches the device does not depend on drawing: the window stays unexposed, so
        // the software renderer never makes the textures it leaves behind at exit.
        window->setProperty("visible", false);
        auto* windowVM = window->property("viewModel").value<MainWindowVM*>();
        QVERIFY(windowVM);
        const QByteArray enterMenu = frameHex("2E0000000001");
        const QByteArray start = frameHex("010000000001");

        QVERIFY(rig.connectDeviceAfter([&] { windowVM->connectToDevice(kDownloadFromDevice); }));
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("calibration.qml"))));
        window->setProperty("calibrationUnlocked", true); // the password was accepted
        QVERIFY(rig.waitFor([&] { return rig.emulator.inCalibrationMenu(); }));
        QVERIFY(rig.link().isCalibrationMode());

        rig.emulator.unplug();
        QVERIFY(rig.waitFor([&] { return !windowVM->isDeviceConnected(); }));
        QVERIFY(rig.emulator.replug());
        QVERIFY(!rig.emulator.inCalibrationMenu());
        const qsizetype afterReplug = rig.emulator.capturedFrames().size();
        QVERIFY(rig.connectDeviceAfter([&] { windowVM->connectToDevice(kDownloadFromDevice); }));
        QVERIFY(rig.waitFor([&] { return rig.emulator.inCalibrationMenu(); }));
        QVERIFY(hostFrames(rig.emulator, afterReplug).contains(enterMenu));
        QVERIFY(rig.link().isCalibrationMode());

        // The device says nothing while it calibrates; nothing may start it meanwhile.
        QVariant page;
        QVERIFY(QMetaObject::invokeMethod(window, "findPage", Q_RETURN_ARG(QVariant, page),
                                          Q_ARG(QVariant, QStringLiteral("calibration.qml"))));
        auto* calibrationVM = page.value<QObject*>()->property("viewModel").value<CalibrationVM*>();
        QVERIFY(calibrationVM);
        auto faults = rig.emulator.faults();
        faults.silent = true;
        rig.emulator.setFaults(faults);
        const qsizetype stepFrom = rig.emulator.capturedFrames().size();
        const qsizetype busyBefore = rig.busy->size();
        calibrationVM->requestADCOffsetCalibration(0, 5);
        QVERIFY(rig.waitFor(
            [&] { return rig.busy->size() >= busyBefore + 2 && rig.busy->last().at(0).toBool(); }));
        const QList<QByteArray> duringStep = hostFrames(rig.emulator, stepFrom);
        QVERIFY(duringStep.contains(frameHex("2A0100000500")));
        QVERIFY2(!duringStep.contains(start), "START reached the device during the step");
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestCalibrationPageE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_calibration_page_e2e.moc"
