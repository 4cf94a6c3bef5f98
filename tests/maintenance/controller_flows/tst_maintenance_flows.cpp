// The controller's maintenance operations that need no device on the line: the calibration
// menu and steps, the refusals of unconnected requests, the status reply handling, the
// calibration backup file and the firmware update through a stand-in flash loader.
#include "controller/mainwindow.h"
#include "link/serial_port.h"
#include "maintenance/calibration_text_file.h"
#include "maintenance/user_notice.h"
#include "platform/documents.h"
#include "platform/timescale.h"
#include "protocol/calibration_block.h"
#include "tests/controller/fixture/firmware_loader_folder.h"
#include "tests/controller/fixture/link_sync.h"
#include "tests/support/cost_meter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <sys/stat.h>

using namespace kolix::maintenance;
using namespace kolix::protocol;
using kolix::platform::scaledMs;

namespace {

// Passed to setTimeScale for the whole suite. The controller's timers are then found by comparing
// their intervals with scaledMs of the nominal length.
constexpr double kTimeScale = 0.05;
// Upper bound, in real milliseconds, for the QTRY waits.
constexpr int kWaitMs = 20000;

// One call to the notice presenter installed in initTestCase, kept in notices for each test to
// inspect.
struct Notice
{
    NoticeKind kind;
    QString title;
    QString text;
};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

QList<QByteArray> frames(const QSignalSpy& spy)
{
    // The first argument of each recorded emission as bytes, in emission order; with the written
    // spy, these are the frames sent to the link.
    QList<QByteArray> out;
    for (const auto& args : spy) {
        out << args.at(0).toByteArray();
    }
    return out;
}

// The controller's active single-shot timer of the given (unscaled) interval.
QTimer* activeSingleShot(MainWindow& controller, int intervalMs)
{
    // Direct children only, first match wins; nullptr means no such timer is running.
    for (QTimer* timer : controller.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (timer->isActive() && timer->isSingleShot() &&
            timer->interval() == scaledMs(intervalMs)) {
            return timer;
        }
    }
    return nullptr;
}

QByteArray statusFrame(bool withBuild)
{
    // The same layout as the codec test's frame: 34 bytes, or 35 with the build byte 07. Reset
    // cause 8 and a first counter of 256 give the values checked in statusReplyHandling.
    QByteArray frame = hex("AAAA43"
                           "0194"     // 404
                           "00000008" // reset cause: watchdog
                           "00000100"
                           "00000000"
                           "00000000"
                           "00000003"
                           "00000000"
                           "01"
                           "0007");
    if (withBuild) {
        frame += hex("07");
    }
    return frame + hex("5555");
}

} // namespace

class MaintenanceFlowsTest : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init and destroyed in cleanup, so each test starts with a fresh controller.
    std::unique_ptr<MainWindow> controller;
    // Frames the controller hands to the link.
    std::unique_ptr<QSignalSpy> written;
    // Each (enable, text) pair by which the controller disables or re-enables the window.
    std::unique_ptr<QSignalSpy> busy;
    // Each serial_add_queue emission with its flag.
    std::unique_ptr<QSignalSpy> queue;
    // Filled by the presenter and cleared in init.
    QList<Notice> notices;

    // Dereferences findChild's result, so the controller must own a serial_port child.
    serial_port& link() const { return *controller->findChild<serial_port*>(); }

private slots:
    void initTestCase()
    {
        // The scale holds for the whole run. firmwareUpdateRunsTheLoader switches to 1.0 and
        // restores it.
        kolix::platform::setTimeScale(kTimeScale);
        // Installed once and capturing this, so notices from every test land in the member list.
        setNoticePresenter([this](NoticeKind kind, const QString& title, const QString& text) {
            notices.push_back({kind, title, text});
        });
    }

    void init()
    {
        notices.clear();
        controller = std::make_unique<MainWindow>(nullptr);
        // The spies below are attached after this call, so nothing emitted during the sync is
        // recorded.
        kolix::test::syncWithLinkThread(*controller);
        written = std::make_unique<QSignalSpy>(controller.get(), &MainWindow::serial_write_buffer);
        busy = std::make_unique<QSignalSpy>(controller.get(), &MainWindow::toggleWidgetInteraction);
        queue = std::make_unique<QSignalSpy>(controller.get(), &MainWindow::serial_add_queue);
    }

    void cleanup()
    {
        // The spies are dropped before the controller they are connected to.
        written.reset();
        busy.reset();
        queue.reset();
        controller.reset();
    }

    void calibrationStepCommands_data()
    {
        // kind 0 is an ADC offset step, 1 a gain step and 2 a current source step. range is not
        // passed for current source steps.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("range");
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<QString>("busyText");
        QTest::addColumn<int>("durationMs");

        const QString offset = "ADC offset calibration is in progress. Please wait...";
        const QString gain = "ADC gain calibration is in progress. Please wait...";
        const QString current = "Current source calibration is in progress. Please wait...";
        // As the row names say, only the range's low byte is sent, so a range of 0x105 goes out as
        // 5. An index of -1 is also accepted without a refusal.
        QTest::newRow("offset ch index 2 range 5")
            << 0 << 2 << 5 << hex("2A0400000500") << offset << 10000;
        QTest::newRow("gain ch index 0 range 8")
            << 1 << 0 << 8 << hex("2A0100000801") << gain << 10000;
        QTest::newRow("gain, range low byte only")
            << 1 << 3 << 0x105 << hex("2A0800000501") << gain << 10000;
        QTest::newRow("offset, index out of range")
            << 0 << -1 << 2 << hex("2A0000000200") << offset << 10000;
        QTest::newRow("current source ch index 1")
            << 2 << 1 << 0 << hex("2A0200000002") << current << 3000;
        QTest::newRow("current source ch index 7")
            << 2 << 7 << 0 << hex("2A0000000002") << current << 3000;
    }
    void calibrationStepCommands()
    {
        QFETCH(int, kind);
        QFETCH(int, channel);
        QFETCH(int, range);
        QFETCH(QByteArray, step);
        QFETCH(QString, busyText);
        QFETCH(int, durationMs);

        if (kind == 0) {
            controller->onADCOffsetCalibrationRequest(channel, range);
        } else if (kind == 1) {
            controller->onADCGainCalibrationRequest(channel, range);
        } else {
            controller->onCurrentSourceCalibrationRequest(channel);
        }
        // The frame that enters calibration mode goes out before the step, as
        // enteringAndLeavingTheCalibrationPage shows.
        QCOMPARE(frames(*written), QList<QByteArray>({hex("2E0000000001"), step}));
        // One disable with the step's text. After the step's time comes one enable with empty
        // text.
        QCOMPARE(busy->size(), 1);
        QCOMPARE(busy->at(0).at(0).toBool(), false);
        QCOMPARE(busy->at(0).at(1).toString(), busyText);
        // The step's duration, 10 s for ADC steps and 3 s for current source steps, is the nominal
        // interval of a running single-shot timer.
        QVERIFY(activeSingleShot(*controller, durationMs) != nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(busy->size(), 2, kWaitMs);
        QCOMPARE(busy->at(1).at(0).toBool(), true);
        QCOMPARE(busy->at(1).at(1).toString(), QString());
    }

    // A second step restarts the one timer: one re-enable, after the second step's time.
    void secondStepRestartsTheTimer()
    {
        controller->onADCGainCalibrationRequest(0, 1);
        QTimer* timer = activeSingleShot(*controller, 10000);
        QVERIFY(timer);
        // The second request reuses the same QTimer, restarted with the 3 s interval.
        controller->onCurrentSourceCalibrationRequest(0);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), scaledMs(3000));
        // Disable, disable, then the single enable: three emissions in all.
        QTRY_COMPARE_WITH_TIMEOUT(busy->size(), 3, kWaitMs);
        QTest::qWait(scaledMs(10000) + 200); // the first step's time would have ended by now
        // No fourth emission: the first step's 10 s did not produce an enable of its own.
        QCOMPARE(busy->size(), 3);
        QCOMPARE(busy->at(2).at(0).toBool(), true);
    }

    void enteringAndLeavingTheCalibrationPage()
    {
        // The watchdog is the repeating timer with a nominal 6000 ms interval. It is started here
        // so the test can see calibration mode stop it.
        QTimer* watchdog = nullptr;
        for (QTimer* timer : controller->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
            if (!timer->isSingleShot() && timer->interval() == scaledMs(6000)) {
                watchdog = timer;
            }
        }
        QVERIFY(watchdog);
        watchdog->start();

        controller->on_calibration_pushButton_clicked();
        // Entering sends only the mode frame and switches the link into calibration mode.
        QCOMPARE(frames(*written), QList<QByteArray>({hex("2E0000000001")}));
        QVERIFY(link().isCalibrationMode());
        QVERIFY(!watchdog->isActive());

        written->clear();
        controller->on_back_pushButton_clicked();
        // Leaving sends the mode-exit frame and two more, and restarts the watchdog at 5000 ms
        // rather than the 6000 it had.
        QCOMPARE(frames(*written), QList<QByteArray>({hex("2E0000000000"), hex("000000000001"),
                                                      hex("010000000001")}));
        QVERIFY(!link().isCalibrationMode());
        QVERIFY(watchdog->isActive());
        QCOMPARE(watchdog->interval(), scaledMs(5000));
    }

    void unconnectedRequestsAreRefusedWithoutSending()
    {
        QSignalSpy upload(controller.get(), &MainWindow::calibrationUploadFinished);
        QSignalSpy save(controller.get(), &MainWindow::calibrationSaveFinished);
        QSignalSpy statusFailed(controller.get(), &MainWindow::deviceStatusFailed);

        // The path is not looked at: the connection check comes first, so even a nonexistent file
        // gets the not-connected reply.
        controller->uploadCalibrationFromFile(QStringLiteral("/nonexistent.txt"));
        QCOMPARE(upload.size(), 1);
        QCOMPARE(upload.at(0).at(0).toBool(), false);
        QCOMPARE(upload.at(0).at(1).toString(), "Device is not connected.");

        controller->saveCalibrationToFlash();
        QCOMPARE(save.size(), 1);
        QCOMPARE(save.at(0).at(1).toString(), "Device is not connected.");

        controller->requestDeviceStatusDump();
        // The status request reports through deviceStatusFailed, with its own Turkish message.
        QCOMPARE(statusFailed.takeFirst().at(0).toString(), "Cihaz bağlı değil.");

        // Recording is checked first, even with a device that looks connected.
        controller->set_isDeviceConnected(true);
        controller->setIsRecordingInProgress(true);
        controller->requestDeviceStatusDump();
        QCOMPARE(statusFailed.takeFirst().at(0).toString(),
                 "Kayıt sürerken durum sorgulanamaz. Önce kaydı durdurun.");
        controller->setIsRecordingInProgress(false);

        // None of the refusals sent a frame, touched the queue or disabled the window.
        QVERIFY(written->isEmpty());
        QVERIFY(queue->isEmpty());
        QVERIFY(busy->isEmpty());
    }

    void statusReplyHandling_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("failure");
        // 34 and 35 bytes are the accepted lengths, giving 9 and 10 rows. A 36-byte frame and a
        // wrong last trailer byte get the same refusal message.
        QTest::newRow("34 bytes") << statusFrame(false) << 9 << QString();
        QTest::newRow("35 bytes") << statusFrame(true) << 10 << QString();
        QTest::newRow("36 bytes") << statusFrame(true).insert(3, char(0)) << 0
                                  << "Durum yanıtı doğrulanamadı.";
        // Index 33 is the last byte of the 34-byte frame.
        QTest::newRow("trailer 55 54")
            << statusFrame(false).replace(33, 1, "\x54") << 0 << "Durum yanıtı doğrulanamadı.";
        // An empty frame selects the timeout path in the slot below.
        QTest::newRow("timeout") << QByteArray() << 0
                                 << "Cihazdan durum yanıtı alınamadı (zaman aşımı). Firmware "
                                    "sürümü 4.03 veya üzeri olmalı.";
    }
    void statusReplyHandling()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, rows);
        QFETCH(QString, failure);

        QSignalSpy ready(controller.get(), &MainWindow::deviceStatusRowsReady);
        QSignalSpy failed(controller.get(), &MainWindow::deviceStatusFailed);
        // Set by whichever result signal fires, to whether the queue signal had already fired once
        // by then. This checks that the queue signal comes before the result.
        bool queueOnFirst = false;
        connect(controller.get(), &MainWindow::deviceStatusRowsReady, this,
                [&] { queueOnFirst = queue->size() == 1; });
        connect(controller.get(), &MainWindow::deviceStatusFailed, this,
                [&] { queueOnFirst = queue->size() == 1; });

        if (frame.isEmpty()) {
            // Emitting the link's signals directly drives the controller's handlers with no device
            // attached.
            emit link().statusDumpTimedOut();
        } else {
            emit link().statusDumpReceived(frame);
        }
        QCOMPARE(queue->size(), 1);
        // Each of these outcomes, success, refusal or timeout, emits serial_add_queue(true)
        // exactly once.
        QCOMPARE(queue->at(0).at(0).toBool(), true);
        QVERIFY(queueOnFirst);
        if (rows > 0) {
            QCOMPARE(ready.size(), 1);
            const QVariantList list = ready.at(0).at(0).toList();
            QCOMPARE(list.size(), rows);
            // Reset cause 8 with the watchdog note, and the first counter 256.
            QCOMPARE(list.at(1).toMap().value("value").toString(), "0X00000008");
            QCOMPARE(list.at(1).toMap().value("note").toString(), "WDT reset!");
            QCOMPARE(list.at(2).toMap().value("value").toString(), "256");
            QVERIFY(failed.isEmpty());
        } else {
            QVERIFY(ready.isEmpty());
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.at(0).at(0).toString(), failure);
        }
    }

    void plainDownloadAnswerGoesToABackupFile()
    {
        CalibrationValues values{};
        values[7] = 0.25f;
        const QByteArray block = calibrationBlockFromValues(values);
        // A block that arrives with no upload in progress is handled as a plain download and saved
        // as a backup file.
        emit link().calibrationDataReceived(block);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].kind, NoticeKind::Information);
        QCOMPARE(notices[0].title, "Success");
        const QString prefix = "Calibration data saved to:\n";
        QVERIFY(notices[0].text.startsWith(prefix));
        // The notice text after the prefix is the file's full path.
        const QString path = notices[0].text.mid(prefix.size());
        QCOMPARE(QFileInfo(path).absolutePath(),
                 QDir(kolix::platform::documentsFolder())
                     .filePath("Dunvarik_Measurement_Technologies/Calibration"));
        QVERIFY(QFileInfo(path).fileName().startsWith("KOLIX-9RX_kalibrasyon_"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved file parses back to the same block, so the writer and the reader agree.
        const CalibrationParseResult parsed = parseCalibrationText(file.readAll());
        QVERIFY(parsed.ok());
        QCOMPARE(calibrationBlockFromValues(parsed.values), block);
        QVERIFY(written->isEmpty()); // a plain answer sends nothing
    }

    void unwritableBackupFolderReportsTheError()
    {
        // A file where the folder should be: neither the folder nor the backup can be made.
        const QString base =
            QDir(kolix::platform::documentsFolder()).filePath("Dunvarik_Measurement_Technologies");
        const QString folder = base + "/Calibration";
        // Removing the folder first lets a plain file take its name.
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // writeCalibrationBackupFile returns an empty string on failure, and the plain-download
        // path shows a critical notice instead of a path.
        QCOMPARE(controller->writeCalibrationBackupFile(QByteArray(2116, '\0')), QString());
        emit link().calibrationDataReceived(QByteArray(2116, '\0'));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].kind, NoticeKind::Critical);
        QCOMPARE(notices[0].title, "Error");
        QCOMPARE(notices[0].text, "Could not create file!\n");
        // The blocker is removed so later tests can create the folder again.
        QVERIFY(QFile::remove(folder));
    }

    void firmwareUpdateRunsTheLoader_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("exitCode");
        // Only the loader's last line is shown, with its newline if it had one. A loader with no
        // output shows an empty text, and exit code 3 still shows its output as information.
        QTest::newRow("last of several lines")
            << QByteArray("Connecting...\nWriting 49152 bytes\nDone OK\n") << "Done OK\n"
            << QByteArray("0");
        QTest::newRow("last line without newline")
            << QByteArray("Connecting...\nlast words") << "last words" << QByteArray("0");
        QTest::newRow("silent loader") << QByteArray("") << "" << QByteArray("0");
        QTest::newRow("failure code is not looked at")
            << QByteArray("ERROR: no boot loader\n") << "ERROR: no boot loader\n"
            << QByteArray("3");
    }
    void firmwareUpdateRunsTheLoader()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, shown);
        QFETCH(QByteArray, exitCode);

        kolix::test::FirmwareLoaderFolder loader;
        QVERIFY(loader.setUp(QStringLiteral(KOLIX_FLASH_STANDIN), "image v4.05.bin", '\x5A'));
        // These variables set what the loader copied in by setUp prints and the code it exits
        // with, per row.
        qputenv("KOLIX_FLASH_STANDIN_OUTPUT", output);
        qputenv("KOLIX_FLASH_STANDIN_EXIT", exitCode);
        const QString& image = loader.image;
        const QString& record = loader.record;

        QSignalSpy closed(controller.get(), &MainWindow::serial_close);
        QSignalSpy page(controller.get(), &MainWindow::updatesPageMessage);
        // The pauses at full length: the event loop of the wait below runs timers late by a
        // few milliseconds, which would hide a pause too short at the suite's scale.
        kolix::platform::setTimeScale(1.0);
        // Restores the suite's scale on every exit, including a failed check.
        const auto rescale = qScopeGuard([] { kolix::platform::setTimeScale(kTimeScale); });
        QList<QString> order;
        QElapsedTimer clock;
        // Nanosecond timestamps of the jump frame, the port close and the disable that precedes
        // the loader; each stays -1 until its event happens.
        qint64 jumpedAt = -1;
        qint64 closedAt = -1;
        qint64 startedAt = -1;
        connect(controller.get(), &MainWindow::serial_write_buffer, this,
                [&] { jumpedAt = clock.nsecsElapsed(); });
        connect(controller.get(), &MainWindow::serial_close, this, [&] {
            order << "close";
            closedAt = clock.nsecsElapsed();
        });
        connect(controller.get(), &MainWindow::toggleWidgetInteraction, this, [&](bool enable) {
            order << (enable ? "enable" : "disable");
            if (!enable) {
                startedAt = clock.nsecsElapsed();
            }
        });

        clock.start();
        controller->attemptFirmwareUpdate(image);
        // Right after the call only the jump frame has gone out. The close and the loader start
        // come later from timers.
        QCOMPARE(frames(*written), QList<QByteArray>({hex("2F0000000055")}));
        QVERIFY(closed.isEmpty()); // the jump command leaves before the port is given up

        // The page message comes once the loader has finished, and by then close, disable and
        // enable have occurred in that order.
        QTRY_COMPARE_WITH_TIMEOUT(page.size(), 1, kWaitMs);
        QCOMPARE(order, QList<QString>({"close", "disable", "enable"}));
        // 100 ms from the jump to the port's close, 100 ms more to the loader (lower bounds).
        QVERIFY2(closedAt - jumpedAt >= 100'000'000,
                 qPrintable(QString::number(closedAt - jumpedAt)));
        QVERIFY2(startedAt - closedAt >= 100'000'000,
                 qPrintable(QString::number(startedAt - closedAt)));
        // The disable carries the update text, and the enable clears it.
        QCOMPARE(busy->at(0).at(1).toString(), "Firmware update is in progress. Please wait.");
        QCOMPARE(busy->at(1).at(1).toString(), QString());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].kind, NoticeKind::Information);
        QCOMPARE(notices[0].title, "Information");
        QCOMPARE(notices[0].text, shown);
        QCOMPARE(page.at(0).at(0).toString(), "Firmware Update");
        QCOMPARE(page.at(0).at(1).toString(), shown);

        // Each line of the record is one argument the loader received.
        QFile args(record);
        QVERIFY(args.open(QIODevice::ReadOnly));
        // Not connected: no COM number and no device path, so the number 0 goes out.
        QCOMPARE(QString::fromLocal8Bit(args.readAll()).split('\n', Qt::SkipEmptyParts),
                 QStringList({image, "-c", "0"}));
        // The jump frame is still the only frame: nothing is written to the port after the loader
        // runs.
        QCOMPARE(frames(*written), QList<QByteArray>({hex("2F0000000055")}));
    }

    void firmwareUpdateRefusals()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        // The working directory is restored by the guard, even when a check fails.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previousDir); });
        QSignalSpy warnings(controller.get(), &MainWindow::showWarningMessage);
        QSignalSpy closed(controller.get(), &MainWindow::serial_close);

        // No image: only a log line.
        controller->attemptFirmwareUpdate(work.filePath("missing.bin"));
        // A missing image raises no warning.
        QVERIFY(warnings.isEmpty());

        // An image, and loaders under either name only in the working directory, which is
        // never where the program runs one from.
        const QString image = work.filePath("fw.bin");
        QFile imageFile(image);
        QVERIFY(imageFile.open(QIODevice::WriteOnly));
        imageFile.write(QByteArray(8192, '\0'));
        imageFile.close();
        for (const char* name : {"FirmwareUpdate.exe", "FirmwareUpdate"}) {
            const QString planted = work.filePath(QLatin1String(name));
            QVERIFY(QFile::copy(QStringLiteral(KOLIX_FLASH_STANDIN), planted));
            QVERIFY(QFile::setPermissions(planted, QFile::ReadOwner | QFile::ExeOwner));
        }
        // Points the record at the temporary folder, so any run of either planted copy would leave
        // ran.txt there.
        qputenv("KOLIX_FLASH_STANDIN_RECORD", work.filePath("ran.txt").toLocal8Bit());
        const auto unset = qScopeGuard([] { qunsetenv("KOLIX_FLASH_STANDIN_RECORD"); });
        controller->attemptFirmwareUpdate(image);
        // The only warning says the update program is missing, so a loader in the working
        // directory is not used.
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(), "Warning!");
        QCOMPARE(warnings.at(0).at(1).toString(),
                 "Firmware update program not installed.\nPlease run installer again.");

        // Waits past the nominal 200 ms of delays that would close the port and start the loader,
        // plus a margin.
        QTest::qWait(scaledMs(200) + 100);
        QVERIFY(written->isEmpty());
        QVERIFY(closed.isEmpty());
        QVERIFY(busy->isEmpty());
        QVERIFY(!QFile::exists(work.filePath("ran.txt")));
    }

    // The page checked the image when it was chosen; by the time the update starts the file
    // may be another. It is checked again before anything reaches the device: a file that is
    // no longer an image is refused with the reason, the device stays where it is, the loader
    // is not run, and it is quick and small whatever the file has become.
    void imageCheckedAgainWhenTheUpdateStarts_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        const QString gone = "Selected file does not exist.";
        QTest::newRow("replaced by a 3-byte text file")
            << "text"
            << "File is too small for an application image (1 KB). It may be a bootloader or "
               "partial file.";
        QTest::newRow("replaced by a folder") << "folder" << gone;
        QTest::newRow("removed") << "removed" << gone;
        QTest::newRow("grown to 2 GB")
            << "grown"
            << "File is larger than the 48 KB application area (2097152 KB). This is not a "
               "valid KOLIX application image.";
        QTest::newRow("replaced by a link to an endless device") << "device" << gone;
        QTest::newRow("replaced by a named pipe") << "pipe" << gone;
        QTest::newRow("not a .bin file") << "renamed"
                                         << "Selected file is not a .bin firmware image.";
    }
    void imageCheckedAgainWhenTheUpdateStarts()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        kolix::test::FirmwareLoaderFolder loader;
        QVERIFY(loader.setUp(QStringLiteral(KOLIX_FLASH_STANDIN), "fw.bin", '\x5A'));
        QString image = loader.image;
        QFile file(image);
        if (change == "text") {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("hi\n");
            file.close();
        } else if (change == "folder") {
            QVERIFY(file.remove());
            QVERIFY(QDir().mkpath(image));
        } else if (change == "removed") {
            QVERIFY(file.remove());
        } else if (change == "grown") {
            // A 2 GiB file. The reason reports (2 << 30) / 1024 = 2097152 KB, and the cost checks
            // below require it without reading the contents.
            QVERIFY(file.resize(qint64(2) << 30));
        } else if (change == "device") {
            QVERIFY(file.remove());
            // A symbolic link to /dev/zero, which never ends when read.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), image));
        } else if (change == "pipe") {
            QVERIFY(file.remove());
            // Opening a named pipe for reading waits for a writer, so the time limit below fails
            // if the check opens it that way.
            QCOMPARE(::mkfifo(QFile::encodeName(image).constData(), 0600), 0);
        } else {
            // Same content, renamed to end in .txt.
            image += ".txt";
            QVERIFY(file.rename(image));
        }
        QSignalSpy page(controller.get(), &MainWindow::updatesPageMessage);
        QSignalSpy closed(controller.get(), &MainWindow::serial_close);

        // Measures the time and peak memory growth of the attempt alone.
        const kolix::test::CostMeter cost;
        controller->attemptFirmwareUpdate(image);
        QVERIFY(cost.elapsedMs() < kolix::test::kHostileInputMaxMs);
        QVERIFY(cost.peakGrowthMb() < kolix::test::kHostileInputMaxMb);
        // One page message with the reason. The device gets no frame, the port stays open, the
        // window is not disabled and no loader runs.
        QCOMPARE(page.size(), 1);
        QCOMPARE(page.at(0).at(0).toString(), "Firmware Update");
        QCOMPARE(page.at(0).at(1).toString(), reason);
        QTest::qWait(scaledMs(200) + 100);
        QVERIFY(written->isEmpty());
        QVERIFY(closed.isEmpty());
        QVERIFY(busy->isEmpty());
        QVERIFY(!QFile::exists(loader.record));
        // A refused update does not leave the controller waiting in the boot loader.
        QVERIFY(!controller->isWaitingInBootLoader());
    }

    // The delayed port close and loader start belong to the controller: closing the program
    // inside the delay must neither touch the destroyed controller nor start the loader.
    void closingDuringTheUpdateDelay()
    {
        kolix::test::FirmwareLoaderFolder loader;
        QVERIFY(loader.setUp(QStringLiteral(KOLIX_FLASH_STANDIN), "fw.bin", '\0'));
        const QString& record = loader.record;

        controller->attemptFirmwareUpdate(loader.image);
        // The spies go first, as in cleanup, then the controller is destroyed inside its own
        // delay.
        written.reset();
        busy.reset();
        queue.reset();
        controller.reset();
        // Waits past both delays with 300 ms to spare. A delayed step still firing would run the
        // loader and create the record.
        QTest::qWait(scaledMs(200) + 300);
        QVERIFY(!QFile::exists(record));
    }

    // The loader was there when the update began, but cannot be started once the device has
    // taken the jump: the user learns at once what happened and what to do, and the window is
    // usable again.
    void loaderThatCannotStart_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("removed") << "removed";
        QTest::newRow("no longer executable") << "not executable";
        QTest::newRow("not a program") << "not a program";
    }
    void loaderThatCannotStart()
    {
        QFETCH(QString, fault);
        kolix::test::FirmwareLoaderFolder loader;
        QVERIFY(loader.setUp(QStringLiteral(KOLIX_FLASH_STANDIN), "fw.bin", '\0'));
        // Write permission is granted just long enough to overwrite the tool with 64 bytes that
        // are no program. Execute permission is then restored, so only the content is wrong.
        if (fault == "not a program") {
            QFile tool(loader.tool);
            QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
            QVERIFY(tool.open(QIODevice::WriteOnly | QIODevice::Truncate));
            tool.write(QByteArray(64, '\x7f'));
            tool.close();
            QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
        QSignalSpy page(controller.get(), &MainWindow::updatesPageMessage);
        QSignalSpy waiting(controller.get(), &MainWindow::waitingInBootLoaderChanged);

        controller->attemptFirmwareUpdate(loader.image);
        // These faults are made after the call returns, when the jump frame has gone out but the
        // delayed start has not yet run.
        if (fault == "removed") {
            QVERIFY(QFile::remove(loader.tool));
        } else if (fault == "not executable") {
            QVERIFY(QFile::setPermissions(loader.tool, QFile::ReadOwner));
        }
        QCOMPARE(frames(*written), QList<QByteArray>({hex("2F0000000055")}));
        // Disable, then enable: the window is usable again after the failed start.
        QTRY_COMPARE_WITH_TIMEOUT(busy->size(), 2, kWaitMs);
        QCOMPARE(busy->at(0).at(0).toBool(), false);
        QCOMPARE(busy->at(1).at(0).toBool(), true);
        QCOMPARE(page.size(), 1);
        QCOMPARE(page.at(0).at(0).toString(), "Firmware Update");
        const QString text = page.at(0).at(1).toString();
        // The failure detail between the parentheses differs by fault, so only the fixed start and
        // end are compared.
        QVERIFY2(text.startsWith("The firmware update program could not be started ("),
                 qPrintable(text));
        QVERIFY2(text.endsWith(").\n\nThe device waits in its boot loader. Run the update again "
                               "once the update program is installed, or unplug and replug the "
                               "device to return to measuring."),
                 qPrintable(text));
        // The controller records that the device was left in its boot loader and announces it
        // exactly once.
        QVERIFY(controller->isWaitingInBootLoader());
        QCOMPARE(waiting.size(), 1);
        QVERIFY(!QFile::exists(loader.record));
        // The failure is reported on the page only, with no notice dialog.
        QVERIFY(notices.isEmpty());

        // Installed again, the update runs from the stranded state and ends it.
        QFile::remove(loader.tool);
        // The tool is copied back with execute permission, as setUp installed it.
        QVERIFY(QFile::copy(QStringLiteral(KOLIX_FLASH_STANDIN), loader.tool));
        QVERIFY(QFile::setPermissions(loader.tool, QFile::ReadOwner | QFile::ExeOwner));
        // The second attempt runs the loader from the stranded state, and its finish clears the
        // waiting flag.
        controller->attemptFirmwareUpdate(loader.image);
        QTRY_COMPARE_WITH_TIMEOUT(page.size(), 2, kWaitMs);
        QCOMPARE(page.at(1).at(1).toString(), "Firmware update finished.\n");
        QVERIFY(!controller->isWaitingInBootLoader());
    }
};

QTEST_GUILESS_MAIN(MaintenanceFlowsTest)
#include "tst_maintenance_flows.moc"
