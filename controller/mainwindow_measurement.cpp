// Received chunks, the measurement data path and the CSV recording.
#include "controller/mainwindow.h"

#include "controller/controller_timing.h"
#include "link/serial_port.h"
#include "platform/documents.h"
#include "platform/timescale.h"
#include "protocol/device_command.h"
#include "protocol/measurement_record.h"
#include "settings/settingsmanager.h"

#include <QDebug>
#include <QDir>
#include <QTextStream>
#include <QTimer>

using namespace kolix::measurement;
using kolix::protocol::chunkHasTrailer;
using kolix::protocol::decodeRecord;
using kolix::protocol::MeasurementRecord;
using kolix::protocol::Opcode;

namespace {

// One live-value update per this many chunks (once a second at the idle 20 Hz stream).
constexpr uchar kLiveValueChunks = 20;
// Bad chunks 6 to 10 in a row ask the link to clear its input; the 11th starts over.
constexpr int kFirstBufferReset = 6;
constexpr int kLastBufferReset = 10;

// Hands the accepted records of one chunk to the plug-ins, the plot and the recording.
class StreamSink final : public MeasurementPath::Sink
{
public:
    StreamSink(MainWindow& window, DeviceStreamData& sample, CsvRecordingFile& recording,
               bool recordingInProgress, double& zaman, std::array<bool, 4> saved, int decimals)
        : m_window(window), m_sample(sample), m_recording(recording),
          m_recordingInProgress(recordingInProgress), m_zaman(zaman), m_saved(saved),
          m_decimals(decimals)
    {
    }

    bool recordingOpen() const override { return m_recordingInProgress && m_recording.isOpen(); }

    void acceptedRecord(const std::array<float, 4>& values, double time, qint64 timeMs,
                        double saveTime) override
    {
        m_zaman = time;
        // Written in place: the list stays unshared between records, so nothing is allocated.
        float* data = m_sample.analogData.data();
        for (int ch = 0; ch < 4; ++ch)
            data[ch] = values[ch];
        m_sample.timeOfMeasurement = time;
        emit m_window.newValueReceived(m_sample);
        if (recordingOpen())
            m_recording.writeRow(timeMs, saveTime, values, m_saved, m_decimals);
    }

private:
    MainWindow& m_window;
    DeviceStreamData& m_sample;
    CsvRecordingFile& m_recording;
    bool m_recordingInProgress;
    double& m_zaman;
    std::array<bool, 4> m_saved;
    int m_decimals;
};

} // namespace

void MainWindow::read_from_uart(quint64 buffer_length, quint16 data_length, QByteArray data_in)
{
    Q_UNUSED(buffer_length);
    setStreamSilent(false);
    // A chunk takes one queued step more than the link's report of a lost or closed port: one
    // read just before can come after the report, and must not say connected again.
    if (m_serialPort->isConnectEnabled() && m_serialPort->isPortOpen())
        set_isDeviceConnected(true);
    if (m_session.awaitingConfiguration() &&
        data_length == kolix::protocol::kConfigurationBlockSize) {
        processConfigurationData(data_in);
        m_isConnectedTimer->start();
        return;
    }
    if (chunkHasTrailer(data_in.constData(), data_in.size())) {
        processMeasurementData(data_in);
        m_isConnectedTimer->start();
        return;
    }
    ++invalidPacketCount;
    if (invalidPacketCount >= kFirstBufferReset && invalidPacketCount <= kLastBufferReset) {
        emit reset_read_buffer();
    } else if (invalidPacketCount > kLastBufferReset) {
        qWarning() << "MainWindow::read_from_uart - Too many invalid packets, recovery should be "
                      "triggered by SerialReader";
        invalidPacketCount = 0;
    }
    m_isConnectedTimer->start();
}

void MainWindow::processMeasurementData(const QByteArray& data)
{
    if (measuring)
        addDataToGraphs(data, textboxUpdateTimer);
    else
        clearDataInGraphs(data, textboxUpdateTimer);
}

void MainWindow::clearDataInGraphs(const QByteArray& data, uchar& textboxUpdateTimer)
{
    const MeasurementRecord record = decodeRecord(data.constData());
    if (!linkUsed)
        return;
    if (textboxUpdateTimer + 1 < kLiveValueChunks) {
        ++textboxUpdateTimer;
        return;
    }
    textboxUpdateTimer = 0;
    emit newAnalogInputValuesAvailable(m_cLocale.toString(record.values[0], 'f', decimals),
                                       m_cLocale.toString(record.values[1], 'f', decimals),
                                       m_cLocale.toString(record.values[2], 'f', decimals),
                                       m_cLocale.toString(record.values[3], 'f', decimals));
}

void MainWindow::addDataToGraphs(const QByteArray& data, uchar& textboxUpdateTimer)
{
    const SettingsManager& s = *m_settingsManager;
    StreamSink sink(
        *this, m_streamSample, m_recording, m_isRecordingInProgress, m_zaman,
        {s.save_ain1_enable(), s.save_ain2_enable(), s.save_ain3_enable(), s.save_ain4_enable()},
        decimals);
    const auto summary = m_measurementPath.processChunk(
        data.constData(), data.size(), frequency, m_shouldRefreshPlot, textboxUpdateTimer, sink);
    restoreMeasurementRateIfDeviceDiffers();
    if (summary == MeasurementPath::Summary::NotDue)
        return;
    m_startDateTime = QDateTime::currentDateTime();
    if (summary != MeasurementPath::Summary::Due)
        return;
    ChannelDisplay display;
    display.enabled = {s.ain_enable_1(), s.ain_enable_2(), s.ain_enable_3(), s.ain_enable_4()};
    display.units = {s.an_in1_unit(), s.an_in2_unit(), s.an_in3_unit(), s.an_in4_unit()};
    emit newStatisticsDataAvailable(
        makeStatisticsData(m_measurementPath.statistics(), display, decimals, m_cLocale));
}

// A device that restarted by itself streams at its power-up rate, not at the measurement's:
// it is told the rate and the mode again, once, until it runs at the measurement's rate.
void MainWindow::restoreMeasurementRateIfDeviceDiffers()
{
    const quint32 devicePeriodMs = m_measurementPath.timebase().devicePeriodMs();
    if (devicePeriodMs == 0) {
        m_rateRestoreSent = false;
        return;
    }
    if (m_rateRestoreSent)
        return;
    m_rateRestoreSent = true;
    qWarning() << "GUI: device streams every" << devicePeriodMs << "ms instead of at" << frequency
               << "Hz - sending the measurement rate again";
    emitCommand(Opcode::Rate, 0, kolix::protocol::rateCodeForFrequency(frequency));
    sendMeasureModeAndStart();
}

// The next record is the first after a silence of the line: a device clock that counts samples
// stood still meanwhile, so its stamp is held against the wall clock of its arrival.
void MainWindow::noteStreamResumed(qint64 arrivalMs, int recordsInRead)
{
    if (measuring)
        m_measurementPath.timebase().resumedAfterSilence(arrivalMs, recordsInRead);
}

ChannelTitles MainWindow::currentChannelTitles() const
{
    const SettingsManager& s = *m_settingsManager;
    ChannelTitles titles;
    titles.names = {s.an_in1_name(), s.an_in2_name(), s.an_in3_name(), s.an_in4_name()};
    titles.units = {s.an_in1_unit(), s.an_in2_unit(), s.an_in3_unit(), s.an_in4_unit()};
    return titles;
}

void MainWindow::onSaveFilePushButtonClicked(QString aNotesText)
{
    const SettingsManager& s = *m_settingsManager;
    const bool anySelected = s.save_ain1_enable() || s.save_ain2_enable() || s.save_ain3_enable() ||
                             s.save_ain4_enable() || s.save_temperature_enable();
    if (anySelected && m_recording.isOpen()) {
        emit showWarningMessage(tr("Warning"), tr("Unable to access because file is open."));
    } else if (anySelected) {
        m_startDateTime = QDateTime::currentDateTime();
        const QString dataFolder =
            kolix::platform::programFolder(m_documentsPath, kolix::platform::ProgramFolder::Data);
        if (m_recording.start(dataFolder, m_startDateTime, aNotesText, currentChannelTitles())) {
            m_recordingFileName = m_recording.fileName();
            setIsRecordingInProgress(true);
            m_saveTimer->start(
                kolix::platform::scaledMs(kolix::controller::timing::kRecordingCheckMs));
        } else {
            stopRecordingWithWarning(m_recording.errorString());
        }
    }
    set_shouldRefreshPlot(true);
}

void MainWindow::writeCsvHeader(QTextStream& output, QString aNotesText)
{
    kolix::measurement::writeCsvHeader(output, m_recording.saveTimeText(), aNotesText,
                                       currentChannelTitles());
}

void MainWindow::save_timer_timeout()
{
    if (!m_recording.tick(currentChannelTitles())) {
        stopRecordingWithWarning(m_recording.errorString());
        return;
    }
    m_recordingFileName = m_recording.fileName();
}

void MainWindow::onStopSavePushButtonClicked()
{
    setIsRecordingInProgress(false);
    m_recordingFileName.clear();
    m_saveTimer->stop();
    if (!m_recording.stop())
        stopRecordingWithWarning(m_recording.errorString());
}

void MainWindow::stopRecordingWithWarning(const QString& reason)
{
    setIsRecordingInProgress(false);
    m_recordingFileName.clear();
    m_saveTimer->stop();
    m_recording.stop();
    qWarning().noquote() << "GUI: recording stopped -" << reason;
    // A full disk is the one failure the user mends by making room, so it is named as such.
    emit showWarningMessage(
        tr("Warning"),
        (m_recording.diskFull()
             ? tr("The recording was stopped because the disk is full:\n%1")
             : tr("The recording was stopped because its file could not be written:\n%1"))
            .arg(reason));
}

// A recording survives the link's recoveries (rows resume after the gap); it ends only when
// the user stops it or the measurement or the device is really gone, and then the user hears
// of it at once, with the file that holds what was recorded.
void MainWindow::endRecordingWithNotice(const QString& why)
{
    if (!m_isRecordingInProgress && !m_recording.isOpen())
        return;
    const QString path = QDir::toNativeSeparators(m_recording.fileName());
    onStopSavePushButtonClicked();
    qWarning().noquote() << "GUI: recording ended -" << why << "- file:" << path;
    emit showWarningMessage(
        tr("Warning"),
        tr("The recording has ended: %1\nWhat was recorded is in:\n%2").arg(why, path));
}

void MainWindow::on_reset_statistic_toolButton_clicked()
{
    m_measurementPath.statistics().reset();
}

void MainWindow::rearmMeasurementTimebase()
{
    m_measurementPath.timebase().rearm();
}

void MainWindow::markStatisticsForReset()
{
    m_measurementPath.statistics().requestReseed();
}

void MainWindow::closeRecordingFile()
{
    m_recording.stop();
}
