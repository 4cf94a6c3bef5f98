// The pages' journey through their view models against the device emulator: connect from the
// main window, live values on the analog inputs page, a measurement that feeds the plots and
// statistics while the measurement page is shown, and disconnecting.
#include "tests/controller/fixture/controller_rig.h"
#include "viewmodels/appvmprovider.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using kolix::test::ControllerRig;

namespace {

constexpr int kDownloadFromDevice = 1;

} // namespace

class ViewModelsEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void connectMeasureAndDisconnect()
    {
        ControllerRig rig;
        QVERIFY(rig.start());
        AppVMProvider provider(*rig.controller);
        std::unique_ptr<MainWindowVM> window(provider.newMainWindowVM());
        std::unique_ptr<AnalogInputsVM> inputs(provider.newAnalogInputsVM());
        std::unique_ptr<MeasurementsVM> measurements(provider.newMeasurementsVM());
        QSignalSpy connected(window.get(), &MainWindowVM::isDeviceConnectedChanged);
        QSignalSpy configured(window.get(), &MainWindowVM::configurationProcessingCompleted);
        QSignalSpy liveValue(inputs.get(), &AnalogInputsVM::ch1ValueChanged);
        QSignalSpy samples(measurements.get(), &MeasurementsVM::newPlotSignalData);
        QSignalSpy statistics(measurements.get(), &MeasurementsVM::channelValuesChanged);

        QVERIFY(rig.connectDeviceAfter([&] { window->connectToDevice(kDownloadFromDevice); }));
        QCOMPARE(configured.size(), 1);
        QVERIFY(connected.size() >= 1);
        QVERIFY(window->isDeviceConnected());
        QVERIFY(inputs->isDeviceConnected());
        QVERIFY(rig.waitFor([&] { return !liveValue.isEmpty(); }));
        QVERIFY(!inputs->ch1Value().isEmpty());
        QCOMPARE(samples.size(), 0); // no plot data while not measuring

        rig.settings().set_freq_sel(3); // 100 samples per second
        window->toggleMeasurementBackend(true);
        QVERIFY(rig.waitFor([&] { return rig.emulator.rateCode() == 3; }));
        QVERIFY(rig.waitFor([&] { return samples.size() >= 10 && !statistics.isEmpty(); }));
        const auto sample = samples.last().at(0).value<DeviceStreamData>();
        QCOMPARE(sample.analogData.size(), 4);
        QVERIFY(sample.timeOfMeasurement > 0.0);
        QCOMPARE(measurements->frequency(), 100);
        QCOMPARE(measurements->channelValues().size(), 4);
        QVERIFY(!measurements->channelValues().at(0).isEmpty());

        window->toggleMeasurementBackend(false);
        QVERIFY(rig.waitFor([&] { return rig.emulator.rateCode() == 5; }));
        QVERIFY(!window->measurementBackendActive());

        window->disconnectFromDevice();
        QVERIFY(rig.waitFor([&] { return !window->isDeviceConnected(); }));
        QVERIFY(!measurements->isDeviceConnected());
    }
};

QTEST_GUILESS_MAIN(ViewModelsEndToEndTest)
#include "tst_viewmodels_e2e.moc"
