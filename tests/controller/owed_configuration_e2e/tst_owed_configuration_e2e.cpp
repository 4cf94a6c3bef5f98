// Configuration frames on their way to the device when the cable is pulled: an imported
// configuration's block cut in its announce frame, early, near its end or in its last piece, a
// page's setting dropped with the queue, or an import or a typed setting made while the link is
// away. The device runs on through the outage, its receiver keeping the start of whatever the
// cut left it (as one that never notices the USB side go), or restarts with its stored set-up.
// Back, the device ends up holding what the program shows, with nothing of the cut mixed in;
// not back in time, or closed by the user, the user is told which configuration the device may
// still hold, and told again should it arrive after all. And a block under way leaves whole,
// whatever comes while it does: another import, a disconnect.
#include "controller/controller_timing.h"
#include "link/link_timing.h"
#include "tests/controller/fixture/controller_rig.h"

#include <QTemporaryDir>

using kolix::emu::ConfigurationImage;
using kolix::emu::EmulatorFaults;
using kolix::emu::EmulatorOptions;
using kolix::test::ControllerRig;
using kolix::test::frameHex;

namespace {

constexpr int kDownload = 1;
constexpr int kOldRateCode = 5;
constexpr int kNewRateCode = 3;
// The device streams at the idle rate until a measurement starts: a block sent into the stream
// carries that rate, whatever rate the settings hold for the measurement.
constexpr int kStreamRateCode = 5;
constexpr float kOldXmin = -10.0f;
constexpr float kImportedXmin = -5.0f;
constexpr float kSecondXmin = -2.0f;
constexpr float kTypedXmin = -7.0f;
const QString kOldName = QStringLiteral("AI1");
const QString kImportedName = QStringLiteral("Imported");
const QString kSecondName = QStringLiteral("Second");
constexpr int kBlockWithFrame = 6 + kolix::protocol::kConfigurationBlockSize;

const QString kImportToldText = QStringLiteral(
    "The connection to the device was lost before the imported configuration had reached it. "
    "The device may still hold the configuration it had before the import.\n\nConnect again "
    "with \"Upload to device\" to send it the configuration the program shows.");
const QString kChangeToldText = QStringLiteral(
    "The connection to the device was lost before a changed setting had reached it. The device "
    "may still hold the configuration it had before the change.\n\nConnect again with \"Upload "
    "to device\" to send it the configuration the program shows.");
const QString kArrivedText =
    QStringLiteral("The connection to the device is back, and the configuration the program "
                   "shows has now reached the device.");

enum class Cut
{
    AnnounceFrame,   // the cable goes after cutAt bytes of 31 00 00 00 00 01
    Block,           // after cutAt bytes of the block that follows it
    SettingInQueue,  // a page's rate change still queued behind earlier frames
    Nothing,         // the block had reached the device whole
    ImportWhileAway, // the cable goes first; the import is made while the link is away
    ChangeWhileAway, // the same with a setting typed on a page
};

enum class Then
{
    Replug,          // back after two seconds, the device having run on
    ReplugRestarted, // back after two seconds, the device restarted with its stored set-up
    NotBack,         // never back
    Disconnect,      // the user disconnects while the link tries
    BackAfterTold,   // back only once the user was told
};

enum class Meanwhile
{
    SecondImport, // another import while the block is under way
    Disconnect,   // the user disconnects while the block is under way
};

// The device before: channel 1 a DC voltage scaled from -10, rate code 5, named "AI1".
ConfigurationImage deviceImage()
{
    ConfigurationImage image = ConfigurationImage::defaults(404, 0x00C0FFEE);
    image.setIntSlot(0, 0);
    image.setIntSlot(33, kOldRateCode);
    image.setFloatSlot(4, kOldXmin);
    image.setText(0, kOldName);
    return image;
}

// A device holding that set-up, whose receiver keeps what an unplug cut.
EmulatorOptions cutKeepingDevice()
{
    EmulatorOptions options;
    options.configuration = deviceImage();
    options.faults.keepCutInputOnUnplug = true;
    return options;
}

// The host-owned slots of the device's image that differ from the block the program sent; the
// rate slot is the stream's, which the link sets as well.
QStringList differencesFromSentBlock(const ConfigurationImage& device, const QByteArray& block)
{
    const ConfigurationImage sent = ConfigurationImage::fromBytes(block);
    QStringList out;
    for (int i = 0; i < 80; ++i) {
        if (i != 33 && i != 78 && device.intSlot(i) != sent.intSlot(i))
            out << QStringLiteral("int %1: %2, sent %3")
                       .arg(i)
                       .arg(device.intSlot(i))
                       .arg(sent.intSlot(i));
    }
    for (int k = 0; k < 65; ++k) {
        if (device.floatSlot(k) != sent.floatSlot(k))
            out << QStringLiteral("float %1: %2, sent %3")
                       .arg(k)
                       .arg(device.floatSlot(k))
                       .arg(sent.floatSlot(k));
    }
    for (int j = 0; j < 17; ++j) {
        if (device.text(j) != sent.text(j))
            out << QStringLiteral("text %1: %2, sent %3").arg(j).arg(device.text(j), sent.text(j));
    }
    return out;
}

QByteArray lastBlockSent(const ControllerRig& rig)
{
    const QList<QByteArray> sent = rig.emitted();
    for (auto it = sent.crbegin(); it != sent.crend(); ++it) {
        if (it->size() == kolix::protocol::kConfigurationBlockSize)
            return *it;
    }
    return {};
}

qsizetype blocksReceived(const kolix::emu::DeviceEmulator& emulator)
{
    const auto frames = emulator.capturedFrames();
    return std::count_if(frames.begin(), frames.end(), [](const kolix::emu::CapturedFrame& f) {
        return f.name == QStringLiteral("CONFIG_PAYLOAD");
    });
}

bool deviceHolds(const kolix::emu::DeviceEmulator& emulator, float xmin, const QString& name)
{
    const ConfigurationImage device = emulator.configuration();
    return device.floatSlot(4) == xmin && device.text(0) == name;
}

// Runs the pump, which lives on this thread, beat by beat until at most `pending` bytes wait.
bool pumpUntilPending(serial_port& link, int pending)
{
    QElapsedTimer waited;
    waited.start();
    while (link.pendingTxBytes() > pending && waited.elapsed() < kolix::test::kExchangeTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return link.pendingTxBytes() <= pending;
}

// A file to import: the settings as they are, with channel 1 scaled from `xmin`, rate code 3 and
// the name `name`. The settings are left as they were.
QString writeImport(ControllerRig& rig, const QTemporaryDir& folder, const QString& fileName,
                    float xmin, const QString& name)
{
    SettingsManager& s = rig.settings();
    const QString xminBefore = s.xmin_range_1();
    const QString nameBefore = s.an_in1_name();
    const int rateBefore = s.freq_sel();
    const QString file = folder.filePath(fileName);
    s.set_xmin_range_1(QString::number(double(xmin)));
    s.set_freq_sel(kNewRateCode);
    s.set_an_in1_name(name);
    rig.controller->saveConfigurationToFile(file);
    s.set_xmin_range_1(xminBefore);
    s.set_an_in1_name(nameBefore);
    s.set_freq_sel(rateBefore);
    return file;
}

// Imports `file` (channel 1 from -5, "Imported") and waits until its block has reached the
// device and counts as delivered: nothing is owed after it.
bool importReachesDevice(ControllerRig& rig, const QString& file)
{
    rig.controller->loadConfigurationFromFile_newGUI(file);
    const bool arrived = rig.waitFor([&] {
        return rig.link().pendingTxBytes() == 0 &&
               deviceHolds(rig.emulator, kImportedXmin, kImportedName);
    });
    QTest::qWait(kolix::link::timing::kDeliveryConfirmMs + 500);
    return arrived;
}

// After everything sent has had time to count as delivered and anything more to come: the
// device holds the last block whole, nothing else mixed in, streaming at the program's rate.
void checkDeviceHoldsLastBlock(ControllerRig& rig, int blocks)
{
    const QStringList wrong =
        differencesFromSentBlock(rig.emulator.configuration(), lastBlockSent(rig));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    QCOMPARE(rig.emulator.unknownFrameCount(), quint64(0));
    QCOMPARE(blocksReceived(rig.emulator), blocks);
    QCOMPARE(rig.emulator.configuration().intSlot(33), kStreamRateCode);
    QVERIFY(rig.emulator.isStreaming());
    QVERIFY(rig.controller->isDeviceConnected());
}

} // namespace

Q_DECLARE_METATYPE(Cut)
Q_DECLARE_METATYPE(Then)
Q_DECLARE_METATYPE(Meanwhile)

class OwedConfigurationE2eTest : public QObject
{
    Q_OBJECT

private slots:
    void configurationCutByALostPort_data()
    {
        QTest::addColumn<Cut>("cut");
        QTest::addColumn<int>("cutAt");
        QTest::addColumn<Then>("then");
        // Blocks the device takes in whole, from the import on.
        QTest::addColumn<int>("blocks");
        QTest::newRow("import cut inside its announce frame, back")
            << Cut::AnnounceFrame << 3 << Then::Replug << 1;
        QTest::newRow("import cut after 300 bytes of its block, back")
            << Cut::Block << 300 << Then::Replug << 1;
        QTest::newRow("import cut near the end of its block, back")
            << Cut::Block << 1164 << Then::Replug << 1;
        QTest::newRow("import cut in its last piece, back")
            << Cut::Block << 1194 << Then::Replug << 1;
        QTest::newRow("import cut before its last byte, back")
            << Cut::Block << 1199 << Then::Replug << 1;
        QTest::newRow("a page's rate change dropped with the queue, back")
            << Cut::SettingInQueue << 0 << Then::Replug << 1;
        QTest::newRow("import whose block had left, back")
            << Cut::Nothing << 0 << Then::Replug << 2;
        QTest::newRow("import whose block had left, the device restarted")
            << Cut::Nothing << 0 << Then::ReplugRestarted << 2;
        QTest::newRow("import made while the link is away, back")
            << Cut::ImportWhileAway << 0 << Then::Replug << 1;
        QTest::newRow("setting typed while the link is away, back")
            << Cut::ChangeWhileAway << 0 << Then::Replug << 1;
        QTest::newRow("import cut after 300 bytes of its block, not back")
            << Cut::Block << 300 << Then::NotBack << 0;
        QTest::newRow("import cut in its last piece, not back")
            << Cut::Block << 1194 << Then::NotBack << 0;
        QTest::newRow("import cut before its last byte, not back")
            << Cut::Block << 1199 << Then::NotBack << 0;
        QTest::newRow("import made while the link is away, not back")
            << Cut::ImportWhileAway << 0 << Then::NotBack << 0;
        QTest::newRow("setting typed while the link is away, not back")
            << Cut::ChangeWhileAway << 0 << Then::NotBack << 0;
        QTest::newRow("a page's rate change dropped, the user disconnects")
            << Cut::SettingInQueue << 0 << Then::Disconnect << 0;
        QTest::newRow("import made while the link is away, the user disconnects")
            << Cut::ImportWhileAway << 0 << Then::Disconnect << 0;
        QTest::newRow("import cut after 300 bytes, back after the user was told")
            << Cut::Block << 300 << Then::BackAfterTold << 1;
    }

    void configurationCutByALostPort()
    {
        QFETCH(Cut, cut);
        QFETCH(int, cutAt);
        QFETCH(Then, then);
        QFETCH(int, blocks);
        ControllerRig rig(cutKeepingDevice());
        QVERIFY(rig.start());
        SettingsManager& s = rig.settings();

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file =
            writeImport(rig, folder, QStringLiteral("imported.ini"), kImportedXmin, kImportedName);
        QVERIFY(rig.connectDevice(kDownload));
        QCOMPARE(s.an_in1_name(), kOldName);

        const bool imports = cut != Cut::SettingInQueue && cut != Cut::ChangeWhileAway;
        EmulatorFaults faults = rig.emulator.faults();
        if (cut == Cut::AnnounceFrame)
            faults.unplugInsideAnnounceAfterBytes = cutAt;
        if (cut == Cut::Block)
            faults.unplugAfterPayloadBytes = cutAt;
        rig.emulator.setFaults(faults);
        QElapsedTimer sinceCut;
        switch (cut) {
        case Cut::AnnounceFrame:
        case Cut::Block:
            rig.controller->loadConfigurationFromFile_newGUI(file);
            QVERIFY(rig.waitFor([&] { return !rig.emulator.isPlugged(); }));
            sinceCut.start();
            break;
        case Cut::SettingInQueue:
            // The queue still busy with earlier frames (wake-ups here), so that the change
            // waits in it when the cable goes.
            rig.link().write_serial(frameHex("340000000000").repeated(50));
            s.set_freq_sel(kNewRateCode);
            rig.controller->onFrequencyChanged();
            rig.emulator.unplug();
            sinceCut.start();
            break;
        case Cut::Nothing:
            QVERIFY(importReachesDevice(rig, file));
            rig.emulator.unplug();
            sinceCut.start();
            break;
        case Cut::ImportWhileAway:
        case Cut::ChangeWhileAway:
            rig.emulator.unplug();
            sinceCut.start();
            QVERIFY(rig.waitFor(
                [&] { return rig.controller->isReconnecting() && !rig.link().isPortOpen(); }));
            if (cut == Cut::ImportWhileAway) {
                rig.controller->loadConfigurationFromFile_newGUI(file);
            } else {
                // A page writes its setting; with the device away it sends nothing itself.
                s.set_xmin_range_1(QString::number(double(kTypedXmin)));
            }
            break;
        }
        QCOMPARE(s.an_in1_name(), imports ? kImportedName : kOldName);
        QVERIFY(rig.waitFor([&] { return rig.controller->isReconnecting(); }));
        const qsizetype completed = rig.completed->size();
        const bool changed = cut == Cut::SettingInQueue || cut == Cut::ChangeWhileAway;
        const QString toldText = changed ? kChangeToldText : kImportToldText;

        if (then == Then::Disconnect) {
            rig.controller->disconnectFromDevice();
            QCOMPARE(rig.warnings->size(), 1);
            QCOMPARE(rig.lastWarningText(), toldText);
            QVERIFY(deviceHolds(rig.emulator, kOldXmin, kOldName));
            return;
        }
        if (then == Then::NotBack || then == Then::BackAfterTold) {
            QVERIFY(rig.waitFor([&] { return !rig.warnings->isEmpty(); }, 60000));
            // Told once the link had one configuration wait to come back (after the time it
            // keeps the port of a cut payload closed on purpose): not before, not long after.
            const qint64 toldAfter = sinceCut.elapsed();
            const qint64 wait =
                kolix::platform::scaledMs(kolix::controller::timing::kConfigurationWaitMs);
            const qint64 hold = cut == Cut::AnnounceFrame || cut == Cut::Block
                                    ? kolix::link::timing::kCutPayloadSilenceMs
                                    : 0;
            // (A coarse timer may fire up to 5 % early.)
            QVERIFY2(toldAfter >= wait * 95 / 100, qPrintable(QString::number(toldAfter)));
            QVERIFY2(toldAfter <= wait + hold + 5000, qPrintable(QString::number(toldAfter)));
            QCOMPARE(rig.warnings->size(), 1);
            QCOMPARE(rig.lastWarningText(), toldText);
            // Nothing claims the import done, and the device has what it had.
            QCOMPARE(rig.completed->size(), completed);
            QVERIFY(deviceHolds(rig.emulator, kOldXmin, kOldName));
            if (then == Then::NotBack)
                return;
        } else {
            QTest::qWait(kolix::platform::scaledMs(2000));
        }

        QVERIFY(rig.emulator.replug(then != Then::ReplugRestarted));
        const float xmin = imports                       ? kImportedXmin
                           : cut == Cut::ChangeWhileAway ? kTypedXmin
                                                         : kOldXmin;
        const QString name = imports ? kImportedName : kOldName;
        QVERIFY(rig.waitFor(
            [&] {
                return deviceHolds(rig.emulator, xmin, name) && rig.link().pendingTxBytes() == 0 &&
                       !rig.controller->isReconnecting();
            },
            60000));
        QTest::qWait(kolix::link::timing::kDeliveryConfirmMs + 1000);
        if (then == Then::BackAfterTold) {
            // What the user reads last is true.
            QCOMPARE(rig.warnings->size(), 2);
            QCOMPARE(rig.lastWarningText(), kArrivedText);
        } else {
            QVERIFY2(rig.warnings->isEmpty(), qPrintable(rig.lastWarningText()));
        }
        checkDeviceHoldsLastBlock(rig, blocks);
    }

    void blockUnderWayLeavesWhole_data()
    {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::addColumn<int>("afterBytes"); // of the block, in whole pieces
        QTest::addColumn<bool>("sentAgain"); // the block under way is one sent after a replug
        QTest::newRow("a second import early in the first's block")
            << Meanwhile::SecondImport << 300 << false;
        QTest::newRow("a second import late in the first's block")
            << Meanwhile::SecondImport << 996 << false;
        QTest::newRow("an import while a block is sent again")
            << Meanwhile::SecondImport << 300 << true;
        QTest::newRow("disconnect early in an import's block")
            << Meanwhile::Disconnect << 300 << false;
        QTest::newRow("disconnect while a block is sent again")
            << Meanwhile::Disconnect << 300 << true;
    }

    void blockUnderWayLeavesWhole()
    {
        QFETCH(Meanwhile, meanwhile);
        QFETCH(int, afterBytes);
        QFETCH(bool, sentAgain);
        ControllerRig rig(cutKeepingDevice());
        QVERIFY(rig.start());
        SettingsManager& s = rig.settings();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString first =
            writeImport(rig, folder, QStringLiteral("first.ini"), kImportedXmin, kImportedName);
        const QString second =
            writeImport(rig, folder, QStringLiteral("second.ini"), kSecondXmin, kSecondName);
        QVERIFY(rig.connectDevice(kDownload));

        if (sentAgain) {
            // The import reaches the device; the cable goes and comes back, and the whole block
            // goes again.
            QVERIFY(importReachesDevice(rig, first));
            rig.emulator.unplug();
            QVERIFY(rig.waitFor([&] { return rig.controller->isReconnecting(); }));
            QTest::qWait(kolix::platform::scaledMs(2000));
            rig.emulator.clearCapture();
            QVERIFY(rig.emulator.replug(true));
            QVERIFY(
                rig.waitFor([&] { return rig.link().pendingTxBytes() >= kBlockWithFrame; }, 60000));
        } else {
            rig.controller->loadConfigurationFromFile_newGUI(first);
        }
        QVERIFY(pumpUntilPending(rig.link(), rig.link().pendingTxBytes() - 6 - afterBytes));
        QVERIFY(rig.link().pendingTxBytes() > 0);

        if (meanwhile == Meanwhile::Disconnect) {
            rig.controller->disconnectFromDevice();
            // The block under way was finished before the device was stopped: it holds it, and
            // there is nothing to tell.
            QVERIFY(rig.waitFor(
                [&] { return deviceHolds(rig.emulator, kImportedXmin, kImportedName); }));
            QVERIFY2(rig.warnings->isEmpty(), qPrintable(rig.lastWarningText()));
            QCOMPARE(rig.emulator.unknownFrameCount(), quint64(0));
            QVERIFY(!rig.emulator.isStarted());
            // The device counts nothing new into a half-received block: connecting again reads
            // its configuration.
            QTest::qWait(kolix::platform::scaledMs(1500));
            QVERIFY(rig.connectDevice(kDownload));
            QCOMPARE(s.an_in1_name(), kImportedName);
            QCOMPARE(s.xmin_range_1(), QStringLiteral("-5"));
            QVERIFY2(rig.warnings->isEmpty(), qPrintable(rig.lastWarningText()));
            return;
        }

        rig.controller->loadConfigurationFromFile_newGUI(second);
        QCOMPARE(s.an_in1_name(), kSecondName);
        QVERIFY(rig.waitFor([&] {
            return deviceHolds(rig.emulator, kSecondXmin, kSecondName) &&
                   rig.link().pendingTxBytes() == 0;
        }));
        QTest::qWait(kolix::link::timing::kDeliveryConfirmMs + 1000);
        QVERIFY2(rig.warnings->isEmpty(), qPrintable(rig.lastWarningText()));
        // The first block, then the second, each whole; nothing taken as a command.
        checkDeviceHoldsLastBlock(rig, 2);
    }
};

QTEST_GUILESS_MAIN(OwedConfigurationE2eTest)
#include "tst_owed_configuration_e2e.moc"
