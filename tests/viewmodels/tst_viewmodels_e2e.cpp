// The pages' journey through their view models against the device emulator: connect from the
// main window, live values on the analog inputs page, a measurement that feeds the plots and
// statistics while the measurement page is shown, disconnecting, and the firmware update from
// the updates page with the flash loader stand-in.
#include "platform/timescale.h"
#include "tests/controller/fixture/controller_rig.h"
#include "tests/controller/fixture/firmware_loader_folder.h"
#include "viewmodels/appvmprovider.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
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

    // The device's names and units reach the settings, every recording's header and the
    // post-processing page. Whatever the device holds, they arrive as texts the pages could
    // have taken, and a recording made with them opens again.
    void deviceTextsReachRecordingsClean_data()
    {
        QTest::addColumn<QString>("name"); // field 0 as the device holds it
        QTest::addColumn<QString>("unit"); // field 4
        QTest::addColumn<QString>("keptName");
        QTest::addColumn<QString>("keptUnit");
        QTest::newRow("NUL inside the name") << QStringLiteral(u"Ch\0A") << "V"
                                             << "ChA"
                                             << "V";
        QTest::newRow("NULs before the name") << QStringLiteral(u"\0\0\0Load") << "kg"
                                              << "Load"
                                              << "kg";
        QTest::newRow("ten-character unit") << "Load"
                                            << "0123456789"
                                            << "Load"
                                            << "0123";
        QTest::newRow("line breaks and tab")
            << QStringLiteral(u"Lo\nad\t1") << QStringLiteral(u"k\rN") << "Load1"
            << "kN";
        QTest::newRow("terminal escape and DEL") << QStringLiteral(u"\x1b[2J\x7f") << "V"
                                                 << "[2J"
                                                 << "V";
        QTest::newRow("line separator")
            << QStringLiteral(u"A\u2028B") << QStringLiteral(u"\u2029m") << "AB"
            << "m";
        QTest::newRow("halves of surrogate pairs")
            << QString(QChar(0xD800)) + "x" << QString(QChar(0xDC00)) + "mV"
            << "x"
            << "mV";
    }
    void deviceTextsReachRecordingsClean()
    {
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QString, keptName);
        QFETCH(QString, keptUnit);
        kolix::emu::EmulatorOptions options;
        options.configuration = kolix::emu::ConfigurationImage::defaults(404, 0x00012345);
        options.configuration->setText(0, name);
        options.configuration->setText(4, unit);
        ControllerRig rig(options);
        QVERIFY(rig.start());
        AppVMProvider provider(*rig.controller);
        std::unique_ptr<MainWindowVM> window(provider.newMainWindowVM());
        QVERIFY(rig.connectDeviceAfter([&] { window->connectToDevice(kDownloadFromDevice); }));
        QCOMPARE(rig.settings().an_in1_name(), keptName);
        QCOMPARE(rig.settings().an_in1_unit(), keptUnit);

        rig.settings().set_record_enable(true);
        rig.settings().set_save_ain1_enable(true);
        QSignalSpy samples(rig.controller.get(), &MainWindow::newValueReceived);
        window->toggleMeasurementBackend(true);
        QVERIFY(rig.waitFor([&] { return !samples.isEmpty(); }));
        const QString data =
            rig.controller->getDocumentAddress() + "/Dunvarik_Measurement_Technologies/Data";
        const QStringList earlier = QDir(data).entryList({"*.csv"}, QDir::Files);
        rig.controller->onSaveFilePushButtonClicked("device texts");
        QVERIFY(rig.controller->isRecordingInProgress());
        const qsizetype before = samples.size();
        QVERIFY(rig.waitFor([&] { return samples.size() >= before + 5; }));
        rig.controller->onStopSavePushButtonClicked();
        window->toggleMeasurementBackend(false);
        QStringList parts = QDir(data).entryList({"*.csv"}, QDir::Files);
        for (const QString& part : earlier)
            parts.removeAll(part);
        QCOMPARE(parts.size(), 1);

        QSignalSpy offered(window.get(), &MainWindowVM::requestForChannelSelectionDialog);
        QSignalSpy refused(window.get(), &MainWindowVM::showWarningMessage);
        QSignalSpy ready(window.get(), &MainWindowVM::csvFileReadyToBeProcessed);
        window->openCSVFile(QUrl::fromLocalFile(data + "/" + parts[0]).toString());
        QCOMPARE(refused.size(), 0);
        QCOMPARE(offered.size(), 1);
        QCOMPARE(offered[0][0].toBool(), true);
        window->setSelectedChannels(true, false, false, false, false);
        window->handleChannelSelectionResult(true);
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready[0][1].toString(), keptName + " [" + keptUnit + "]");
    }

    // The whole update as the page drives it: the loader found on PATH, the image checked and
    // confirmed, the device sent into its boot loader, the port freed for the loader, the
    // loader's last line shown, and the port taken again by the next connect. The loader starts
    // only once the port is closed, however long the link's thread takes to close it on a busy
    // machine; a link that never reports the close holds it back only for a bounded wait, and
    // the loader starts once, not again when the port closes at last.
    void firmwareUpdateFromTheUpdatesPage_data()
    {
        QTest::addColumn<int>("linkBusyMs");
        QTest::addColumn<double>("timeScale");
        QTest::addColumn<bool>("portFreeAtStart");
        QTest::newRow("link at once") << 0 << 1.0 << true;
        QTest::newRow("link busy") << 400 << 1.0 << true;
        // The program's waits scaled to a tenth: the port's close is waited for 300 ms.
        QTest::newRow("link stuck past the wait") << 1500 << 0.1 << false;
    }
    void firmwareUpdateFromTheUpdatesPage()
    {
        QFETCH(int, linkBusyMs);
        QFETCH(double, timeScale);
        QFETCH(bool, portFreeAtStart);
        kolix::test::FirmwareLoaderFolder loader;
        QVERIFY(loader.setUp(QStringLiteral(KOLIX_FLASH_STANDIN), "app v4.05.bin", '\x5A'));
        ControllerRig rig;
        QVERIFY(rig.start());
        AppVMProvider provider(*rig.controller);
        std::unique_ptr<MainWindowVM> window(provider.newMainWindowVM());
        std::unique_ptr<UpdatesVM> updates(provider.newUpdatesVM());
        QCOMPARE(updates->flashLoaderPath(), loader.tool);
        QVERIFY(rig.connectDeviceAfter([&] { window->connectToDevice(kDownloadFromDevice); }));
        QSignalSpy page(updates.get(), &UpdatesVM::updatesPageMessage);
        bool portFreeAtLoaderStart = false;
        int loaderStarts = 0;
        connect(window.get(), &MainWindowVM::toggleWidgetInteraction, this, [&](bool enable) {
            if (!enable) {
                portFreeAtLoaderStart = !rig.link().isPortOpen();
                ++loaderStarts;
            }
        });
        kolix::platform::setTimeScale(timeScale);
        const auto restoreTimeScale = qScopeGuard([] { kolix::platform::setTimeScale(1.0); });

        const QString url = QUrl::fromLocalFile(loader.image).toString();
        QVERIFY(updates->inspectUpdateFile(url).value("ok").toBool());
        if (linkBusyMs > 0) {
            QMetaObject::invokeMethod(
                rig.link().reader(), [linkBusyMs] { QThread::msleep(ulong(linkBusyMs)); },
                Qt::QueuedConnection);
        }
        updates->setUpdateFileName(url);
        QVERIFY(rig.waitFor([&] { return !page.isEmpty(); }));
        QCOMPARE(portFreeAtLoaderStart, portFreeAtStart);
        QCOMPARE(page.at(0).at(0).toString(), "Firmware Update");
        QCOMPARE(page.at(0).at(1).toString(), "Firmware update finished.\n");
        // A stuck link sends the jump and closes the port late, which starts nothing more.
        QVERIFY(rig.waitFor([&] { return !rig.link().isPortOpen(); }));
        QVERIFY(rig.emulator.inBootLoader());
        QCOMPARE(loaderStarts, 1);
        QCOMPARE(rig.busy->last().at(0).toBool(), true);
        QFile args(loader.record);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(args.readAll()).split('\n', Qt::SkipEmptyParts),
                 QStringList({loader.image, "-c", rig.emulator.portPath()}));
        QVERIFY(!updates->isDeviceWaitingInBootLoader());

        // The new firmware boots; the user connects again on the same port.
        rig.emulator.restartDevice();
        QVERIFY(rig.connectDeviceAfter([&] { window->connectToDevice(kDownloadFromDevice); }));
        QVERIFY(rig.link().isPortOpen());
        QVERIFY(window->isDeviceConnected());
    }

    // The loader vanished or lost its execute permission after the page found it: the device
    // has taken the jump, so the page says at once what happened and what to do, the window is
    // usable, and the update can be run again without a connection once the loader is back.
    void firmwareLoaderThatCannotStart_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("missing") << true;
        QTest::newRow("not executable") << false;
    }
    void firmwareLoaderThatCannotStart()
    {
        QFETCH(bool, removed);
        kolix::test::FirmwareLoaderFolder loader;
        QVERIFY(loader.setUp(QStringLiteral(KOLIX_FLASH_STANDIN), "app.bin", '\x5A'));
        ControllerRig rig;
        QVERIFY(rig.start());
        AppVMProvider provider(*rig.controller);
        std::unique_ptr<MainWindowVM> window(provider.newMainWindowVM());
        std::unique_ptr<UpdatesVM> updates(provider.newUpdatesVM());
        QVERIFY(rig.connectDeviceAfter([&] { window->connectToDevice(kDownloadFromDevice); }));
        QSignalSpy page(updates.get(), &UpdatesVM::updatesPageMessage);
        QSignalSpy enabled(window.get(), &MainWindowVM::toggleWidgetInteraction);
        QSignalSpy waiting(updates.get(), &UpdatesVM::isDeviceWaitingInBootLoaderChanged);

        updates->setUpdateFileName(QUrl::fromLocalFile(loader.image).toString());
        QVERIFY(removed ? QFile::remove(loader.tool)
                        : QFile::setPermissions(loader.tool, QFile::ReadOwner));
        QVERIFY(rig.waitFor([&] { return !page.isEmpty(); }));
        QVERIFY(rig.emulator.inBootLoader());
        // The loader is started only once the port is closed.
        QVERIFY(!rig.link().isPortOpen());
        QCOMPARE(enabled.last().at(0).toBool(), true);
        QCOMPARE(page.at(0).at(0).toString(), "Firmware Update");
        QVERIFY(page.at(0).at(1).toString().contains(
            "The device waits in its boot loader. Run the update again once the update program is "
            "installed, or unplug and replug the device to return to measuring."));
        QVERIFY(!window->isDeviceConnected());
        QVERIFY(updates->isDeviceWaitingInBootLoader());
        QCOMPARE(waiting.size(), 1);
        QVERIFY(!QFile::exists(loader.record));

        // Installed again, the page finds it and the update runs on the same port.
        QFile::remove(loader.tool);
        QVERIFY(QFile::copy(QStringLiteral(KOLIX_FLASH_STANDIN), loader.tool));
        QVERIFY(QFile::setPermissions(loader.tool, QFile::ReadOwner | QFile::ExeOwner));
        updates->refreshFlashLoader();
        QCOMPARE(updates->flashLoaderPath(), loader.tool);
        updates->setUpdateFileName(QUrl::fromLocalFile(loader.image).toString());
        QVERIFY(rig.waitFor([&] { return page.size() == 2; }));
        QCOMPARE(page.at(1).at(1).toString(), "Firmware update finished.\n");
        QVERIFY(!updates->isDeviceWaitingInBootLoader());
        QFile args(loader.record);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(args.readAll()).split('\n', Qt::SkipEmptyParts),
                 QStringList({loader.image, "-c", rig.emulator.portPath()}));
    }

    // Without a loader that can run nothing reaches the device: the user is told whether it is
    // missing or there but not executable (by name), the device stays connected, and the page
    // shows what the update found even when it had shown a loader before.
    void firmwareUpdateWithoutRunnableLoader_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("not installed") << false;
        QTest::newRow("not executable") << true;
    }
    void firmwareUpdateWithoutRunnableLoader()
    {
        QFETCH(bool, present);
        kolix::test::FirmwareLoaderFolder loader;
        QVERIFY(loader.setUp(QStringLiteral(KOLIX_FLASH_STANDIN), "app.bin", '\0'));
        if (!present) {
            QVERIFY(QFile::remove(loader.tool));
        }
        ControllerRig rig;
        QVERIFY(rig.start());
        AppVMProvider provider(*rig.controller);
        std::unique_ptr<MainWindowVM> window(provider.newMainWindowVM());
        std::unique_ptr<UpdatesVM> updates(provider.newUpdatesVM());
        QCOMPARE(updates->flashLoaderPath(), present ? loader.tool : QString());
        QVERIFY(rig.connectDeviceAfter([&] { window->connectToDevice(kDownloadFromDevice); }));
        QSignalSpy warnings(window.get(), &MainWindowVM::showWarningMessage);
        if (present) {
            QVERIFY(QFile::setPermissions(loader.tool, QFile::ReadOwner));
        }

        updates->setUpdateFileName(QUrl::fromLocalFile(loader.image).toString());
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(1).toString(),
                 present ? "Firmware update program " + loader.tool +
                               " was found but cannot be run: it is not executable.\nMake it "
                               "executable or run installer again."
                         : "Firmware update program not installed.\nPlease run installer again.");
        QVERIFY(updates->flashLoaderPath().isEmpty());
        QCOMPARE(updates->unrunnableFlashLoaderPath(), present ? loader.tool : QString());
        QTest::qWait(500);
        QVERIFY(!rig.emulator.inBootLoader());
        QVERIFY(rig.link().isPortOpen());
        QVERIFY(window->isDeviceConnected());
    }
};

QTEST_GUILESS_MAIN(ViewModelsEndToEndTest)
#include "tst_viewmodels_e2e.moc"
