// The maintenance operations against the device emulator: calibration download, upload with
// backup and read-back, flash store and its firmware gate, the status query, the calibration
// menu and steps, and the firmware update handing the port to the flash loader.
#include "tests/controller/fixture/controller_rig.h"
#include "tests/controller/fixture/firmware_loader_folder.h"

#include "maintenance/calibration_text_file.h"
#include "maintenance/user_notice.h"
#include "platform/documents.h"
#include "protocol/calibration_block.h"
#include "tests/support/cost_meter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <sys/stat.h>

using kolix::emu::CalibrationTable;
using kolix::emu::EmulatorFaults;
using kolix::emu::EmulatorOptions;
using kolix::test::ControllerRig;
using kolix::test::frameHex;
using kolix::test::hostFrames;
using kolix::test::kExchangeTimeoutMs;
using namespace kolix::maintenance;
using namespace kolix::protocol;

namespace {

// Runs the calibration, flash, status and firmware-update paths end to end: each test builds a
// ControllerRig around the emulator with a firmware id and optional reply faults, connects through
// connectWith, calls the controller's slots directly, and then checks user notices, signal spies,
// the host frames the emulator captured, its RAM and flash tables and the backup files on disk.
// The notices list and the scratch folder are shared by all tests; init clears the notices,
// deletes the backup folder and unsets the serial-number variable, so each test sees only its own
// files. kDownload is the argument every test passes to connectDevice.
constexpr int kDownload = 1;
// Time scale applied before every start; timing bounds below multiply their nominal milliseconds
// by it, e.g. 500 ms becomes 250 ms.
constexpr double kReplyTimeScale = 0.5;

// One captured call of the notice presenter, kept in order so tests can check how many boxes
// appeared and what each said.
struct Notice
{
    NoticeKind kind;
    QString title;
    QString text;
};

// Faults default to an empty EmulatorFaults, so withFirmware(404) gives a device with the given
// firmware and no injected errors.
EmulatorOptions withFirmware(int firmwareId, EmulatorFaults faults = {})
{
    EmulatorOptions options;
    options.firmwareId = firmwareId;
    options.faults = faults;
    return options;
}

// Injects a reply fault for one opcode only. The count is passed through unchanged: a count of 2
// lets the first two 0x40 requests go unanswered, while the default -1 leaves the device silent
// for the whole test, as the three-request timeout tests expect.
EmulatorFaults replyFault(EmulatorFaults::Reply kind, quint8 opcode, int count = -1)
{
    EmulatorFaults faults;
    faults.reply = kind;
    faults.replyOpcode = opcode;
    faults.replyCount = count;
    return faults;
}

CalibrationValues valuesOf(const CalibrationTable& table)
{
    // Zero-initialised before the copy, so any slot past the end of the table stays 0.
    CalibrationValues values{};
    std::copy(table.begin(), table.end(), values.begin());
    return values;
}

// A table that differs from the device's default in every region.
CalibrationTable editedTable()
{
    CalibrationTable table = kolix::emu::defaultCalibrationTable();
    // Changes every seventh value: i = 0 gives -0.25, i = 7 gives 0.007 - 0.25 = -0.243.
    for (int i = 0; i < kolix::emu::kCalibrationValueCount; i += 7) {
        table[size_t(i)] = 0.001f * float(i) - 0.25f;
    }
    // Index 528 is not a multiple of 7, so this value is set separately from the loop.
    table[528] = 3.0f;
    return table;
}

// Returns the path on success and an empty string if the file cannot be opened, which callers
// check with isEmpty before uploading.
QString writeTextFile(const QString& path, const CalibrationTable& table)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    // The file is produced by the same formatter the application uses, so uploads parse it exactly
    // as they would a user's file.
    file.write(formatCalibrationTextFile(calibrationBlockFromValues(valuesOf(table)),
                                         QDateTime::currentDateTime(), {}, 0));
    return path;
}

qsizetype countFrame(const QList<QByteArray>& frames, const QByteArray& frame)
{
    // Counts exact byte-for-byte matches only; a frame that differs in any byte is not counted.
    return std::count(frames.begin(), frames.end(), frame);
}

QStringList backupFiles()
{
    // Sorted by name and filtered to the backup pattern, so stray files in the folder do not
    // affect the counts.
    return QDir(QDir(kolix::platform::documentsFolder())
                    .filePath("Dunvarik_Measurement_Technologies/Calibration"))
        .entryList({"KOLIX-9RX_kalibrasyon_*.txt"}, QDir::Files, QDir::Name);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // Returns an empty array if the file cannot be opened, which then fails the parse checks
    // instead of crashing the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class CalibrationE2eTest : public QObject
{
    Q_OBJECT

private:
    // Filled by the presenter installed in initTestCase and cleared before each test, so indices
    // start at 0 in every test.
    QList<Notice> notices;
    // Holds the calibration and hostile files that tests write; it lives as long as the test
    // object, so files from one test can still be on disk when the next starts.
    QTemporaryDir scratch;

    // The reply limits (5000 ms calibration, 2000 ms status) scaled by the rig's 0.2 leave
    // too little room for a loaded machine under ASan; half speed keeps the ladders short.
    bool connectWith(ControllerRig& rig)
    {
        kolix::platform::setTimeScale(kReplyTimeScale);
        // The && stops before connectDevice if the rig fails to start, so a false result can mean
        // either step failed.
        return rig.start() && rig.connectDevice(kDownload);
    }

private slots:
    void initTestCase()
    {
        // Every file test writes under this folder, so a failed temporary folder stops the run
        // here.
        QVERIFY(scratch.isValid());
        // Replaces the real message boxes with recording, so no dialog blocks the event loop and
        // tests can assert on kind, title and text.
        setNoticePresenter([this](NoticeKind kind, const QString& title, const QString& text) {
            notices.push_back({kind, title, text});
        });
    }

    void init()
    {
        notices.clear();
        const QString folder = QDir(kolix::platform::documentsFolder())
                                   .filePath("Dunvarik_Measurement_Technologies/Calibration");
        // Removing the backup folder makes the file-count checks exact for the test that follows.
        QDir(folder).removeRecursively();
        // plainDownloadWritesOneFile sets this variable; clearing it keeps the serial line out of
        // other tests' files.
        qunsetenv("KOLIX_PORT_SERIAL");
    }

    // The answer may come at the first or only at the third request; either way one file.
    void plainDownloadWritesOneFile_data()
    {
        QTest::addColumn<int>("missedReplies");
        QTest::newRow("first request answered") << 0;
        QTest::newRow("third request answered") << 2;
    }
    void plainDownloadWritesOneFile()
    {
        QFETCH(int, missedReplies);
        // This serial number must appear in the file header checked below.
        qputenv("KOLIX_PORT_SERIAL", "FTX9RX01");
        // With 2 missed replies the first two requests go unanswered and the third is answered, so
        // three request frames are expected.
        EmulatorOptions options =
            withFirmware(404, replyFault(EmulatorFaults::Reply::None, 0x40, missedReplies));
        options.calibration = editedTable();
        ControllerRig rig(options);
        QVERIFY(connectWith(rig));
        // Clearing the capture and the busy log after connecting leaves only the download's own
        // frames and busy calls to count.
        rig.emulator.clearCapture();
        rig.busy->clear();

        rig.controller->on_download_calibration_pushButton_clicked();
        QVERIFY(rig.waitFor([&] { return !notices.isEmpty(); }));
        // Extra wait so that a second, unexpected notice would arrive before the count is checked.
        QTest::qWait(200);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].title, "Success");
        // missedReplies + 1 requests: one per unanswered try plus the answered one, e.g. 2 + 1 =
        // 3.
        QCOMPARE(countFrame(hostFrames(rig.emulator), frameHex("400000000000")), missedReplies + 1);
        QVERIFY(rig.busy->isEmpty()); // a plain download never blocks the window

        const QStringList files = backupFiles();
        QCOMPARE(files.size(), 1);
        // The second line onward of the success text is taken as the path of the written file.
        const QByteArray text = readFile(notices[0].text.section('\n', 1));
        QVERIFY(text.contains("# Cihaz (FTDI S/N): FTX9RX01\n"));
        QVERIFY(text.contains("# Cihaz ic ID    : 74565  (config'ten)\n"));
        const CalibrationParseResult parsed = parseCalibrationText(text);
        QVERIFY(parsed.ok());
        // Comparing the encoded blocks checks that the parsed values survive a round trip to the
        // same bytes the emulator holds for the edited table.
        QCOMPARE(calibrationBlockFromValues(parsed.values),
                 kolix::emu::calibrationBlockBytes(editedTable()));
    }

    void plainDownloadWithoutAnswerShowsTheTimeoutBox()
    {
        ControllerRig rig(withFirmware(404, replyFault(EmulatorFaults::Reply::None, 0x40)));
        QVERIFY(connectWith(rig));
        rig.emulator.clearCapture();
        rig.controller->on_download_calibration_pushButton_clicked();
        QVERIFY(rig.waitFor([&] { return !notices.isEmpty(); }));
        QCOMPARE(notices[0].kind, NoticeKind::Warning);
        QCOMPARE(notices[0].title, "Timeout");
        QCOMPARE(notices[0].text, "Calibration data download timed out.\nPlease try again.");
        // With the device never answering, the request goes out exactly three times before the
        // timeout box appears.
        QCOMPARE(countFrame(hostFrames(rig.emulator), frameHex("400000000000")), 3);
        QVERIFY(backupFiles().isEmpty());
    }

    void uploadBacksUpSendsAndVerifies()
    {
        ControllerRig rig(withFirmware(404));
        QVERIFY(connectWith(rig));
        // Snapshot of the device table before upload, which the backup file must match.
        const CalibrationTable before = rig.emulator.calibration();
        const QString file = writeTextFile(scratch.filePath("edited.txt"), editedTable());
        QVERIFY(!file.isEmpty());
        QSignalSpy finished(rig.controller.get(), &MainWindow::calibrationUploadFinished);
        // A second request while the read-back is awaited must be refused.
        QSignalSpy secondAnswer(rig.controller.get(), &MainWindow::calibrationUploadFinished);
        // Stays -1 unless the read-back busy text is seen; it is then compared with the payload's
        // capture time.
        qint64 readBackNs = -1;
        connect(rig.controller.get(), &MainWindow::toggleWidgetInteraction, this,
                [&](bool enable, const QString& text) {
                    // The nested upload is issued from inside the controller's own signal while it
                    // is waiting for the read-back, so it must hit the in-progress check.
                    if (!enable && text == "Verifying calibration (read-back)...") {
                        readBackNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count();
                        rig.controller->uploadCalibrationFromFile(file);
                    }
                });
        rig.emulator.clearCapture();

        rig.controller->uploadCalibrationFromFile(file);
        // Two results are expected: the refusal of the nested request, which arrives first, and
        // then the success of the original upload.
        QVERIFY(rig.waitFor([&] { return finished.size() >= 2; }));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(finished.at(0).at(1).toString(),
                 "A calibration operation is already in progress.");
        QCOMPARE(finished.at(1).at(0).toBool(), true);
        QCOMPARE(finished.at(1).at(1).toString(),
                 "Calibration uploaded and verified by read-back (temporary - RAM only).\nVerify "
                 "your measurements, then use SAVE TO DEVICE FLASH\nto make it permanent.");
        QCOMPARE(rig.emulator.calibration(), editedTable());
        // Upload only touches RAM: the flash table is still the default.
        QCOMPARE(rig.emulator.flashCalibration(), kolix::emu::defaultCalibrationTable());

        // Busy texts in order, ending enabled.
        QStringList texts;
        // A true first argument means the window was enabled again; false entries carry the busy
        // text shown.
        for (const auto& args : *rig.busy) {
            texts << (args.at(0).toBool() ? QStringLiteral("<enabled>") : args.at(1).toString());
        }
        // Starting from the backup text skips any busy entries left over from connecting.
        QCOMPARE(texts.mid(texts.indexOf("Backing up current device calibration...")),
                 QStringList({"Backing up current device calibration...",
                              "Uploading calibration to device. Please wait...",
                              "Verifying calibration (read-back)...", "<enabled>"}));

        // Backup of the previous table, then 41..A5 and the payload, then the read-back.
        const QStringList files = backupFiles();
        QCOMPARE(files.size(), 1);
        const QString backupPath =
            QDir(kolix::platform::documentsFolder())
                .filePath("Dunvarik_Measurement_Technologies/Calibration/" + files.first());
        const CalibrationParseResult backup = parseCalibrationText(readFile(backupPath));
        QVERIFY(backup.ok());
        QCOMPARE(calibrationBlockFromValues(backup.values),
                 kolix::emu::calibrationBlockBytes(before));
        const QList<QByteArray> frames = hostFrames(rig.emulator);
        QVERIFY(kolix::test::containsInOrder(
            frames,
            {frameHex("010000000000"), frameHex("000000000000"), frameHex("400000000000"),
             frameHex("4100000000A5"), kolix::emu::buildCalibrationUploadPayload(editedTable()),
             frameHex("400000000000")}));
        // Exactly one upload command frame shows the upload was not repeated, even though a second
        // request was made.
        QCOMPARE(countFrame(frames, frameHex("4100000000A5")), 1);

        // The heartbeat stays out of the queue from the upload command to the read-back.
        QList<QByteArray> all;
        for (const auto& frame : rig.emulator.capturedFrames()) {
            all << frame.bytes;
        }
        // all holds every captured frame, so the upload index also addresses the matching entry in
        // captured.
        const qsizetype upload = all.indexOf(frameHex("4100000000A5"));
        // The search starts at the upload command, so the backup's earlier 400000000000 frame is
        // not picked up.
        const qsizetype readBack = all.indexOf(frameHex("400000000000"), upload);
        QVERIFY(upload >= 0 && readBack > upload);
        // No 340000000000 frame may appear between the upload command and the read-back request.
        QVERIFY(!all.mid(upload, readBack - upload).contains(frameHex("340000000000")));
        // The read-back begins 500 ms after the payload left the queue (the capture of the
        // payload's end may come a little late).
        const auto captured = rig.emulator.capturedFrames();
        // The frame right after the upload command must be the 2118-byte payload; the delay below
        // is measured from its timestamp.
        QCOMPARE(captured[upload + 1].bytes.size(), 2118);
        // Nanoseconds to milliseconds; both times come from the steady clock, so the difference is
        // meaningful.
        const qint64 settledMs = (readBackNs - captured[upload + 1].monotonicNs) / 1000000;
        // Lower bound 0.9 * 500 * 0.5 = 225 ms, leaving 10 percent for the late capture timestamp.
        QVERIFY2(settledMs >= qint64(0.9 * 500 * kReplyTimeScale),
                 qPrintable(QString::number(settledMs)));
    }

    void uploadWhoseReadBackDiffers()
    {
        // Every calibration reply has one data byte inverted: the backup takes it as it is,
        // the read-back no longer matches the file.
        EmulatorFaults faults = replyFault(EmulatorFaults::Reply::FlipByte, 0x40);
        // Offset of the inverted byte within each reply: 2 + 4 * 300 = 1202.
        faults.flipOffset = 2 + 4 * 300;
        ControllerRig rig(withFirmware(404, faults));
        QVERIFY(connectWith(rig));
        const QString file = writeTextFile(scratch.filePath("edited.txt"), editedTable());
        QSignalSpy finished(rig.controller.get(), &MainWindow::calibrationUploadFinished);

        rig.controller->uploadCalibrationFromFile(file);
        QVERIFY(rig.waitFor([&] { return !finished.isEmpty(); }));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(finished.at(0).at(1).toString(),
                 "Read-back verification FAILED: device data does not match the file.\nThe "
                 "device may have rejected the block (checksum) or is in an\nunexpected state. Do "
                 "NOT save to flash; reconnect and try again.");
        // Even on the failure path the window is enabled again.
        QCOMPARE(rig.busy->last().at(0).toBool(), true);

        // The flow is over: the next request gets past the in-progress check.
        rig.controller->uploadCalibrationFromFile(scratch.filePath("missing.txt"));
        // The second result comes synchronously from the open failure, so no wait is needed.
        QCOMPARE(finished.size(), 2);
        QVERIFY(
            finished.at(1).at(1).toString().startsWith("Calibration file could not be opened:"));
    }

    // Files the user may pick by mistake are refused before they are read, quickly and in
    // little memory, and nothing goes to the device.
    void hostileCalibrationFiles_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("message");
        // 1048576 bytes is 1024 * 1024, the limit the sizes below sit on or above.
        const QString tooLarge =
            "Calibration file is too large:\n%1\nA calibration file holds at most 1048576 bytes.";
        const QString notOpened = "Calibration file could not be opened:\n%1";
        QTest::newRow("2 GB sparse file") << "sparse" << tooLarge;
        QTest::newRow("one byte over the limit") << "over" << tooLarge;
        QTest::newRow("named pipe") << "pipe" << notOpened;
        QTest::newRow("endless device") << "device" << notOpened;
        QTest::newRow("a folder") << "folder" << notOpened;
        QTest::newRow("another kind of file") << "pdf"
                                              << "Invalid calibration file (line 1):\n%PDF-1.4";
        // The expected message quotes only the first 60 characters of the offending line, not the
        // whole 1 MB.
        QTest::newRow("one line of 1 MB")
            << "line"
            << "Invalid calibration file (line 1):\n" + QString(60, u'7');
    }
    void hostileCalibrationFiles()
    {
        QFETCH(QString, shape);
        QFETCH(QString, message);
        ControllerRig rig(withFirmware(404));
        QVERIFY(connectWith(rig));
        QString file = scratch.filePath("hostile-" + shape + ".txt");
        // Clears a file left by an earlier run so the setup below starts from nothing.
        QFile::remove(file);
        if (shape == "sparse" || shape == "over") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("# comment\n");
            f.close();
            // Sparse: 2 << 30 = 2147483648 bytes without writing them; over: 1048577 bytes, one
            // past the limit.
            QVERIFY(f.resize(shape == "sparse" ? qint64(2) << 30 : 1024 * 1024 + 1));
        } else if (shape == "pipe") {
            // A FIFO with no writer; the expected result is that the file is not opened.
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (shape == "folder") {
            // Creates a folder at the .txt path, so the name looks like a file but opening it as
            // one fails.
            QVERIFY(QDir().mkpath(file));
        } else if (shape == "pdf" || shape == "line") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(shape == "pdf" ? QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n")
                                   : QByteArray(1024 * 1024, '7'));
            f.close();
        } else {
            // The remaining shape, "device", reads /dev/zero, which never ends.
            file = QStringLiteral("/dev/zero");
        }
        QSignalSpy finished(rig.controller.get(), &MainWindow::calibrationUploadFinished);
        rig.emulator.clearCapture();

        // Started just before the call, so it measures only the upload's own time and memory
        // growth.
        const kolix::test::CostMeter cost;
        rig.controller->uploadCalibrationFromFile(file);
        QVERIFY(cost.elapsedMs() < kolix::test::kHostileInputMaxMs);
        QVERIFY(cost.peakGrowthMb() < kolix::test::kHostileInputMaxMb);
        // The refusal is delivered synchronously, before the call returns.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        // Only messages with a %1 placeholder get the path inserted; the PDF and long-line
        // messages are compared as written.
        QCOMPARE(finished.at(0).at(1).toString(),
                 message.contains("%1") ? message.arg(file) : message);
        QTest::qWait(200);
        // No read request is sent, so the refusal comes before the backup step.
        QCOMPARE(countFrame(hostFrames(rig.emulator), frameHex("400000000000")), 0);
        QCOMPARE(rig.emulator.calibration(), kolix::emu::defaultCalibrationTable());
    }

    void uploadAgainstASilentDeviceSendsNothing()
    {
        ControllerRig rig(withFirmware(404, replyFault(EmulatorFaults::Reply::None, 0x40)));
        QVERIFY(connectWith(rig));
        const QString file = writeTextFile(scratch.filePath("edited.txt"), editedTable());
        QSignalSpy finished(rig.controller.get(), &MainWindow::calibrationUploadFinished);
        rig.emulator.clearCapture();

        QSignalSpy saved(rig.controller.get(), &MainWindow::calibrationSaveFinished);
        // The upload starts its backup read, which the device never answers.
        rig.controller->uploadCalibrationFromFile(file);
        // A store while the upload waits for its backup would hijack the upload's poll.
        rig.controller->saveCalibrationToFlash();
        // The store is refused synchronously while the upload is still running.
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).at(1).toString(), "A calibration operation is already in progress.");
        QVERIFY(rig.waitFor([&] { return !finished.isEmpty(); }));
        QCOMPARE(finished.at(0).at(1).toString(),
                 "Automatic backup failed: device did not respond to the\ncalibration read "
                 "command. Upload cancelled.\n(Check that firmware is 4.02 or newer.)");
        const QList<QByteArray> frames = hostFrames(rig.emulator);
        // Three unanswered backup reads, then the upload stops with no upload (41) or store (42)
        // command sent.
        QCOMPARE(countFrame(frames, frameHex("400000000000")), 3);
        QCOMPARE(countFrame(frames, frameHex("4100000000A5")), 0);
        QCOMPARE(countFrame(frames, frameHex("4200000000A5")), 0);
        QCOMPARE(rig.emulator.calibration(), kolix::emu::defaultCalibrationTable());
        QCOMPARE(rig.busy->last().at(0).toBool(), true);
    }

    // A queue that never empties: the store polls it 100 times, 100 ms apart, then gives up.
    void flashStoreGivesUpOnAQueueThatNeverDrains()
    {
        ControllerRig rig(withFirmware(404));
        QVERIFY(connectWith(rig));
        QSignalSpy saved(rig.controller.get(), &MainWindow::calibrationSaveFinished);
        QElapsedTimer waited;
        waited.start();
        rig.controller->saveCalibrationToFlash();
        {
            // Held in its own scope so the queue is released once the result arrives, before the
            // remaining checks.
            kolix::test::QueueThatNeverDrains stuck(rig.link());
            QVERIFY(rig.waitFor([&] { return !saved.isEmpty(); }));
        }
        // 100 polls of 100 ms at scale 0.5 is 5000 ms; 95 percent of that, 4750 ms, is the lower
        // bound.
        QVERIFY2(waited.elapsed() >= qint64(0.95 * 100 * 100 * kReplyTimeScale),
                 qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(saved.at(0).at(0).toBool(), false);
        QCOMPARE(saved.at(0).at(1).toString(), "Sending could not be verified.\nPlease try again.");
        QCOMPARE(rig.busy->last().at(0).toBool(), true);
        // Clears whatever the stuck queue left behind so the rig shuts down from an empty buffer.
        rig.link().reset_buffer();
    }

    void portLostWhileThePayloadIsSent()
    {
        EmulatorFaults faults;
        // The link is unplugged after 600 payload bytes, partway through the upload payload.
        faults.unplugAfterPayloadBytes = 600;
        ControllerRig rig(withFirmware(404, faults));
        QVERIFY(connectWith(rig));
        const QString file = writeTextFile(scratch.filePath("edited.txt"), editedTable());
        QSignalSpy finished(rig.controller.get(), &MainWindow::calibrationUploadFinished);

        rig.controller->uploadCalibrationFromFile(file);
        QVERIFY(rig.waitFor([&] { return !finished.isEmpty(); }));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(finished.at(0).at(1).toString(),
                 "Connection lost while sending.\nPlease reconnect and try again.");
        QCOMPARE(rig.busy->last().at(0).toBool(), true);
        // The partial payload does not change the device's RAM table.
        QCOMPARE(rig.emulator.calibration(), kolix::emu::defaultCalibrationTable());
    }

    void firmwareGate_data()
    {
        QTest::addColumn<int>("firmwareId");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("4.01 refused") << 401 << false;
        QTest::newRow("4.02 proceeds") << 402 << true;
    }
    void firmwareGate()
    {
        QFETCH(int, firmwareId);
        QFETCH(bool, allowed);
        ControllerRig rig(withFirmware(firmwareId));
        QVERIFY(connectWith(rig));
        // The store writes the RAM table to flash, so the edited table set here is what flash must
        // hold afterwards.
        rig.emulator.setCalibration(editedTable());
        QSignalSpy uploaded(rig.controller.get(), &MainWindow::calibrationUploadFinished);
        QSignalSpy saved(rig.controller.get(), &MainWindow::calibrationSaveFinished);
        const QString refusal = "Calibration upload requires firmware 4.02 or newer.\nThis "
                                "device reports version 4.01.";
        rig.emulator.clearCapture();

        rig.controller->saveCalibrationToFlash();
        // On 4.01 both the store and the upload are refused synchronously with the same text, and
        // no store command is sent.
        if (!allowed) {
            QCOMPARE(saved.size(), 1);
            QCOMPARE(saved.at(0).at(0).toBool(), false);
            QCOMPARE(saved.at(0).at(1).toString(), refusal);
            // The file does not exist, yet the message is the firmware refusal, so the version
            // check runs before the file is opened.
            rig.controller->uploadCalibrationFromFile(scratch.filePath("whatever.txt"));
            QCOMPARE(uploaded.size(), 1);
            QCOMPARE(uploaded.at(0).at(1).toString(), refusal);
            // Waits in case a store frame is sent late before checking that none went out.
            QTest::qWait(300);
            QCOMPARE(countFrame(hostFrames(rig.emulator), frameHex("4200000000A5")), 0);
            return;
        }
        QVERIFY(rig.waitFor([&] { return !saved.isEmpty(); }));
        QCOMPARE(saved.at(0).at(0).toBool(), true);
        QCOMPARE(saved.at(0).at(1).toString(), "Calibration saved to device permanent memory.");
        QCOMPARE(rig.busy->last().at(0).toBool(), true);
        QVERIFY(kolix::test::containsInOrder(
            hostFrames(rig.emulator),
            {frameHex("010000000000"), frameHex("000000000000"), frameHex("4200000000A5")}));
        // Flash is updated after the success signal, so the test waits until the flash table
        // matches.
        QVERIFY(rig.waitFor([&] { return rig.emulator.flashCalibration() == editedTable(); }));
    }

    void statusQuery_data()
    {
        QTest::addColumn<int>("firmwareId");
        QTest::addColumn<int>("rows");
        QTest::newRow("4.03: 34-byte frame") << 403 << 9;
        QTest::newRow("4.04: 35-byte frame with build") << 404 << 10;
    }
    void statusQuery()
    {
        QFETCH(int, firmwareId);
        QFETCH(int, rows);
        EmulatorOptions options = withFirmware(firmwareId);
        // Reset cause 16 should show as 0X00000010, spiResync 256 as the plain number 256, and
        // build 9 as b9 on the 10-row firmware.
        options.status.resetCause = 16;
        options.status.spiResync = 256;
        options.status.build = 9;
        ControllerRig rig(options);
        QVERIFY(connectWith(rig));
        QVERIFY(rig.waitFor([&] { return rig.controller->isDeviceConnected(); }));
        QSignalSpy ready(rig.controller.get(), &MainWindow::deviceStatusRowsReady);
        QSignalSpy queue(rig.controller.get(), &MainWindow::serial_add_queue);
        // Index into the rig's send log so sendGapMs only looks at frames sent after this point.
        const size_t from = rig.sentAt.size();
        rig.emulator.clearCapture();

        const auto asked = std::chrono::steady_clock::now();
        rig.controller->requestDeviceStatusDump();
        QVERIFY(rig.waitFor([&] { return !ready.isEmpty(); }));
        // 150 ms after the stop, settings mode; then 200 ms, a quiet line (400 ms) and the
        // link's settle (300 ms) before the query leaves (lower bounds).
        QVERIFY(rig.sendGapMs(frameHex("010000000000"), frameHex("000000000000"), from) >=
                qint64(150 * kReplyTimeScale));
        const auto captured = rig.emulator.capturedFrames();
        const auto query = std::find_if(captured.begin(), captured.end(), [](const auto& f) {
            return f.bytes == frameHex("430000000055");
        });
        QVERIFY(query != captured.end());
        const qint64 askedNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(asked.time_since_epoch()).count();
        // Sum of the waits (150 + 200 + 400 + 300 = 1050 ms) times 0.5 gives at least 525 ms from
        // the request to the query frame.
        QVERIFY2((query->monotonicNs - askedNs) / 1000000 >=
                     qint64((150 + 200 + 400 + 300) * kReplyTimeScale),
                 qPrintable(QString::number((query->monotonicNs - askedNs) / 1000000)));
        const QVariantList list = ready.at(0).at(0).toList();
        QCOMPARE(list.size(), rows);
        QCOMPARE(list.at(0).toMap().value("value").toString(), QString::number(firmwareId));
        QCOMPARE(list.at(1).toMap().value("value").toString(), "0X00000010");
        QCOMPARE(list.at(1).toMap().value("note").toString(), "yazılım/flash");
        QCOMPARE(list.at(2).toMap().value("value").toString(), "256");
        // Only the 4.04 reply has the extra build row, at index 9.
        if (rows == 10) {
            QCOMPARE(list.at(9).toMap().value("value").toString(), "b9");
        }
        // The queue is turned off once and on once during the query: false first, then true.
        QCOMPARE(queue.size(), 2);
        QCOMPARE(queue.at(0).at(0).toBool(), false);
        QCOMPARE(queue.at(1).at(0).toBool(), true);
        // The device is left stopped in settings mode.
        QTest::qWait(300);
        // The device is still stopped 300 ms later.
        QVERIFY(!rig.emulator.isStreaming());
    }

    void statusQueryWithoutAnswer()
    {
        ControllerRig rig(withFirmware(404, replyFault(EmulatorFaults::Reply::None, 0x43)));
        QVERIFY(connectWith(rig));
        QVERIFY(rig.waitFor([&] { return rig.controller->isDeviceConnected(); }));
        QSignalSpy failed(rig.controller.get(), &MainWindow::deviceStatusFailed);
        QSignalSpy queue(rig.controller.get(), &MainWindow::serial_add_queue);
        rig.controller->requestDeviceStatusDump();
        QVERIFY(rig.waitFor([&] { return !failed.isEmpty(); }));
        QCOMPARE(failed.at(0).at(0).toString(),
                 "Cihazdan durum yanıtı alınamadı (zaman aşımı). Firmware sürümü 4.03 veya "
                 "üzeri olmalı.");
        // After the timeout the queue is turned back on.
        QCOMPARE(queue.last().at(0).toBool(), true);
    }

    void calibrationMenuAndStepReachTheDevice()
    {
        ControllerRig rig(withFirmware(404));
        QVERIFY(connectWith(rig));
        rig.controller->on_calibration_pushButton_clicked();
        QVERIFY(rig.waitFor([&] { return rig.emulator.inCalibrationMenu(); }));
        // The link is in calibration mode as well as the emulator's menu.
        QVERIFY(rig.link().isCalibrationMode());

        const int rate = rig.emulator.rateCode();
        // The expected slot depends on the emulator's current rate code, so the index is read from
        // it and must be valid before the request.
        const int index = kolix::emu::calibrationStepIndex(0, 2, 5, rate);
        QVERIFY(index >= 0);
        rig.controller->onADCOffsetCalibrationRequest(2, 5);
        QVERIFY(rig.waitFor([&] {
            return rig.emulator.calibration()[size_t(index)] ==
                   kolix::emu::calibrationStepValue(0, 2);
        }));
        // After the step is written, the window is enabled again.
        QVERIFY(rig.waitFor([&] { return rig.busy->last().at(0).toBool(); }));

        rig.controller->on_back_pushButton_clicked();
        QVERIFY(rig.waitFor([&] { return !rig.emulator.inCalibrationMenu(); }));
        // Going back leaves the menu, streaming resumes and the link leaves calibration mode.
        QVERIFY(rig.waitFor([&] { return rig.emulator.isStreaming(); }));
        QVERIFY(!rig.link().isCalibrationMode());
    }

    // On Linux the port has no COM number, so the loader receives the device path.
    void firmwareUpdateHandsThePortToTheLoader()
    {
        ControllerRig rig(withFirmware(404));
        QVERIFY(connectWith(rig));
        kolix::test::FirmwareLoaderFolder loader;
        // Sets up the loader folder with the flash program, an image named fw.bin and a single
        // byte; image and record then name the files.
        QVERIFY(loader.setUp(QStringLiteral(KOLIX_FLASH_STANDIN), "fw.bin", '\x11'));
        const QString& image = loader.image;
        const QString& record = loader.record;
        QSignalSpy page(rig.controller.get(), &MainWindow::updatesPageMessage);
        bool portFreeAtStart = false;
        // Reads the port state when the window is disabled, i.e. when the update begins, to check
        // that the port is already closed before the loader needs it.
        connect(rig.controller.get(), &MainWindow::toggleWidgetInteraction, this, [&](bool enable) {
            if (!enable) {
                portFreeAtStart = !rig.link().isPortOpen();
            }
        });

        rig.controller->attemptFirmwareUpdate(image);
        QVERIFY(rig.waitFor([&] { return !page.isEmpty(); }));
        // The update puts the emulator into its boot loader before the loader runs.
        QVERIFY(rig.emulator.inBootLoader());
        QVERIFY(portFreeAtStart);
        QCOMPARE(page.at(0).at(1).toString(), "Firmware update finished.\n");
        QFile args(record);
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The loader writes its arguments into the record file one per line: the image, -c and the
        // emulator's device path.
        QCOMPARE(QString::fromLocal8Bit(args.readAll()).split('\n', Qt::SkipEmptyParts),
                 QStringList({image, "-c", rig.emulator.portPath()}));
    }
};

// Runs the tests with a non-GUI application object, which is enough because notices are recorded
// rather than shown.
QTEST_GUILESS_MAIN(CalibrationE2eTest)
#include "tst_calibration_e2e.moc"
