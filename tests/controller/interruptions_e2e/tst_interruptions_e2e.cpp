// A measurement and its recording across the ways a link gets interrupted, against the device
// emulator: a stream that stalls and comes back, the cable pulled and plugged back (the device
// keeping its clock or powering up again), a device that reboots, a device gone for good; also
// the measurement page left and a port that cannot be opened. Built once for each kind of
// device clock (KOLIX_TEST_DEVICE_CLOCK): one that counts samples, one that runs free.
#include "tests/controller/fixture/controller_rig.h"
#include "tests/controller/interruptions_e2e/recording_truth.h"

#include <QDateTime>
#include <QDir>

using kolix::emu::DeviceClock;
using kolix::emu::EmulatorFaults;
using kolix::emu::EmulatorOptions;
using kolix::emu::Waveform;
using kolix::test::ControllerRig;

namespace {

constexpr DeviceClock kClock = KOLIX_TEST_DEVICE_CLOCK;
constexpr int kDownload = 1;
constexpr int k1000Hz = 0;
// What a sample's stamp may differ from the wall clock at its arrival: a chunk of 20 records
// at 1000 Hz plus the event loop of a loaded machine under a sanitizer.
constexpr qint64 kStampToleranceMs = 250;
// The time scale of a device gone for good: the link's re-open ladder takes three minutes.
constexpr double kGoneTimeScale = 0.1;

struct Sample
{
    double time = 0.0; // the sample's stamp, seconds since the epoch
    qint64 wallMs = 0; // the wall clock when it arrived
};

// A controller measuring at 1000 Hz with a recording running, every sample noted with the
// wall clock at its arrival. Channel 1 counts the device's records and channel 2 carries when
// each was sampled, so the recording can be held against the truth.
class MeasuringRig : public ControllerRig
{
public:
    explicit MeasuringRig(EmulatorOptions options = {}) : ControllerRig(withTruth(options)) {}

    static EmulatorOptions withTruth(EmulatorOptions options)
    {
        options.clock = kClock;
        options.waveforms[0] = Waveform::ramp(0.0, 1.0);
        options.waveforms[1] = Waveform::sampleClock();
        return options;
    }

    bool startRecording()
    {
        if (!start() || !connectDevice(kDownload))
            return false;
        settings().set_save_ain1_enable(true);
        settings().set_save_ain2_enable(true);
        settings().set_freq_sel(k1000Hz);
        QObject::connect(
            controller.get(), &MainWindow::newValueReceived, controller.get(),
            [this](const DeviceStreamData& data) {
                samples.append({data.timeOfMeasurement, QDateTime::currentMSecsSinceEpoch()});
            });
        controller->on_start_pushbutton_clicked();
        if (!waitFor([&] { return controller->isMeasurementBackendActive(); }))
            return false;
        const QString data = controller->getDocumentAddress() +
                             QStringLiteral("/Dunvarik_Measurement_Technologies/Data");
        const QStringList before = QDir(data).entryList({"*_Save_part_0.csv"}, QDir::Files);
        controller->onSaveFilePushButtonClicked(QStringLiteral("interrupted"));
        QStringList parts = QDir(data).entryList({"*_Save_part_0.csv"}, QDir::Files);
        for (const QString& old : before)
            parts.removeAll(old);
        if (!controller->isRecordingInProgress() || parts.size() != 1)
            return false;
        recordingPath = data + "/" + parts.first();
        return waitForMoreSamples(1000);
    }

    bool waitForMoreSamples(qsizetype count, int timeoutMs = kolix::test::kExchangeTimeoutMs)
    {
        const qsizetype target = samples.size() + count;
        return waitFor([&] { return samples.size() >= target; }, timeoutMs);
    }

    // No sample was stamped ahead of the wall clock of its arrival or before the one before
    // it, and every sample from the first after an interruption on was stamped near that
    // wall clock. (Records that waited in a part-filled chunk through the interruption
    // arrive late but carry their true, earlier time.)
    QString stampFault(qsizetype resumedFrom) const
    {
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const qint64 offMs = qRound64(samples[i].time * 1000.0) - samples[i].wallMs;
            if (offMs > kStampToleranceMs || (i >= resumedFrom && offMs < -kStampToleranceMs))
                return QStringLiteral("sample %1 of %2 (resumed from %3) stamped %4 ms off the "
                                      "wall clock")
                    .arg(i)
                    .arg(samples.size())
                    .arg(resumedFrom)
                    .arg(offMs);
            if (i > 0 && samples[i].time < samples[i - 1].time)
                return QStringLiteral("sample %1 stamped before the one before").arg(i);
        }
        return {};
    }

    // The time column and the recording clock column tell the same story, row by row.
    static QString columnFault(const QList<kolix::test::TruthRow>& rows)
    {
        if (rows.size() < 2)
            return QStringLiteral("only %1 rows").arg(rows.size());
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const double byTime = double(rows[i].timeMs - rows[0].timeMs);
            const double bySample = (rows[i].sampleS - rows[0].sampleS) * 1000.0;
            if (qAbs(byTime - bySample) > 2.0)
                return QStringLiteral("row %1: time column says %2 ms, sample column %3 ms")
                    .arg(i)
                    .arg(byTime)
                    .arg(bySample);
            if (rows[i].timeMs < rows[i - 1].timeMs)
                return QStringLiteral("row %1 goes back in time").arg(i);
        }
        return {};
    }

    // From now on, notes what the window shows at every change of the connection, the
    // reconnecting and the recording.
    void watchWhatIsShown()
    {
        shownClock.start();
        shown.clear();
        linkStoppedAtMs = -1;
        auto note = [this] {
            const qint64 nowMs = noteLinkState();
            shown.append({nowMs, controller->isDeviceConnected(), controller->isReconnecting(),
                          controller->isRecordingInProgress()});
        };
        note();
        for (auto changed :
             {&MainWindow::isDeviceConnectedChanged, &MainWindow::isReconnectingChanged,
              &MainWindow::isRecordingInProgressChanged})
            QObject::connect(controller.get(), changed, controller.get(), note);
    }

    // Notes whether the link has stopped trying (it no longer sends) and returns the time.
    // The link stops, then signals it, and the controller's own slots react before any of the
    // test's: the first to see the link stopped is then a change of the window within that
    // reaction, which no clock reading taken after the signal would place after the stop.
    qint64 noteLinkState()
    {
        const qint64 nowMs = shownClock.elapsed();
        if (linkStoppedAtMs < 0 && !link().isConnectEnabled())
            linkStoppedAtMs = nowMs;
        return nowMs;
    }

    // Milliseconds from watchWhatIsShown() until the window first said it reconnects, or -1.
    qint64 reconnectingShownAfterMs() const
    {
        for (const Shown& s : shown) {
            if (s.reconnecting)
                return s.atMs;
        }
        return -1;
    }

    // The window never said "not connected" while the link was still at work, and the
    // recording went on.
    QString shownFault() const
    {
        for (const Shown& s : shown) {
            if (!s.connected && !s.reconnecting)
                return QStringLiteral("after %1 ms the window said: not connected").arg(s.atMs);
            if (!s.recording)
                return QStringLiteral("after %1 ms the recording had ended").arg(s.atMs);
        }
        return {};
    }

    struct Shown
    {
        qint64 atMs = 0;
        bool connected = false;
        bool reconnecting = false;
        bool recording = false;
    };
    QElapsedTimer shownClock;
    QList<Shown> shown;
    // When the link was first seen to have stopped trying, or -1.
    qint64 linkStoppedAtMs = -1;
    QList<Sample> samples;
    QString recordingPath;
};

enum class Interruption
{
    Stall,         // the device silent with the port open, then streaming again
    ReplugKeeping, // the cable pulled and plugged back; the device ran on with its clock
    ReplugRestart, // the same, and the device powered up again
    Reboot,        // the device restarts; the port stays
};

} // namespace

Q_DECLARE_METATYPE(Interruption)

class InterruptionsE2eTest : public QObject
{
    Q_OBJECT

private slots:
    // Each interruption the link recovers from, for each kind of device clock: the recording
    // goes on, its time column stays with the wall clock and shows every gap with its real
    // length where it was and nowhere else, never steps back, and no record is lost beyond
    // the outage. Prints the lag at the end and the rows lost.
    void recoverableInterruption_data()
    {
        QTest::addColumn<Interruption>("interruption");
        QTest::addColumn<int>("outageMs");
        QTest::addColumn<double>("timeScale");
        const QByteArray c = kolix::emu::deviceClockName(kClock).toLatin1();
        QTest::newRow(c + ", stall") << Interruption::Stall << 4000 << 0.2;
        QTest::newRow(c + ", stall in real time") << Interruption::Stall << 8000 << 1.0;
        QTest::newRow(c + ", replug, clock kept") << Interruption::ReplugKeeping << 2000 << 0.2;
        QTest::newRow(c + ", replug, device restarted")
            << Interruption::ReplugRestart << 2000 << 0.2;
        QTest::newRow(c + ", reboot") << Interruption::Reboot << 0 << 0.2;
    }
    void recoverableInterruption()
    {
        QFETCH(Interruption, interruption);
        QFETCH(int, outageMs);
        QFETCH(double, timeScale);
        MeasuringRig rig;
        kolix::platform::setTimeScale(timeScale);
        QVERIFY(rig.startRecording());

        QElapsedTimer outage;
        outage.start();
        const qint64 outageStartMs = QDateTime::currentMSecsSinceEpoch();
        rig.watchWhatIsShown();
        EmulatorFaults faults = rig.emulator.faults();
        switch (interruption) {
        case Interruption::Stall:
            faults.silent = true;
            rig.emulator.setFaults(faults);
            break;
        case Interruption::ReplugKeeping:
        case Interruption::ReplugRestart:
            rig.emulator.unplug();
            break;
        case Interruption::Reboot:
            rig.emulator.restartDevice();
            break;
        }
        QVERIFY(rig.waitFor([&] { return outage.elapsed() >= outageMs; }, outageMs + 5000));
        switch (interruption) {
        case Interruption::Stall:
            faults.silent = false;
            rig.emulator.setFaults(faults);
            break;
        case Interruption::ReplugKeeping:
        case Interruption::ReplugRestart:
            QVERIFY(rig.emulator.replug(interruption == Interruption::ReplugKeeping));
            break;
        case Interruption::Reboot:
            break;
        }
        const qsizetype before = rig.samples.size();
        QVERIFY(rig.waitFor([&] { return rig.samples.size() > before; }, 60000));
        QVERIFY(rig.waitForMoreSamples(1500));

        // Told nothing but that the link reconnects (unless it never had to: a real-time
        // stall may end before the link looks), never "not connected", the recording on.
        QVERIFY(rig.controller->isRecordingInProgress());
        QVERIFY2(rig.warnings->isEmpty(), qPrintable(rig.lastWarningText()));
        QVERIFY2(rig.shownFault().isEmpty(), qPrintable(rig.shownFault()));
        const qint64 reconnectingAfterMs = rig.reconnectingShownAfterMs();
        if (interruption != Interruption::Stall || timeScale < 1.0)
            QVERIFY(reconnectingAfterMs >= 0);
        // A device that kept its clock streams again while the link's init sequence still runs
        // (it restarts the stream): the link says it reconnects until that sequence is done.
        QVERIFY(rig.waitFor([&] { return !rig.controller->isReconnecting(); }, 30000));
        QVERIFY(rig.controller->isDeviceConnected());
        const qint64 startIndex = qint64(rig.emulator.recordIndexAtStart());
        rig.controller->onStopSavePushButtonClicked(); // the user's Stop: no message
        QVERIFY(rig.warnings->isEmpty());

        const auto rows = kolix::test::readTruthRows(rig.recordingPath);
        const auto report =
            kolix::test::compareWithTruth(rows, startIndex, outageStartMs, kStampToleranceMs);
        qInfo().noquote() << QStringLiteral("FIGURE case=\"%1\" lag_at_end_s=%2 rows_lost=%3 "
                                            "gaps=%4 reconnecting_shown_after_s=%5")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()))
                                 .arg(double(report.lagAtEndMs) / 1000.0, 0, 'f', 3)
                                 .arg(report.rowsLost)
                                 .arg(report.gaps)
                                 .arg(reconnectingAfterMs < 0
                                          ? QStringLiteral("never")
                                          : QString::number(reconnectingAfterMs / 1000.0, 'f', 1));
        QVERIFY2(report.faults.isEmpty(), qPrintable(report.faults.join('\n')));
        QVERIFY(qAbs(report.lagAtEndMs) < 1000);
        QCOMPARE(report.rowsLost, 0);
        QVERIFY2(MeasuringRig::columnFault(rows).isEmpty(),
                 qPrintable(MeasuringRig::columnFault(rows)));
    }

    // A device gone for good: while the link tries to get it back the window says so and the
    // recording goes on; when the link gives up, or the user stops it with Disconnect, the
    // recording ends with the message at once, and the link stays closed, even to a device
    // that turns up again on the same path.
    void deviceGoneForGood_data()
    {
        QTest::addColumn<bool>("userStops");
        const QByteArray c = kolix::emu::deviceClockName(kClock).toLatin1();
        QTest::newRow(c + ", the link gives up") << false;
        QTest::newRow(c + ", the user disconnects") << true;
    }
    void deviceGoneForGood()
    {
        QFETCH(bool, userStops);
        MeasuringRig rig;
        // The link's re-open ladder takes three minutes: a tenth of it here.
        kolix::platform::setTimeScale(kGoneTimeScale);
        QVERIFY(rig.startRecording());
        QSignalSpy gaveUp(&rig.link(), &serial_port::recoveryNeeded);
        qint64 toldAtMs = -1;
        QObject::connect(&rig.link(), &serial_port::recoveryNeeded, rig.controller.get(),
                         [&] { rig.noteLinkState(); });
        QObject::connect(rig.controller.get(), &MainWindow::showWarningMessage,
                         rig.controller.get(), [&] { toldAtMs = rig.noteLinkState(); });

        rig.watchWhatIsShown();
        const qint64 outageStartMs = QDateTime::currentMSecsSinceEpoch();
        rig.emulator.unplug();
        QVERIFY(rig.waitFor([&] { return rig.controller->isReconnecting(); }));
        const qint64 reconnectingAfterMs = rig.shownClock.elapsed();
        QVERIFY(rig.waitFor([&] { return rig.shownClock.elapsed() > 1000; }));
        QVERIFY(rig.warnings->isEmpty());
        QVERIFY2(rig.shownFault().isEmpty(), qPrintable(rig.shownFault()));

        qint64 stoppedAtMs = -1;
        if (userStops) {
            stoppedAtMs = rig.shownClock.elapsed();
            rig.controller->disconnectFromDevice();
        } else {
            QVERIFY(rig.waitFor([&] { return !gaveUp.isEmpty(); }, 120000));
            stoppedAtMs = rig.linkStoppedAtMs;
            QVERIFY(stoppedAtMs >= 0);
        }
        // At once: the message, the recording closed, nothing shown as reconnecting.
        QCOMPARE(rig.warnings->size(), 1);
        const qint64 toldAfterMs = toldAtMs - stoppedAtMs;
        QVERIFY2(toldAfterMs >= 0 && toldAfterMs < 1000, qPrintable(QString::number(toldAfterMs)));
        const QString text = rig.lastWarningText();
        QVERIFY2(text.contains(userStops ? QStringLiteral("device was disconnected")
                                         : QStringLiteral("could not be restored")),
                 qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(rig.recordingPath)), qPrintable(text));
        QVERIFY(!rig.controller->isRecordingInProgress());
        QVERIFY(!rig.controller->isReconnecting());
        QVERIFY(!rig.controller->isDeviceConnected());
        QVERIFY(rig.shown.last().atMs >= stoppedAtMs);

        // The device turns up again on the same path: the link stays closed.
        QVERIFY(rig.emulator.replug());
        QTest::qWait(kolix::platform::scaledMs(20000));
        QVERIFY(!rig.emulator.isHostConnected());
        QVERIFY(!rig.controller->isDeviceConnected());
        QVERIFY(!rig.controller->isReconnecting());
        QCOMPARE(rig.warnings->size(), 1);
        QCOMPARE(gaveUp.size(), userStops ? 0 : 1);

        const auto rows = kolix::test::readTruthRows(rig.recordingPath);
        const auto report =
            kolix::test::compareWithTruth(rows, 0, outageStartMs, kStampToleranceMs);
        qInfo().noquote() << QStringLiteral("FIGURE case=\"%1\" reconnecting_shown_after_s=%2 "
                                            "ended_after_s=%3 told_after_ms=%4 lag_at_end_s=%5")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()))
                                 .arg(reconnectingAfterMs / 1000.0, 0, 'f', 1)
                                 .arg(stoppedAtMs / 1000.0, 0, 'f', 1)
                                 .arg(toldAfterMs)
                                 .arg(double(report.lagAtEndMs) / 1000.0, 0, 'f', 3);
        QVERIFY2(report.faults.isEmpty(), qPrintable(report.faults.join('\n')));
    }

    // A device that restarted by itself and streams on at its power-up rate is told the
    // measurement's rate again; the records of either rate are stamped on their real period.
    void deviceStreamingAtAnotherRate()
    {
        MeasuringRig rig;
        QVERIFY(rig.startRecording());
        const qsizetype before = rig.samples.size();
        kolix::emu::ConfigurationImage image = rig.emulator.configuration();
        image.setIntSlot(kolix::emu::ConfigurationImage::kSlotRate, 5); // 20 Hz
        rig.emulator.setConfiguration(image);
        QVERIFY(rig.waitFor([&] { return rig.emulator.rateCode() != k1000Hz; }));
        QVERIFY(rig.waitFor([&] { return rig.emulator.rateCode() == k1000Hz; }));
        // Records of the slow stretch waited up to a second for their chunk to fill: they
        // are checked for order only, the ones after the chunk in flight for time too.
        const qsizetype back = rig.samples.size() + 40;
        QVERIFY(rig.waitForMoreSamples(1000));

        QVERIFY(rig.controller->isRecordingInProgress());
        QVERIFY(rig.samples.size() > before);
        QVERIFY2(rig.stampFault(back).isEmpty(), qPrintable(rig.stampFault(back)));
        rig.controller->onStopSavePushButtonClicked();
        const auto rows = kolix::test::readTruthRows(rig.recordingPath);
        QVERIFY2(MeasuringRig::columnFault(rows).isEmpty(),
                 qPrintable(MeasuringRig::columnFault(rows)));
    }

    // Any end of a recording other than the user's Stop is told at once: why, and where
    // what was recorded is.
    void recordingEndIsTold_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("why"); // empty: no message
        QTest::newRow("the user's Stop") << 0 << QString();
        QTest::newRow("measurement page left") << 1 << QStringLiteral("measurement page was left");
        QTest::newRow("device disconnected") << 2 << QStringLiteral("device was disconnected");
    }
    void recordingEndIsTold()
    {
        QFETCH(int, how);
        QFETCH(QString, why);
        MeasuringRig rig;
        QVERIFY(rig.startRecording());
        if (how == 0)
            rig.controller->onStopSavePushButtonClicked();
        else if (how == 1)
            rig.controller->on_stop_pushbutton_clicked();
        else
            rig.controller->disconnectFromDevice();
        QVERIFY(!rig.controller->isRecordingInProgress());
        if (why.isEmpty()) {
            QVERIFY(rig.warnings->isEmpty());
            return;
        }
        QCOMPARE(rig.warnings->size(), 1);
        const QString text = rig.lastWarningText();
        QVERIFY2(text.contains(why), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(rig.recordingPath)), qPrintable(text));
    }

    // A port that cannot be opened ends the connect at once, naming the port and the reason.
    void unopenablePortIsReportedAtOnce()
    {
        ControllerRig rig;
        QVERIFY(rig.start(false));
        const QString missing = QDir::tempPath() + QStringLiteral("/no-such-kolix-port");
        qputenv("KOLIX_PORT", missing.toLocal8Bit());
        QElapsedTimer clock;
        clock.start();
        rig.controller->onConnectToDeviceButtonClicked(kDownload);
        QVERIFY(rig.waitFor([&] { return !rig.warnings->isEmpty(); }, 1000));
        QVERIFY(clock.elapsed() < 1000);
        const QString text = rig.lastWarningText();
        QVERIFY2(text.contains(missing), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("No such file or directory")), qPrintable(text));
        QVERIFY(rig.busy->isEmpty()); // never "Connecting to device..."
        QVERIFY(!rig.controller->isDeviceConnected());
    }
};

QTEST_GUILESS_MAIN(InterruptionsE2eTest)
#include "tst_interruptions_e2e.moc"
