/*
 * Connects the measurement page to the controller: property reads go straight to the controller,
 * and its signals are re-emitted for QML. Stream samples and time ticks take a second hop inside
 * this object, from the re-emitted signal to the attached plot items, so both QML and the plots
 * get them. Statistics are cached in four string lists, and each list is announced only when it
 * changes.
 */
#include "measurementsvm.h"

#include "controller/mainwindow.h"
#include "protocol/configuration_block.h"
#include "protocol/device_command.h"
#include "viewmodels/graph_export_name.h"
#include "viewmodels/local_path.h"

#include <QUrl>

MeasurementsVM::MeasurementsVM(MainWindow& controller) : m_controller(&controller)
{
    // The controller's sample and time signals are re-emitted as this object's own; the two
    // connections below feed the attached plots from those same signals.
    connect(m_controller, &MainWindow::newValueReceived, this, &MeasurementsVM::newPlotSignalData);
    connect(m_controller, &MainWindow::send_m_zaman_toNewGUI, this,
            &MeasurementsVM::newUpdateTimeAvailable);
    connect(this, &MeasurementsVM::newPlotSignalData, this, &MeasurementsVM::feedLivePlots);
    connect(this, &MeasurementsVM::newUpdateTimeAvailable, this,
            &MeasurementsVM::updateLivePlotTime);
    connect(m_controller, &MainWindow::isPlottingActiveChanged, this,
            &MeasurementsVM::isPlottingActiveChanged);
    // The refresh flag is read from the controller when the signal fires and passed on as the
    // argument.
    connect(m_controller, &MainWindow::shouldRefreshPlotChanged, this,
            [this] { emit shouldRefreshPlotChanged(m_controller->shouldRefreshPlot()); });
    connect(m_controller, &MainWindow::isDeviceConnectedChanged, this,
            &MeasurementsVM::isDeviceConnectedChanged);
    connect(m_controller, &MainWindow::isReconnectingChanged, this,
            &MeasurementsVM::isReconnectingChanged);
    connect(m_controller, &MainWindow::toggleSaveLed, this, &MeasurementsVM::toggleSaveLed);
    connect(m_controller, &MainWindow::isRecordingInProgressChanged, this,
            &MeasurementsVM::isRecordingInProgressChanged);
    connect(m_controller, &MainWindow::newStatisticsDataAvailable, this,
            &MeasurementsVM::storeStatistics);
    connect(m_controller, &MainWindow::frequencyChanged, this, &MeasurementsVM::frequencyChanged);
    connect(m_controller, &MainWindow::measurementStarted, this,
            &MeasurementsVM::measurementStarted);
}

bool MeasurementsVM::isPlottingActive() const
{
    return m_controller->isPlottingActive();
}

void MeasurementsVM::set_isPlottingActive(bool value)
{
    // A matching value does nothing; a change also sets refresh, so turning plotting on starts
    // refreshing and turning it off stops it. The notify comes from the controller's relayed
    // signal, not from here.
    if (value == m_controller->isPlottingActive()) {
        return;
    }
    m_controller->set_isPlottingActive(value);
    m_controller->set_shouldRefreshPlot(value);
}

bool MeasurementsVM::isDeviceConnected() const
{
    return m_controller->isDeviceConnected();
}

bool MeasurementsVM::isReconnecting() const
{
    return m_controller->isReconnecting();
}

bool MeasurementsVM::isRecordingInProgress() const
{
    return m_controller->isRecordingInProgress();
}

void MeasurementsVM::setIsRecordingInProgress(bool value)
{
    // Only a real change reaches the controller and emits.
    if (value == m_controller->isRecordingInProgress()) {
        return;
    }
    m_controller->setIsRecordingInProgress(value);
    emit isRecordingInProgressChanged();
}

int MeasurementsVM::frequency() const
{
    // Disconnecting leaves the controller at the link's configuration-mode value, which is no
    // sample rate; the page then shows the rate the user chose.
    const quint16 running = m_controller->getFrequency();
    // Any running value other than kConfigurationBlockSize is shown as it is; otherwise the
    // settings index is mapped to its rate, and an index that maps to 0 falls back to the
    // controller's value.
    if (running != kolix::protocol::kConfigurationBlockSize) {
        return running;
    }
    const quint16 chosen =
        kolix::protocol::rateForIndex(m_controller->getSettingsManager()->freq_sel());
    return chosen != 0 ? chosen : running;
}

SettingsManager* MeasurementsVM::settingsManager() const
{
    return m_controller->getSettingsManager();
}

void MeasurementsVM::set_shouldRefreshPlot(bool aNewStatus)
{
    m_controller->set_shouldRefreshPlot(aNewStatus);
}

void MeasurementsVM::requestToSaveToFile(QString aNotesText)
{
    m_controller->onSaveFilePushButtonClicked(aNotesText);
}

void MeasurementsVM::requestToStopSavingToFile()
{
    m_controller->onStopSavePushButtonClicked();
}

QString MeasurementsVM::getDocumentAddress() const
{
    return m_controller->getDocumentAddress();
}

QString MeasurementsVM::getGraphFolderPath() const
{
    return kolix::viewmodels::programFolderUrl(m_controller->getDocumentAddress(),
                                               kolix::platform::ProgramFolder::Graph);
}

void MeasurementsVM::processFileName(QString aUrlString, QString aSelectedNameFilter)
{
    // A URL that is not a local file gives an empty path, and nothing is saved.
    const QString path = QUrl(aUrlString).toLocalFile();
    if (path.isEmpty()) {
        return;
    }
    // The extension is settled here; the filter text is sent along unchanged.
    emit saveGraphOfCurrentPlot(kolix::viewmodels::graphExportFileName(path, aSelectedNameFilter),
                                aSelectedNameFilter);
}

void MeasurementsVM::resetStatistics()
{
    m_controller->on_reset_statistic_toolButton_clicked();
}

void MeasurementsVM::notifyDeviceAboutFilterComboBoxCurrentIndexChange(int channelIndex,
                                                                       int newComboBoxIndex)
{
    // Channels are numbered 1 to 4; any other number is dropped before channelMask is called.
    if (channelIndex < 1 || channelIndex > 4) {
        return;
    }
    m_controller->onFilterComboBoxCurrentIndexChanged(newComboBoxIndex,
                                                      kolix::protocol::channelMask(channelIndex));
}

QString MeasurementsVM::getGUIVersion() const
{
    return m_controller->getGUIVersion();
}

QString MeasurementsVM::getCardVersion() const
{
    return m_controller->getCardVersion();
}

QString MeasurementsVM::updateTimeLabel() const
{
    return m_controller->getCurrentDateTime();
}

double MeasurementsVM::getStopTime() const
{
    return m_controller->get_m_zaman();
}

void MeasurementsVM::storeStatistics(const StatisticsData& data)
{
    // Unchanged lists stay silent, so the boxes do not re-render on every update.
    auto store = [this](QStringList& stored, const QStringList& incoming,
                        void (MeasurementsVM::*changed)()) {
        if (stored != incoming) {
            stored = incoming;
            emit(this->*changed)();
        }
    };
    store(m_channelValues, data.values, &MeasurementsVM::channelValuesChanged);
    store(m_channelMaxs, data.maxs, &MeasurementsVM::channelMaxsChanged);
    store(m_channelMins, data.mins, &MeasurementsVM::channelMinsChanged);
    store(m_channelMeans, data.means, &MeasurementsVM::channelMeansChanged);
}

void MeasurementsVM::attachLivePlots(CustomPlotItem* ch1, CustomPlotItem* ch2, CustomPlotItem* ch3,
                                     CustomPlotItem* ch4, CustomPlotItem* allFour)
{
    // Null items are allowed, and each QPointer turns null when its plot item is destroyed, so the
    // feeders below skip it.
    m_channelPlots = {ch1, ch2, ch3, ch4};
    m_allFourPlot = allFour;
}

void MeasurementsVM::feedLivePlots(const DeviceStreamData& sample)
{
    // A sample with fewer than kChannelCount analog values is dropped whole, so every index read
    // below lies within the data.
    if (sample.analogData.size() < DeviceStreamData::kChannelCount) {
        return;
    }
    const double t = sample.timeOfMeasurement;
    const float* v = sample.analogData.constData();
    for (int ch = 0; ch < DeviceStreamData::kChannelCount; ++ch) {
        // Each channel's value goes to its own plot; the combined plot then takes all four values
        // at the same time.
        if (CustomPlotItem* plot = m_channelPlots[size_t(ch)]) {
            plot->addDataPoint(t, v[ch]);
        }
    }
    if (m_allFourPlot) {
        m_allFourPlot->addDataPointToAll(t, v[0], v[1], v[2], v[3]);
    }
}

void MeasurementsVM::updateLivePlotTime(double time)
{
    // Every attached plot, single or combined, gets the same tick.
    for (CustomPlotItem* plot : m_channelPlots) {
        if (plot) {
            plot->updateTime(time);
        }
    }
    if (m_allFourPlot) {
        m_allFourPlot->updateTime(time);
    }
}
