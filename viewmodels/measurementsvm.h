/*
 * Declares the measurement page's view model, reached from QML through a provider and never
 * created there. Its properties either read the controller directly or, for the statistics, return
 * the lists cached by storeStatistics. The plot items given to attachLivePlots are held by weak
 * pointers and fed from the private slots on each sample and time tick.
 */
#pragma once

#include "controller/devicestreamdata.h"
#include "controller/statisticsdata.h"
#include "plot/customplotitem.h"
#include "settings/settingsmanager.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <array>

class MainWindow;

// The measurement page's link to the controller: plotting and recording switches, the stream
// samples that feed the plots, the statistics boxes and graph export names.
class MeasurementsVM : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Do not create MeasurementsVM in QML, use AppVMProvider instead.")
    Q_PROPERTY(bool isPlottingActive READ isPlottingActive WRITE set_isPlottingActive NOTIFY
                   isPlottingActiveChanged)
    Q_PROPERTY(bool isDeviceConnected READ isDeviceConnected NOTIFY isDeviceConnectedChanged)
    Q_PROPERTY(bool isReconnecting READ isReconnecting NOTIFY isReconnectingChanged)
    Q_PROPERTY(bool isRecordingInProgress READ isRecordingInProgress WRITE setIsRecordingInProgress
                   NOTIFY isRecordingInProgressChanged)
    Q_PROPERTY(QStringList channelValues READ channelValues NOTIFY channelValuesChanged)
    Q_PROPERTY(QStringList channelMaxs READ channelMaxs NOTIFY channelMaxsChanged)
    Q_PROPERTY(QStringList channelMins READ channelMins NOTIFY channelMinsChanged)
    Q_PROPERTY(QStringList channelMeans READ channelMeans NOTIFY channelMeansChanged)
    Q_PROPERTY(int frequency READ frequency NOTIFY frequencyChanged)

public:
    explicit MeasurementsVM(MainWindow& controller);

    bool isPlottingActive() const;
    // A write that matches the controller's state does nothing; a change also sets the refresh
    // flag.
    void set_isPlottingActive(bool value);
    bool isDeviceConnected() const;
    bool isReconnecting() const;
    bool isRecordingInProgress() const;
    void setIsRecordingInProgress(bool value);
    QStringList channelValues() const { return m_channelValues; }
    QStringList channelMaxs() const { return m_channelMaxs; }
    QStringList channelMins() const { return m_channelMins; }
    QStringList channelMeans() const { return m_channelMeans; }
    // The running sample rate, or the chosen one while the controller holds the configuration-mode
    // value.
    int frequency() const;

    Q_INVOKABLE SettingsManager* settingsManager() const;
    // Passed straight to the controller; its change comes back through shouldRefreshPlotChanged
    // with the new value.
    Q_INVOKABLE void set_shouldRefreshPlot(bool aNewStatus);
    // Passes the notes text to the controller's save action; stopping goes through
    // requestToStopSavingToFile.
    Q_INVOKABLE void requestToSaveToFile(QString aNotesText);
    Q_INVOKABLE void requestToStopSavingToFile();
    Q_INVOKABLE QString getDocumentAddress() const;
    // The graph export dialog's start folder, as a file URL text.
    Q_INVOKABLE QString getGraphFolderPath() const;
    // Takes the dialog's URL and filter and emits saveGraphOfCurrentPlot with the completed file
    // name.
    Q_INVOKABLE void processFileName(QString aUrlString, QString aSelectedNameFilter);
    Q_INVOKABLE void resetStatistics();
    // channelIndex runs from 1 to 4; other values are ignored.
    Q_INVOKABLE void notifyDeviceAboutFilterComboBoxCurrentIndexChange(int channelIndex,
                                                                       int newComboBoxIndex);
    Q_INVOKABLE QString getGUIVersion() const;
    Q_INVOKABLE QString getCardVersion() const;
    Q_INVOKABLE QString updateTimeLabel() const;
    Q_INVOKABLE double getStopTime() const;
    // The page's live plots, fed from here with every sample and the time tick: through the
    // QML engine a thousand samples a second would cost more than drawing them.
    Q_INVOKABLE void attachLivePlots(CustomPlotItem* ch1, CustomPlotItem* ch2, CustomPlotItem* ch3,
                                     CustomPlotItem* ch4, CustomPlotItem* allFour);

signals:
    // Re-emitted from the controller for each sample; it also drives feedLivePlots.
    void newPlotSignalData(DeviceStreamData aDeviceStreamData);
    void newUpdateTimeAvailable(double aTime);
    void isPlottingActiveChanged();
    // Carries the controller's refresh flag as read when it changed.
    void shouldRefreshPlotChanged(bool aNewStatus);
    void isDeviceConnectedChanged();
    void isReconnectingChanged();
    void toggleSaveLed(bool shouldLedBeOn);
    void isRecordingInProgressChanged();
    // Emitted with a name that already ends in the filter's extension.
    void saveGraphOfCurrentPlot(QString aFileName, QString aSelectedNameFilter);
    void channelValuesChanged();
    void channelMaxsChanged();
    void channelMinsChanged();
    void channelMeansChanged();
    void frequencyChanged();
    void measurementStarted();

private:
    void storeStatistics(const StatisticsData& data);
    void feedLivePlots(const DeviceStreamData& sample);
    void updateLivePlotTime(double time);

    MainWindow* m_controller;
    // One weak pointer per channel, null until attached or after the item is destroyed.
    std::array<QPointer<CustomPlotItem>, DeviceStreamData::kChannelCount> m_channelPlots;
    QPointer<CustomPlotItem> m_allFourPlot;
    // Four empty texts until the first statistics arrive, so each of the four boxes has an entry
    // from the start.
    QStringList m_channelValues = QStringList(4, QString());
    QStringList m_channelMaxs = QStringList(4, QString());
    QStringList m_channelMins = QStringList(4, QString());
    QStringList m_channelMeans = QStringList(4, QString());
};
