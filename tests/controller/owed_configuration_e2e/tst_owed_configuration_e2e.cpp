// Configuration frames on their way to the device when the cable is pulled: an imported
// configuration's block cut in its announce frame, early or near its end, or a page's setting
// dropped with the queue. The device runs on through the outage, its receiver keeping the start
// of whatever the cut left it (as one that never notices the USB side go). Back in time, the
// device ends up holding what the program shows, with nothing of the cut mixed in; not back in
// time, or closed by the user, the user is told which configuration the device may still hold.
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
constexpr float kOldXmin = -10.0f;
constexpr float kImportedXmin = -5.0f;
const QString kOldName = QStringLiteral("AI1");
const QString kImportedName = QStringLiteral("Imported");

const QString kImportToldText = QStringLiteral(
    "The connection to the device was lost before the imported configuration had reached it. "
    "The device may still hold the configuration it had before the import.\n\nConnect again "
    "with \"Upload to device\" to send it the configuration the program shows.");
const QString kChangeToldText = QStringLiteral(
    "The connection to the device was lost before a changed setting had reached it. The device "
    "may still hold the configuration it had before the change.\n\nConnect again with \"Upload "
    "to device\" to send it the configuration the program shows.");

enum class Cut
{
    AnnounceFrame,  // the cable goes after cutAt bytes of 31 00 00 00 00 01
    Block,          // after cutAt bytes of the block that follows it
    SettingInQueue, // a page's rate change still queued behind earlier frames
    Nothing,        // the block had reached the device whole
};

enum class Then
{
    Replug,     // back after two seconds, the device having run on
    NotBack,    // never back
    Disconnect, // the user disconnects while the link tries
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

} // namespace

Q_DECLARE_METATYPE(Cut)
Q_DECLARE_METATYPE(Then)

class OwedConfigurationE2eTest : public QObject
{
    Q_OBJECT

private slots:
    void configurationCutByALostPort_data()
    {
        QTest::addColumn<Cut>("cut");
        QTest::addColumn<int>("cutAt");
        QTest::addColumn<Then>("then");
        // The rate code the device streams at in the end: the one the block sent again
        // carries, or, with nothing sent again, the one the link restarted the stream at.
        QTest::addColumn<int>("rateCode");
        QTest::newRow("import cut inside its announce frame, back")
            << Cut::AnnounceFrame << 3 << Then::Replug << kNewRateCode;
        QTest::newRow("import cut after 300 bytes of its block, back")
            << Cut::Block << 300 << Then::Replug << kNewRateCode;
        QTest::newRow("import cut near the end of its block, back")
            << Cut::Block << 1164 << Then::Replug << kNewRateCode;
        QTest::newRow("a page's rate change dropped with the queue, back")
            << Cut::SettingInQueue << 0 << Then::Replug << kNewRateCode;
        QTest::newRow("import whose block had left, back")
            << Cut::Nothing << 0 << Then::Replug << kOldRateCode;
        QTest::newRow("import cut after 300 bytes of its block, not back")
            << Cut::Block << 300 << Then::NotBack << kOldRateCode;
        QTest::newRow("a page's rate change dropped, the user disconnects")
            << Cut::SettingInQueue << 0 << Then::Disconnect << kOldRateCode;
    }

    void configurationCutByALostPort()
    {
        QFETCH(Cut, cut);
        QFETCH(int, cutAt);
        QFETCH(Then, then);
        QFETCH(int, rateCode);
        EmulatorOptions options;
        options.configuration = deviceImage();
        options.faults.keepCutInputOnUnplug = true;
        ControllerRig rig(options);
        QVERIFY(rig.start());
        SettingsManager& s = rig.settings();

        // The file to import: the device's set-up with channel 1 scaled from -5, rate code 3 and
        // other names.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("imported.ini"));
        s.set_xmin_range_1(QStringLiteral("-5"));
        s.set_freq_sel(kNewRateCode);
        s.set_an_in1_name(kImportedName);
        rig.controller->saveConfigurationToFile(file);
        s.set_freq_sel(kOldRateCode);
        QVERIFY(rig.connectDevice(kDownload));
        QCOMPARE(s.an_in1_name(), kOldName);

        const bool imports = cut != Cut::SettingInQueue;
        EmulatorFaults faults = rig.emulator.faults();
        if (cut == Cut::AnnounceFrame)
            faults.unplugInsideAnnounceAfterBytes = cutAt;
        if (cut == Cut::Block)
            faults.unplugAfterPayloadBytes = cutAt;
        rig.emulator.setFaults(faults);
        switch (cut) {
        case Cut::AnnounceFrame:
        case Cut::Block:
            rig.controller->loadConfigurationFromFile_newGUI(file);
            QVERIFY(rig.waitFor([&] { return !rig.emulator.isPlugged(); }));
            break;
        case Cut::SettingInQueue:
            // The queue still busy with earlier frames (wake-ups here), so that the change
            // waits in it when the cable goes.
            rig.link().write_serial(frameHex("340000000000").repeated(50));
            s.set_freq_sel(kNewRateCode);
            rig.controller->onFrequencyChanged();
            rig.emulator.unplug();
            break;
        case Cut::Nothing:
            rig.controller->loadConfigurationFromFile_newGUI(file);
            QVERIFY(rig.waitFor([&] {
                return rig.link().pendingTxBytes() == 0 &&
                       rig.emulator.configuration().text(0) == kImportedName;
            }));
            rig.emulator.unplug();
            break;
        }
        QCOMPARE(s.an_in1_name(), imports ? kImportedName : kOldName);
        QCOMPARE(s.freq_sel(), kNewRateCode);
        QVERIFY(rig.waitFor([&] { return rig.controller->isReconnecting(); }));
        const qsizetype completed = rig.completed->size();

        if (then == Then::Disconnect) {
            rig.controller->disconnectFromDevice();
            QCOMPARE(rig.warnings->size(), 1);
            QCOMPARE(rig.lastWarningText(), kChangeToldText);
            QCOMPARE(rig.emulator.configuration().intSlot(33), rateCode);
            return;
        }
        if (then == Then::NotBack) {
            QElapsedTimer told;
            told.start();
            QVERIFY(rig.waitFor([&] { return !rig.warnings->isEmpty(); }, 60000));
            QCOMPARE(rig.warnings->size(), 1);
            QCOMPARE(rig.lastWarningText(), kImportToldText);
            // Nothing claims the import done, and the device has what it had.
            QCOMPARE(rig.completed->size(), completed);
            const ConfigurationImage device = rig.emulator.configuration();
            QCOMPARE(device.floatSlot(4), kOldXmin);
            QCOMPARE(device.intSlot(33), rateCode);
            QCOMPARE(device.text(0), kOldName);
            return;
        }

        QTest::qWait(kolix::platform::scaledMs(2000));
        QVERIFY(rig.emulator.replug(true));
        const float xmin = imports ? kImportedXmin : kOldXmin;
        const QString name = imports ? kImportedName : kOldName;
        QVERIFY(rig.waitFor(
            [&] {
                const ConfigurationImage device = rig.emulator.configuration();
                return device.floatSlot(4) == xmin && device.intSlot(33) == rateCode &&
                       device.text(0) == name && rig.link().pendingTxBytes() == 0 &&
                       !rig.controller->isReconnecting();
            },
            60000));
        // Nothing more on its way, and nothing of the cut mixed into what the device holds.
        QTest::qWait(kolix::platform::scaledMs(2000));
        QVERIFY2(rig.warnings->isEmpty(), qPrintable(rig.lastWarningText()));
        const QStringList wrong =
            differencesFromSentBlock(rig.emulator.configuration(), lastBlockSent(rig));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        QCOMPARE(rig.emulator.unknownFrameCount(), quint64(0));
        // One block reached the device whole: the one sent again, or the import that had left.
        QCOMPARE(blocksReceived(rig.emulator), 1);
        // The stream the link restored goes on.
        QVERIFY(rig.emulator.isStreaming());
        QVERIFY(rig.controller->isDeviceConnected());
    }
};

QTEST_GUILESS_MAIN(OwedConfigurationE2eTest)
#include "tst_owed_configuration_e2e.moc"
