import QtQml

StandInBase {
    property bool isPlottingActive: true
    property bool isRecordingInProgress: false
    property var channelValues: ["", "", "", ""]
    property var channelMaxs: ["", "", "", ""]
    property var channelMins: ["", "", "", ""]
    property var channelMeans: ["", "", "", ""]
    property int frequency: 20
    property double stopTime: 1000.0
    property string timeLabelText: "12:00:00"

    signal newPlotSignalData(var aDeviceStreamData)
    signal newUpdateTimeAvailable(double aTime)
    signal shouldRefreshPlotChanged(bool aNewStatus)
    signal measurementStarted()
    signal toggleSaveLed(bool shouldLedBeOn)
    signal saveGraphOfCurrentPlot(string aFileName, string aSelectedNameFilter)

    function set_shouldRefreshPlot(b) { record("set_shouldRefreshPlot", b) }
    function requestToSaveToFile(notes) { record("requestToSaveToFile", notes) }
    function requestToStopSavingToFile() { record("requestToStopSavingToFile") }
    function getDocumentAddress() { return "/nowhere" }
    function getGraphFolderPath() { return "file:///nowhere/Dunvarik_Measurement_Technologies/Graph" }
    function processFileName(url, filter) { record("processFileName", url, filter) }
    function resetStatistics() { record("resetStatistics") }
    function notifyDeviceAboutFilterComboBoxCurrentIndexChange(c, i) {
        record("notifyDeviceAboutFilterComboBoxCurrentIndexChange", c, i)
    }
    function getGUIVersion() { return "9.8.7" }
    function getCardVersion() { return "4.04" }
    function updateTimeLabel() { return timeLabelText }
    function getStopTime() { return stopTime }

    // Feeds the attached plots as the real view model does.
    property var livePlots: []
    function attachLivePlots(ch1, ch2, ch3, ch4, allFour) {
        record("attachLivePlots")
        livePlots = [ch1, ch2, ch3, ch4, allFour]
    }
    onNewPlotSignalData: function(aDeviceStreamData) {
        if (livePlots.length !== 5)
            return
        var t = aDeviceStreamData.timeOfMeasurement
        var values = aDeviceStreamData.analogData
        for (var i = 0; i < 4; ++i)
            livePlots[i].addDataPoint(t, values[i])
        livePlots[4].addDataPointToAll(t, values[0], values[1], values[2], values[3])
    }
    onNewUpdateTimeAvailable: function(aTime) {
        for (var i = 0; i < livePlots.length; ++i)
            livePlots[i].updateTime(aTime)
    }
}
