// Records from the device emulator through the real link and controller, then reads the CSV
// parts back. Built twice: with the system language English (all rates, the failure cases)
// and Turkish (decimal commas, translated header words).
#include "controller/csv_format.h"
#include "controller/mainwindow.h"
#include "platform/timescale.h"
#include "settings/settingsmanager.h"
#include "tests/controller/fixture/controller_rig.h"
#include "tests/controller/fixture/file_size_limit.h"
#include "tests/controller/fixture/small_disk.h"
#include "tests/support/cost_meter.h"
#include "tools/emulator/device_emulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <algorithm>

#include <optional>

using kolix::emu::DeviceEmulator;
using kolix::emu::EmulatorOptions;
using kolix::emu::Waveform;
using kolix::test::ControllerRig;
using kolix::test::FileSizeLimit;
using kolix::test::SmallDisk;

namespace {

constexpr int kRates[] = {1000, 500, 200, 100, 50, 20, 4}; // by rate index
constexpr int kDownloadMode = 1;
constexpr int kWaitMs = 20000; // generous: the suite runs in parallel and under sanitizers

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct CsvParts
{
    QList<QByteArray> headers; // the five lines of each part, BOM included
    QList<QList<QByteArray>> rows;
};

// Reads every part of the recording whose part 0 is `part0`, in order.
CsvParts readParts(const QString& part0)
{
    CsvParts parts;
    for (int n = 0;; ++n) {
        QString path = part0;
        path.replace(QLatin1String("_Save_part_0.csv"), QStringLiteral("_Save_part_%1.csv").arg(n));
        if (!QFile::exists(path))
            break;
        QByteArray bytes = readAll(path);
        if (bytes.contains('\0'))
            bytes.truncate(bytes.indexOf('\0')); // padding of a size forced from outside
        QList<QByteArray> lines = bytes.split('\n');
        const bool complete = lines.last().isEmpty();
        lines.removeLast();
        if (!complete)
            parts.headers << QByteArray("incomplete last line");
        parts.headers << lines.mid(0, 5).join('\n') + '\n';
        QList<QList<QByteArray>> rows;
        for (const QByteArray& line : lines.mid(5))
            parts.rows << line.split(';');
    }
    return parts;
}

} // namespace

class TestRecordingE2E : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerRig> m_rig;
    DeviceEmulator* m_device = nullptr;
    MainWindow* m_window = nullptr;
    SettingsManager* m_settings = nullptr;
    QString m_dataFolder;
    QTranslator m_turkish;
    bool m_inTurkish = false;

    QLocale systemLocale() const
    {
        QLocale l = QLocale::system();
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }

    // Restarts of the stream by the link (a port taken for lost, a stall) lose records below
    // the controller: a healthy device on a healthy port must never see one.
    QByteArrayList linkRestarts() const
    {
        QByteArrayList restarts;
        const QByteArray log =
            readAll(m_window->getDocumentAddress() + "/KOLIX-9RX_serial_port.log");
        for (const QByteArray& line : log.split('\n')) {
            if (line.contains("SP PORT_LOST") || line.contains("SP RECOVER") ||
                line.contains("SP REOPEN"))
                restarts << line;
        }
        return restarts;
    }

    // What the reader saw of the port, for the message when the link restarted.
    QByteArray readerTrouble() const
    {
        QByteArrayList lines;
        const QByteArray log =
            readAll(m_window->getDocumentAddress() + "/KOLIX-9RX_SerialReader.log");
        for (const QByteArray& line : log.split('\n')) {
            if (line.contains("ERROR") || line.contains("SR PORT_") || line.contains("SR STALL"))
                lines << line;
        }
        return lines.join('\n');
    }

    // None of the records the device sent while recording went missing below the controller.
    void verifyNoLinkRestartSince(qsizetype restartsBefore) const
    {
        const QByteArrayList restarts = linkRestarts();
        QVERIFY2(restarts.size() == restartsBefore,
                 (restarts.mid(restartsBefore).join('\n') + "\n" + readerTrouble()).constData());
    }

    QStringList partFiles() const
    {
        return QDir(m_dataFolder).entryList({"*_Save_part_0.csv"}, QDir::Files, QDir::Time);
    }

    // Starts a measurement at `rateIndex` and waits until the 1 s pause is over.
    void startMeasuring(int rateIndex)
    {
        m_settings->set_freq_sel(rateIndex);
        m_window->on_start_pushbutton_clicked();
        QSignalSpy values(m_window, &MainWindow::newValueReceived);
        QVERIFY(values.wait(kWaitMs));
    }

    // Whether the controller runs a repeating timer of this period.
    bool ticksEvery(int periodMs) const
    {
        const auto timers = m_window->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
        return std::any_of(timers.begin(), timers.end(), [periodMs](const QTimer* t) {
            return t->isActive() && !t->isSingleShot() && t->interval() == periodMs;
        });
    }

    QString startRecording(const QString& notes)
    {
        const QStringList before = partFiles();
        m_window->onSaveFilePushButtonClicked(notes);
        if (!m_window->isRecordingInProgress())
            return {};
        const QStringList after = partFiles();
        for (const QString& name : after) {
            if (!before.contains(name))
                return m_dataFolder + "/" + name;
        }
        return {};
    }

    QByteArray expectedHeader(const QString& saveTime, const QString& notes) const
    {
        QString text = QString(QChar(0xFEFF)) +
                       (m_inTurkish ? QStringLiteral("Kayıt zamanı: ") : "Save time: ") + saveTime +
                       "\n" + (m_inTurkish ? QStringLiteral("Notlar: ") : "Notes: ") + notes +
                       "\n\n" + (m_inTurkish ? QStringLiteral("Zaman;Örnek") : "Time;Sample");
        const QStringList names{m_settings->an_in1_name(), m_settings->an_in2_name(),
                                m_settings->an_in3_name(), m_settings->an_in4_name()};
        const QStringList units{m_settings->an_in1_unit(), m_settings->an_in2_unit(),
                                m_settings->an_in3_unit(), m_settings->an_in4_unit()};
        for (int ch = 0; ch < 4; ++ch)
            text += ";" + names[ch] + " [" + units[ch] + "]";
        return (text + "\n\n").toUtf8();
    }

private slots:
    void initTestCase()
    {
        m_inTurkish = QLocale::system().language() == QLocale::Turkish;
        if (m_inTurkish) {
            QVERIFY(m_turkish.load(QStringLiteral("turkish.qm"), QStringLiteral(":/i18n/")));
            QVERIFY(QCoreApplication::installTranslator(&m_turkish));
        }

        EmulatorOptions options;
        // Channel 1 counts records, so a lost or repeated row shows as a step other than 1.
        options.waveforms = {Waveform::ramp(1.0, 1.0), Waveform::constant(-2.5),
                             Waveform::sine(0.0, 5.0, 0.5), Waveform::constant(0.125)};
        // Recording runs on the program's own timing: the rig's shorter waits are undone.
        const double timeScale = kolix::platform::timeScale();
        m_rig = std::make_unique<ControllerRig>(options);
        kolix::platform::setTimeScale(timeScale);
        QVERIFY(m_rig->start());
        m_device = &m_rig->emulator;
        m_window = m_rig->controller.get();
        m_settings = m_window->getSettingsManager();
        m_dataFolder = m_window->getDocumentAddress() + "/Dunvarik_Measurement_Technologies/Data";
        QSignalSpy configured(m_window, &MainWindow::configurationProcessingCompleted);
        m_window->onConnectToDeviceButtonClicked(kDownloadMode);
        QVERIFY(configured.wait(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isDeviceConnected(), kWaitMs);

        // Channels 1, 3 and 4 recorded; channel 2 stays an empty field.
        m_settings->set_save_ain1_enable(true);
        m_settings->set_save_ain2_enable(false);
        m_settings->set_save_ain3_enable(true);
        m_settings->set_save_ain4_enable(true);
        m_settings->set_significant_digit(4);
    }

    void cleanupTestCase()
    {
        if (m_window) {
            m_window->on_stop_pushbutton_clicked();
            m_window->disconnectFromDevice();
        }
        m_window = nullptr;
        m_device = nullptr;
        m_rig.reset();
    }

    // Between measurements the configured device streams at 20 Hz and the live values come
    // once every 20 chunks, in the C locale.
    void liveValuesWhileIdle()
    {
        QSignalSpy live(m_window, &MainWindow::newAnalogInputValuesAvailable);
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(live.size() >= 4, kWaitMs);
        QVERIFY2(clock.elapsed() >= 1000, "not more often than once per 20 chunks of 50 ms");
        QCOMPARE(live[0][1].toString(), QStringLiteral("-2.5000"));
        QCOMPARE(live[0][3].toString(), QStringLiteral("0.1250"));
        QVERIFY(live[1][0].toString().endsWith(".0000"));
    }

    void everyRate_data()
    {
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<double>("seconds");
        const QList<int> indexes = m_inTurkish ? QList<int>{0, 6} : QList<int>{0, 1, 2, 3, 4, 5, 6};
        for (int i : indexes)
            QTest::addRow("%d Hz", kRates[i]) << i << (kRates[i] == 4 ? 2.6 : 1.6);
    }

    // Every record accepted while recording becomes exactly one row, in order, stamped with
    // the timebase and the recording clock.
    void everyRate()
    {
        QFETCH(int, rateIndex);
        QFETCH(double, seconds);
        const int rate = kRates[rateIndex];
        const double periodMs = 1000.0 / rate;
        startMeasuring(rateIndex);

        QSignalSpy samples(m_window, &MainWindow::newValueReceived);
        const qsizetype restarts = linkRestarts().size();
        const QString notes = QStringLiteral("rate %1\nsecond line").arg(rate);
        const QString path = startRecording(notes);
        QVERIFY(!path.isEmpty());
        const QString saveTime = QFileInfo(path).fileName().section("_Save_part_", 0, 0);
        const int wanted = qMax(6, int(rate * seconds));
        QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= wanted, kWaitMs);
        m_window->onStopSavePushButtonClicked();
        QVERIFY(!m_window->isRecordingInProgress());
        m_window->on_stop_pushbutton_clicked();

        const CsvParts parts = readParts(path);
        QCOMPARE(parts.headers.size(), 1);
        QCOMPARE(parts.headers[0],
                 expectedHeader(saveTime, QStringLiteral("rate %1 second line").arg(rate)));
        QCOMPARE(parts.rows.size(), samples.size());
        verifyNoLinkRestartSince(restarts);
        if (QTest::currentTestFailed())
            return;

        const QLocale locale = systemLocale();
        const qint64 firstMs =
            QDateTime::fromString(QString::fromLatin1(parts.rows[0][0]), Qt::ISODateWithMs)
                .toMSecsSinceEpoch();
        for (int i = 0; i < parts.rows.size(); ++i) {
            const QList<QByteArray>& row = parts.rows[i];
            const auto sample = samples[i][0].value<DeviceStreamData>();
            QCOMPARE(row.size(), 6);
            QCOMPARE(QString::fromLatin1(row[0]),
                     QDateTime::fromMSecsSinceEpoch(qint64(sample.timeOfMeasurement * 1000.0))
                         .toString(Qt::ISODateWithMs));
            const qint64 ms = QDateTime::fromString(QString::fromLatin1(row[0]), Qt::ISODateWithMs)
                                  .toMSecsSinceEpoch();
            bool ok = false;
            const double clock = locale.toDouble(QString::fromLatin1(row[1]), &ok);
            QVERIFY(ok);
            QVERIFY2(qAbs(ms - firstMs - i * periodMs) <= 1.0, row[0].constData());
            QVERIFY(qAbs(clock - i * periodMs / 1000) < 0.0015);
            QCOMPARE(row[2], locale.toString(sample.analogData[0], 'f', 4).toUtf8());
            QCOMPARE(row[3], QByteArray());
            QCOMPARE(row[4], locale.toString(sample.analogData[2], 'f', 4).toUtf8());
            QCOMPARE(row[5], locale.toString(0.125, 'f', 4).toUtf8());
            // Channel 1 counts the device's records: a step other than 1 is a record lost
            // or repeated.
            if (i > 0)
                QCOMPARE(sample.analogData[0] -
                             samples[i - 1][0].value<DeviceStreamData>().analogData[0],
                         1.0f);
        }
        QCOMPARE(parts.rows[0][1], locale.toString(0.0, 'f', 3).toUtf8());
        if (m_inTurkish) {
            QVERIFY(parts.rows.last()[1].contains(','));
            QVERIFY(parts.rows.last()[5] == "0,1250");
        }
    }

    // A part passing the limit (forced from outside here) is followed at the next tick by
    // the next part: same save time, full header, no row lost or split.
    void rollOverKeepsEveryRow()
    {
        if (m_inTurkish)
            QSKIP("covered in the English run");
        startMeasuring(3); // 100 Hz
        QSignalSpy samples(m_window, &MainWindow::newValueReceived);
        const qsizetype restarts = linkRestarts().size();
        QVERIFY(!ticksEvery(1000));
        const QString path = startRecording("roll");
        QVERIFY(!path.isEmpty());
        QVERIFY(ticksEvery(1000)); // the save tick, every second while recording
        QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 50, kWaitMs);
        QVERIFY(QFile::resize(path, 51100001));
        QString part1 = path;
        part1.replace("_Save_part_0", "_Save_part_1");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(part1), kWaitMs);
        const int atRollOver = samples.size();
        QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= atRollOver + 50, kWaitMs);
        m_window->onStopSavePushButtonClicked();
        m_window->on_stop_pushbutton_clicked();
        QVERIFY(!ticksEvery(1000));

        const CsvParts parts = readParts(path);
        QCOMPARE(parts.headers.size(), 2);
        QCOMPARE(parts.headers[1], parts.headers[0]);
        QCOMPARE(parts.rows.size(), samples.size());
        verifyNoLinkRestartSince(restarts);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < parts.rows.size(); ++i) {
            const float value = samples[i][0].value<DeviceStreamData>().analogData[0];
            QCOMPARE(parts.rows[i][2], QByteArray::number(value, 'f', 4));
            if (i > 0)
                QCOMPARE(parts.rows[i][2].toDouble() - parts.rows[i - 1][2].toDouble(), 1.0);
        }
    }

    // Notes or a channel name far larger than a part (from a caller other than the page, a
    // damaged settings file): the header holds what the pages take, so the recording stays in
    // one small part, instead of a new part of the whole header every second.
    void oversizedHeaderTextsStayOnePart_data()
    {
        QTest::addColumn<bool>("inNotes");
        QTest::newRow("notes of 60 MB") << true;
        QTest::newRow("channel name of 60 MB") << false;
    }
    void oversizedHeaderTextsStayOnePart()
    {
        if (m_inTurkish)
            QSKIP("covered in the English run");
        QFETCH(bool, inNotes);
        const QString huge(60'000'000, u'n');
        const QString name = m_settings->an_in2_name();
        const auto restore = qScopeGuard([&] { m_settings->set_an_in2_name(name); });
        if (!inNotes)
            m_settings->set_an_in2_name(huge);
        startMeasuring(3); // 100 Hz
        QSignalSpy samples(m_window, &MainWindow::newValueReceived);

        const kolix::test::CostMeter cost;
        const QString path = startRecording(inNotes ? huge : QStringLiteral("n"));
        QVERIFY(!path.isEmpty());
        QVERIFY2(cost.elapsedMs() < kolix::test::kHostileInputMaxMs,
                 qPrintable(QString::number(cost.elapsedMs())));
        // Three save ticks with rows in the part.
        QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 350, kWaitMs);
        m_window->onStopSavePushButtonClicked();
        m_window->on_stop_pushbutton_clicked();
        QVERIFY2(cost.peakGrowthMb() < kolix::test::kHostileInputMaxMb,
                 qPrintable(QString::number(cost.peakGrowthMb())));

        const CsvParts parts = readParts(path);
        QCOMPARE(parts.headers.size(), 1);
        QCOMPARE(parts.rows.size(), samples.size());
        const QList<QByteArray> header = parts.headers[0].split('\n');
        QCOMPARE(header[1], inNotes
                                ? "Notes: " + QByteArray(kolix::measurement::kMaxNotesLength, 'n')
                                : QByteArray("Notes: n"));
        QCOMPARE(header[3].split(';').value(3), (inNotes ? name.toUtf8() : QByteArray(10, 'n')) +
                                                    " [" + m_settings->an_in2_unit().toUtf8() +
                                                    "]");
        QVERIFY(QFileInfo(path).size() < 100'000);
    }

    // A second recording started right after the first never empties the first file.
    void quickRestartKeepsFirstFile()
    {
        if (m_inTurkish)
            QSKIP("covered in the English run");
        startMeasuring(0);
        const QString first = startRecording("first");
        QVERIFY(!first.isEmpty());
        m_window->onStopSavePushButtonClicked();
        const QByteArray firstBytes = readAll(first);
        const QString second = startRecording("second");
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);
        m_window->onStopSavePushButtonClicked();
        m_window->on_stop_pushbutton_clicked();
        QCOMPARE(readAll(first), firstBytes);
        const QByteArray secondBytes = readAll(second);
        const QString secondSaveTime = QFileInfo(second).fileName().section("_Save_part_", 0, 0);
        QVERIFY(secondBytes.startsWith("\xEF\xBB\xBFSave time: " + secondSaveTime.toUtf8() + "\n"));
    }

    // A running recording keeps the columns, the header and the values it began with: a
    // configuration import is refused, with a notice, until the recording is stopped.
    void importWaitsForTheRecordingToStop()
    {
        const QString name = m_settings->an_in1_name();
        const auto restore = qScopeGuard([&] {
            m_settings->set_save_ain1_enable(true);
            m_settings->set_an_in1_name(name);
        });
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString imported = folder.filePath(QStringLiteral("without-channel-1.ini"));
        m_settings->set_save_ain1_enable(false);
        m_settings->set_an_in1_name(QStringLiteral("Imported"));
        m_window->saveConfigurationToFile(imported);
        m_settings->set_save_ain1_enable(true);
        m_settings->set_an_in1_name(name);

        startMeasuring(3); // 100 Hz
        QSignalSpy samples(m_window, &MainWindow::newValueReceived);
        const QString path = startRecording(QStringLiteral("import"));
        QVERIFY(!path.isEmpty());
        const QString saveTime = QFileInfo(path).fileName().section("_Save_part_", 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 50, kWaitMs);
        const QString before = folder.filePath(QStringLiteral("before.ini"));
        m_window->saveConfigurationToFile(before);
        QSignalSpy warnings(m_window, &MainWindow::showWarningMessage);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^GUI: config import REJECTED - recording in "
                                                "progress: .*without-channel-1\\.ini\"$"));
        m_window->loadConfigurationFromFile_newGUI(imported);
        QVERIFY(m_window->isRecordingInProgress());
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings[0][0].toString(),
                 m_inTurkish ? QStringLiteral("Uyarı") : QStringLiteral("Warning"));
        QCOMPARE(warnings[0][1].toString(),
                 m_inTurkish ? QStringLiteral("Bir kayıt sürüyor. Bir konfigürasyon yüklemeden "
                                              "önce kaydı durdurun. İçe aktarma iptal edildi; "
                                              "hiçbir şey değiştirilmedi.")
                             : QStringLiteral("A recording is running. Stop the recording "
                                              "before loading a configuration. Import "
                                              "cancelled; nothing was changed."));
        // Rows of the next save ticks too.
        const qsizetype atImport = samples.size();
        QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= atImport + 150, kWaitMs);
        m_window->onStopSavePushButtonClicked();
        m_window->on_stop_pushbutton_clicked();

        const QString after = folder.filePath(QStringLiteral("after.ini"));
        m_window->saveConfigurationToFile(after);
        QCOMPARE(readAll(after), readAll(before));
        const CsvParts parts = readParts(path);
        QCOMPARE(parts.headers.size(), 1);
        QCOMPARE(parts.headers[0], expectedHeader(saveTime, QStringLiteral("import")));
        QCOMPARE(parts.rows.size(), samples.size());
        const QLocale locale = systemLocale();
        for (int i = 0; i < parts.rows.size(); ++i) {
            const auto sample = samples[i][0].value<DeviceStreamData>();
            QCOMPARE(parts.rows[i].value(2),
                     locale.toString(sample.analogData[0], 'f', 4).toUtf8());
        }

        // Stopped, the same file is taken.
        warnings.clear();
        m_window->loadConfigurationFromFile_newGUI(imported);
        QVERIFY(warnings.isEmpty());
        QVERIFY(!m_settings->save_ain1_enable());
        QCOMPARE(m_settings->an_in1_name(), QStringLiteral("Imported"));
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->link().pendingTxBytes() == 0, kWaitMs);
    }

    // A recording that cannot be written stops, with a warning that names the file and why. On
    // a disk that fills up the warning says so, the file ends on its last whole row, and a
    // recording started again on the full disk leaves no file behind.
    void unwritableRecordingStopsWithMessage_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("Data folder unusable") << "folder";
        QTest::newRow("disk full while recording") << "file-size limit";
        QTest::newRow("small file system full while recording") << "small file system";
    }
    void unwritableRecordingStopsWithMessage()
    {
        if (m_inTurkish)
            QSKIP("covered in the English run");
        QFETCH(QString, failure);
        std::optional<SmallDisk> disk;
        if (failure == "small file system") {
            disk.emplace(m_dataFolder, 64 * 1024);
            if (!disk->mounted())
                QSKIP("no file system of its own may be mounted here");
        }
        QSignalSpy warnings(m_window, &MainWindow::showWarningMessage);
        QSignalSpy recording(m_window, &MainWindow::isRecordingInProgressChanged);
        startMeasuring(0);
        QString failingPath;
        std::optional<FileSizeLimit> limit;
        const QString movedAway = m_dataFolder + ".moved";
        if (failure == "folder") {
            QVERIFY(QDir().rename(m_dataFolder, movedAway));
            QFile notAFolder(m_dataFolder);
            QVERIFY(notAFolder.open(QIODevice::WriteOnly));
            m_window->onSaveFilePushButtonClicked("n");
            failingPath = m_dataFolder + "/";
            QVERIFY(!m_window->isRecordingInProgress());
            QVERIFY(QFile::remove(m_dataFolder));
            QVERIFY(QDir().rename(movedAway, m_dataFolder));
        } else {
            failingPath = startRecording("n");
            QVERIFY(!failingPath.isEmpty());
            if (failure == "file-size limit")
                limit.emplace(QFileInfo(failingPath).size() + 3000);
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->isRecordingInProgress(), kWaitMs);
            limit.reset();
            QCOMPARE(recording.size(), 2); // on, then off
        }
        QCOMPARE(warnings.size(), 1);
        const QString message = warnings[0][1].toString();
        QVERIFY2(message.contains(failingPath), qPrintable(message));
        if (failure == "folder") {
            m_window->on_stop_pushbutton_clicked();
            return;
        }
        const qint64 size = QFileInfo(failingPath).size();
        const CsvParts parts = readParts(failingPath);
        QCOMPARE(parts.headers.size(), 1); // no incomplete last line
        QVERIFY(!parts.rows.isEmpty());
        for (const QList<QByteArray>& row : parts.rows)
            QCOMPARE(row.size(), 6);
        if (failure == "small file system") {
            QVERIFY2(message.contains("the disk is full"), qPrintable(message));
            const QStringList before = partFiles();
            m_window->onSaveFilePushButtonClicked("again");
            QVERIFY(!m_window->isRecordingInProgress());
            QCOMPARE(warnings.size(), 2);
            QVERIFY2(warnings[1][1].toString().contains("the disk is full"),
                     qPrintable(warnings[1][1].toString()));
            QCOMPARE(partFiles(), before);
        }
        QTest::qWait(1500); // two save ticks would have passed; the file must stay as it is
        QCOMPARE(QFileInfo(failingPath).size(), size);
        m_window->on_stop_pushbutton_clicked();
    }

    // Disconnecting ends the recording, says so, and closes its file with every row on disk;
    // a pulled cable does not end it while the link re-opens the port, and rows resume once
    // the cable is back.
    void deviceGoneClosesRecording_data()
    {
        QTest::addColumn<bool>("unplugged");
        QTest::newRow("disconnected by the user") << false;
        QTest::newRow("cable pulled and plugged back, then disconnected") << true;
    }
    void deviceGoneClosesRecording()
    {
        if (m_inTurkish)
            QSKIP("covered in the English run");
        QFETCH(bool, unplugged);
        if (!m_window->isDeviceConnected()) {
            QSignalSpy configured(m_window, &MainWindow::configurationProcessingCompleted);
            m_window->onConnectToDeviceButtonClicked(kDownloadMode);
            QVERIFY(configured.wait(kWaitMs));
        }
        startMeasuring(2);
        QSignalSpy samples(m_window, &MainWindow::newValueReceived);
        const QString path = startRecording("gone");
        QVERIFY(!path.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= 100, kWaitMs);
        QSignalSpy warnings(m_window, &MainWindow::showWarningMessage);
        if (unplugged) {
            m_device->unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->isDeviceConnected(), kWaitMs);
            QVERIFY(m_window->isRecordingInProgress());
            QVERIFY(m_device->replug());
            const qsizetype before = samples.size();
            QTRY_VERIFY_WITH_TIMEOUT(samples.size() >= before + 100, 3 * kWaitMs);
            QVERIFY(m_window->isRecordingInProgress());
        }
        m_window->disconnectFromDevice();
        QVERIFY(!m_window->isRecordingInProgress());
        QVERIFY(!m_window->isDeviceConnected());
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0][1].toString().contains(QDir::toNativeSeparators(path)),
                 qPrintable(warnings[0][1].toString()));
        const CsvParts parts = readParts(path);
        QCOMPARE(parts.headers.size(), 1);
        QCOMPARE(parts.rows.size(), samples.size());
    }
};

int main(int argc, char** argv)
{
    // The system language is read once; set it before anything asks.
    qputenv("LC_ALL", KOLIX_TEST_SYSTEM_LOCALE);
    qputenv("TZ", "Europe/Istanbul");
    kolix::test::enterPrivateMounts();
    QGuiApplication app(argc, argv);
    TestRecordingE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recording_e2e.moc"
