// The controller's entry for link chunks, without a device: chunks are handed to
// read_from_uart directly.
#include "controller/mainwindow.h"
#include "platform/timescale.h"
#include "record_bytes.h"
#include "settings/settingsmanager.h"

#include <QDir>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

constexpr int kRateIndex1000Hz = 0;

QByteArray badChunk()
{
    QByteArray chunk = recordbytes::record(1.0f, 1);
    chunk[39] = 0x54;
    return chunk;
}

} // namespace

class TestChunkEntry : public QObject
{
    Q_OBJECT
    std::unique_ptr<MainWindow> m_window;

    void feed(const QByteArray& chunk)
    {
        m_window->read_from_uart(quint64(chunk.size()), quint16(chunk.size()), chunk);
    }

private slots:
    void init()
    {
        kolix::platform::setTimeScale(0.01);
        m_window = std::make_unique<MainWindow>(qGuiApp);
        QDir data(m_window->getDocumentAddress() + "/Dunvarik_Measurement_Technologies/Data");
        for (const QString& name : data.entryList(QDir::Files))
            data.remove(name);
    }
    void cleanup() { m_window.reset(); }

    // Bad chunks 6 to 10 ask the link to clear its input; the 11th is logged and the count
    // starts over. Good chunks in between do not reset it. None marks the device connected
    // while the link holds no port: a chunk read before the port went can come after.
    void badChunksAskForAClearInput()
    {
        QSignalSpy clears(m_window.get(), &MainWindow::reset_read_buffer);
        QSignalSpy connected(m_window.get(), &MainWindow::isDeviceConnectedChanged);
        QList<int> clearedAt;
        for (int n = 1; n <= 22; ++n) {
            if (n == 3)
                feed(recordbytes::record(1.0f, 1)); // a good one does not reset the count
            if (n == 11 || n == 22)
                QTest::ignoreMessage(QtWarningMsg,
                                     "MainWindow::read_from_uart - Too many invalid packets, "
                                     "recovery should be triggered by SerialReader");
            const int before = clears.size();
            feed(badChunk());
            if (clears.size() > before)
                clearedAt << n;
        }
        QCOMPARE(clearedAt, (QList<int>{6, 7, 8, 9, 10, 17, 18, 19, 20, 21}));
        QCOMPARE(connected.size(), 0);
        QVERIFY(!m_window->isDeviceConnected());
    }

    // Live values need a configured device; a fresh controller shows none.
    void noLiveValuesBeforeConfiguration()
    {
        QSignalSpy live(m_window.get(), &MainWindow::newAnalogInputValuesAvailable);
        for (int i = 0; i < 45; ++i)
            feed(recordbytes::record(2.5f, quint32(1 + 50 * i)));
        QCOMPARE(live.size(), 0);
    }

    // While measuring, each accepted record goes out once with its time, a dropped one does
    // not, and a summary with the channels' units follows after 40 chunks.
    void measuringEmitsSamplesAndSummaries()
    {
        SettingsManager& settings = *m_window->getSettingsManager();
        settings.set_freq_sel(kRateIndex1000Hz);
        settings.set_an_in1_unit("mV");
        settings.set_ain_enable_1(true);
        settings.set_ain_enable_2(true);
        settings.set_ain_enable_3(true);
        settings.set_ain_enable_4(false);
        m_window->on_start_pushbutton_clicked();
        QTRY_VERIFY(m_window->isMeasurementBackendActive());

        QSignalSpy samples(m_window.get(), &MainWindow::newValueReceived);
        QSignalSpy summaries(m_window.get(), &MainWindow::newStatisticsDataAvailable);
        quint32 t = 1000;
        for (int c = 0; c < 40; ++c) {
            QByteArray chunk;
            for (int r = 0; r < 20; ++r, ++t) {
                const float v =
                    (c == 5 && r == 7) ? std::numeric_limits<float>::quiet_NaN() : float(t % 100);
                chunk += recordbytes::record({v, -v, 0.5f, 1e5f}, t);
            }
            feed(chunk);
        }
        QCOMPARE(samples.size(), 799);
        const auto first = samples.first()[0].value<DeviceStreamData>();
        const auto last = samples.last()[0].value<DeviceStreamData>();
        QCOMPARE(last.analogData,
                 (QList<float>{float(1799 % 100), -float(1799 % 100), 0.5f, 1e5f}));
        QVERIFY(qAbs(last.timeOfMeasurement - first.timeOfMeasurement - 0.799) < 1e-6);
        QCOMPARE(m_window->get_m_zaman(), last.timeOfMeasurement);

        QCOMPARE(summaries.size(), 1);
        const auto summary = summaries.first()[0].value<StatisticsData>();
        QCOMPARE(summary.values[0], QStringLiteral("99.0000 mV"));
        QCOMPARE(summary.maxs[1], QStringLiteral("0.0000 ") + settings.an_in2_unit());
        QCOMPARE(summary.mins[0], QStringLiteral("0.0000 mV"));
        QCOMPARE(summary.means[2], QStringLiteral("0.5000 ") + settings.an_in3_unit());
        QCOMPARE(summary.means[3], QString()); // channel 4 is off
    }

    // Which channels are saved decides whether a recording starts and what its rows hold;
    // a second start while recording only warns.
    void recordingStart_data()
    {
        QTest::addColumn<QList<bool>>("saved"); // channels 1..4, then temperature
        QTest::addColumn<bool>("startTwice");
        QTest::addColumn<int>("files");
        QTest::addColumn<QByteArray>("rowTail");
        QTest::newRow("nothing selected")
            << QList<bool>{false, false, false, false, false} << false << 0 << QByteArray();
        QTest::newRow("temperature only")
            << QList<bool>{false, false, false, false, true} << false << 1 << QByteArray(";;;;");
        QTest::newRow("channel 2 only") << QList<bool>{false, true, false, false, false} << false
                                        << 1 << QByteArray(";;-7.0000;;");
        QTest::newRow("started twice") << QList<bool>{true, true, true, true, false} << true << 1
                                       << QByteArray(";7.0000;-7.0000;0.5000;100000.0000");
    }
    void recordingStart()
    {
        QFETCH(QList<bool>, saved);
        QFETCH(bool, startTwice);
        QFETCH(int, files);
        QFETCH(QByteArray, rowTail);
        SettingsManager& settings = *m_window->getSettingsManager();
        settings.set_save_ain1_enable(saved[0]);
        settings.set_save_ain2_enable(saved[1]);
        settings.set_save_ain3_enable(saved[2]);
        settings.set_save_ain4_enable(saved[3]);
        settings.set_save_temperature_enable(saved[4]);
        settings.set_significant_digit(4);
        settings.set_freq_sel(kRateIndex1000Hz);
        m_window->on_start_pushbutton_clicked();
        QTRY_VERIFY(m_window->isMeasurementBackendActive());
        m_window->set_shouldRefreshPlot(false);

        QSignalSpy warnings(m_window.get(), &MainWindow::showWarningMessage);
        m_window->onSaveFilePushButtonClicked("n");
        if (startTwice)
            m_window->onSaveFilePushButtonClicked("again");
        QVERIFY(m_window->shouldRefreshPlot());
        QCOMPARE(m_window->isRecordingInProgress(), files > 0);
        QCOMPARE(warnings.size(), startTwice ? 1 : 0);
        if (startTwice)
            QCOMPARE(warnings[0][1].toString(),
                     QStringLiteral("Unable to access because file is open."));

        QByteArray chunk;
        for (quint32 t = 1; t <= 20; ++t)
            chunk += recordbytes::record({7.0f, -7.0f, 0.5f, 1e5f}, t);
        feed(chunk);
        m_window->onStopSavePushButtonClicked();

        const QDir data(m_window->getDocumentAddress() + "/Dunvarik_Measurement_Technologies/Data");
        const QStringList names = data.entryList(QDir::Files);
        QCOMPARE(names.size(), files);
        if (files == 0)
            return;
        QFile file(data.filePath(names.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 5 + 20 + 1);
        QCOMPARE(lines[1], QByteArray("Notes: n"));
        QCOMPARE(lines[5].split(';').value(1), QByteArray("0.000"));
        for (int i = 5; i < 25; ++i)
            QVERIFY2(lines[i].endsWith(rowTail), lines[i].constData());
    }

    // Whatever the link hands over (torn records, wrong lengths, garbage values and times),
    // each accepted record becomes one sample and one row, and nothing reads past a chunk.
    void arbitraryChunksWhileRecording_data()
    {
        QTest::addColumn<int>("rateIndex");
        QTest::newRow("1000 Hz") << 0;
        QTest::newRow("100 Hz") << 3;
        QTest::newRow("4 Hz") << 6;
    }
    void arbitraryChunksWhileRecording()
    {
        QFETCH(int, rateIndex);
        SettingsManager& settings = *m_window->getSettingsManager();
        settings.set_freq_sel(rateIndex);
        settings.set_save_ain1_enable(true);
        m_window->on_start_pushbutton_clicked();
        QTRY_VERIFY(m_window->isMeasurementBackendActive());
        m_window->onSaveFilePushButtonClicked("random");
        QVERIFY(m_window->isRecordingInProgress());

        QSignalSpy samples(m_window.get(), &MainWindow::newValueReceived);
        QRandomGenerator random(quint32(4711 + rateIndex));
        for (int i = 0; i < 1500; ++i) {
            QByteArray chunk(random.bounded(0, 900), Qt::Uninitialized);
            for (char& c : chunk)
                c = char(random.bounded(256));
            // Mostly well-formed starts, so the records behind them are decoded.
            if (chunk.size() >= 40 && random.bounded(4) != 0) {
                chunk[38] = char(0xAA);
                chunk[39] = char(0x55);
                if (random.bounded(2))
                    chunk.replace(0, 40, recordbytes::record(float(i), quint32(i + 1)));
            }
            feed(chunk); // a QByteArray of exactly its size: the sanitizers see any overread
        }
        m_window->onStopSavePushButtonClicked();

        const QDir data(m_window->getDocumentAddress() + "/Dunvarik_Measurement_Technologies/Data");
        const QStringList names = data.entryList(QDir::Files);
        QCOMPARE(names.size(), 1);
        QFile file(data.filePath(names.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count('\n'), 5 + samples.size());
        QVERIFY(samples.size() > 100);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestChunkEntry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chunk_entry.moc"
