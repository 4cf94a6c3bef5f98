// A measurement and its recording across the ways a link gets interrupted, against the device
// emulator in real time: the cable pulled and plugged back, a device that reboots, a stream
// that stalls and comes back, the measurement page left, a port that cannot be opened.
#include "tests/controller/fixture/controller_rig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

using kolix::emu::EmulatorFaults;
using kolix::emu::EmulatorOptions;
using kolix::test::ControllerRig;

namespace {

constexpr int kDownload = 1;
constexpr int k1000Hz = 0;
// What a sample's stamp may differ from the wall clock at its arrival: a chunk of 20 records
// at 1000 Hz plus the event loop of a loaded machine under a sanitizer.
constexpr qint64 kStampToleranceMs = 250;

struct Sample
{
    double time = 0.0; // the sample's stamp, seconds since the epoch
    qint64 wallMs = 0; // the wall clock when it arrived
};

struct Row
{
    qint64 timeMs = 0;    // the time column
    double sampleS = 0.0; // the recording clock column
};

QList<Row> readRows(const QString& path)
{
    QList<Row> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QList<QByteArray> lines = file.readAll().split('\n');
    const QLocale locale = QLocale::system();
    for (qsizetype i = 5; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(';');
        if (fields.size() < 2)
            continue;
        const QDateTime time =
            QDateTime::fromString(QString::fromUtf8(fields[0]), Qt::ISODateWithMs);
        rows.append({time.toMSecsSinceEpoch(), locale.toDouble(QString::fromUtf8(fields[1]))});
    }
    return rows;
}

// A controller measuring at 1000 Hz with a recording running, every sample noted with the
// wall clock at its arrival.
class MeasuringRig : public ControllerRig
{
public:
    explicit MeasuringRig(EmulatorOptions options = {}) : ControllerRig(std::move(options)) {}

    bool startRecording()
    {
        if (!start() || !connectDevice(kDownload))
            return false;
        settings().set_save_ain1_enable(true);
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
        return waitForMoreSamples(500);
    }

    bool waitForMoreSamples(qsizetype count)
    {
        const qsizetype target = samples.size() + count;
        return waitFor([&] { return samples.size() >= target; });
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

    // The first sample after the longest pause in the stamps from `from` on.
    qsizetype resumedAfterGap(qsizetype from) const
    {
        qsizetype at = from;
        double longest = 0.0;
        for (qsizetype i = qMax<qsizetype>(from, 1); i < samples.size(); ++i) {
            if (samples[i].time - samples[i - 1].time > longest) {
                longest = samples[i].time - samples[i - 1].time;
                at = i;
            }
        }
        return at;
    }

    // The time column and the recording clock column tell the same story, row by row.
    static QString columnFault(const QList<Row>& rows)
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

    QList<Sample> samples;
    QString recordingPath;
};

} // namespace

class InterruptionsE2eTest : public QObject
{
    Q_OBJECT

private slots:
    // The cable pulled for two seconds and plugged back: the device powers up again, its
    // clock starts from 0, the link re-opens the port, and the recording carries on with
    // the real gap in its time column.
    void replugDuringRecording()
    {
        MeasuringRig rig;
        QVERIFY(rig.startRecording());
        const qint64 unpluggedAt = QDateTime::currentMSecsSinceEpoch();
        rig.emulator.unplug();
        QVERIFY(rig.waitFor([&] { return !rig.controller->isDeviceConnected(); }));
        QTest::qWait(2000 - int(QDateTime::currentMSecsSinceEpoch() - unpluggedAt));
        const qsizetype before = rig.samples.size();
        QVERIFY(rig.emulator.replug());
        QVERIFY(rig.waitForMoreSamples(1000));

        QVERIFY(rig.controller->isRecordingInProgress());
        QVERIFY2(rig.warnings->isEmpty(), qPrintable(rig.lastWarningText()));
        const qsizetype resumed = rig.resumedAfterGap(before);
        QVERIFY2(rig.stampFault(resumed).isEmpty(), qPrintable(rig.stampFault(resumed)));
        const double gapS = rig.samples[resumed].time - rig.samples[resumed - 1].time;
        QVERIFY2(gapS > 2.0, qPrintable(QString::number(gapS)));

        rig.controller->onStopSavePushButtonClicked(); // the user's Stop: no message
        QVERIFY(rig.warnings->isEmpty());
        const QList<Row> rows = readRows(rig.recordingPath);
        QVERIFY2(MeasuringRig::columnFault(rows).isEmpty(),
                 qPrintable(MeasuringRig::columnFault(rows)));
    }

    // The device reboots mid-measurement and comes back stopped, at its power-up rate: the
    // stream returns at the measurement's rate, stamped on the wall clock.
    void deviceRebootMidMeasurement()
    {
        MeasuringRig rig;
        QVERIFY(rig.startRecording());
        const qsizetype before = rig.samples.size();
        rig.emulator.restartDevice();
        QVERIFY(rig.waitFor([&] { return !rig.emulator.isStreaming(); }));
        QVERIFY(rig.waitFor([&] { return rig.emulator.isStreaming(); }));
        QVERIFY(rig.waitForMoreSamples(1500));
        QCOMPARE(rig.emulator.rateCode(), k1000Hz);

        QVERIFY(rig.controller->isRecordingInProgress());
        QVERIFY2(rig.warnings->isEmpty(), qPrintable(rig.lastWarningText()));
        const qsizetype resumed = rig.resumedAfterGap(before);
        QVERIFY2(rig.stampFault(resumed).isEmpty(), qPrintable(rig.stampFault(resumed)));
        const qsizetype last = rig.samples.size() - 1;
        QVERIFY(qAbs(rig.samples[last].time - rig.samples[last - 1].time - 0.001) < 1e-6);
        rig.controller->onStopSavePushButtonClicked();
        const QList<Row> rows = readRows(rig.recordingPath);
        QVERIFY2(MeasuringRig::columnFault(rows).isEmpty(),
                 qPrintable(MeasuringRig::columnFault(rows)));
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
        const QList<Row> rows = readRows(rig.recordingPath);
        QVERIFY2(MeasuringRig::columnFault(rows).isEmpty(),
                 qPrintable(MeasuringRig::columnFault(rows)));
    }

    // A stream that stays away until the link closes and re-opens the port, then comes
    // back: the recording goes on, and the time column shows the real gap.
    void stallThatRecovers()
    {
        EmulatorOptions options;
        options.clock = kolix::emu::DeviceClock::FreeRunning;
        MeasuringRig rig(options);
        QVERIFY(rig.startRecording());
        QSignalSpy portState(&rig.link(), &serial_port::serial_port_state);
        EmulatorFaults faults = rig.emulator.faults();
        faults.silent = true;
        rig.emulator.setFaults(faults);
        // The link climbs from restarting the stream to closing and re-opening the port;
        // the stream returns right after the port is open again.
        QVERIFY(rig.waitFor(
            [&] {
                bool closed = false;
                for (const QList<QVariant>& report : portState) {
                    closed = closed || !report.at(0).toBool();
                    if (closed && report.at(0).toBool())
                        return true;
                }
                return false;
            },
            60000));
        const qsizetype before = rig.samples.size();
        faults.silent = false;
        rig.emulator.setFaults(faults);
        QVERIFY(rig.waitForMoreSamples(1000));

        QVERIFY(rig.controller->isRecordingInProgress());
        QVERIFY2(rig.warnings->isEmpty(), qPrintable(rig.lastWarningText()));
        const qsizetype resumed = rig.resumedAfterGap(before);
        QVERIFY2(rig.stampFault(resumed).isEmpty(), qPrintable(rig.stampFault(resumed)));
        rig.controller->onStopSavePushButtonClicked();
        const QList<Row> rows = readRows(rig.recordingPath);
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
