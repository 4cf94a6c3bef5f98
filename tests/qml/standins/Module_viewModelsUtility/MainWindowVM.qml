import QtQml

StandInBase {
    signal toggleWidgetInteraction(bool aShouldEnable, string aDisplayMessage)
    signal requestForChannelSelectionDialog(bool load_analog_ch1, bool load_analog_ch2, bool load_analog_ch3,
                                            bool load_analog_ch4, bool load_encoder)
    signal requestToShowPostProcessingScreen()
    signal sendDataToGraph(int graphIndex, double timeOfMeasurement, double measuredValue)
    signal showWarningMessage(string aTitle, string aMessage)
    signal configurationProcessingCompleted()
    signal clearPreviousDataOfPostProcessing()
    signal csvFileReadyToBeProcessed(string csvFilePath, string ch1Name, string ch2Name, string ch3Name,
                                     string ch4Name, bool isCh1Selected, bool isCh2Selected,
                                     bool isCh3Selected, bool isCh4Selected)

    function getGUIVersion() { return "9.8.7" }
    function getDocumentAddress() { return "/nowhere" }
    function getConfigurationFolderPath() { return "file:///nowhere/Dunvarik_Measurement_Technologies/Configuration" }
    function getDataFolderPath() { return "file:///nowhere/Dunvarik_Measurement_Technologies/Data" }
    // A controller whose connect goes ahead covers the window with its own text.
    property bool connectGoesAhead: false
    function connectToDevice(index) {
        record("connectToDevice", index)
        if (connectGoesAhead)
            toggleWidgetInteraction(false, "Busy")
    }
    function disconnectFromDevice() { record("disconnectFromDevice") }
    function saveConfiguration(url) { record("saveConfiguration", url) }
    function loadConfiguration(url) { record("loadConfiguration", url) }
    function openCSVFile(url) { record("openCSVFile", url) }
    function setSelectedChannels(a1, a2, a3, a4, enc) { record("setSelectedChannels", a1, a2, a3, a4, enc) }
    function handleChannelSelectionResult(isAccepted) { record("handleChannelSelectionResult", isAccepted) }
    function toggleMeasurementBackend(on) { record("toggleMeasurementBackend", on) }
    function toggleCalibrationBackend(on) { record("toggleCalibrationBackend", on) }
    function initiateClosing() { record("initiateClosing") }
}
