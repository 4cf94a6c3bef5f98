import QtQml

StandInBase {
    property string ch1Value: ""
    property string ch2Value: ""
    property string ch3Value: ""
    property string ch4Value: ""
    // Range labels per input type; tests replace them to shape the lists.
    property var rangeLabels: [["±10 V", "±5 V", "±1.5 V", "±0.5 V", "±0.15 V"],
                               ["±20 mA", "±5 mA"],
                               ["±1 mV/V", "±2 mV/V", "±5 mV/V"],
                               ["K", "J"],
                               ["PT100", "PT1000"]]
    // Smallest range index covering a reference value, as the controller answers it.
    property var autoRangeLimits: [10, 5, 1.5, 0.5, 0.15]

    signal flashWriteCompleted()
    signal configurationProcessingCompleted()

    function getRange(aChannel, aDataType) {
        record("getRange", aChannel, aDataType)
        return rangeLabels[aDataType] || []
    }
    function autoRangeIndex(aChannel, aDataType, aVref) {
        record("autoRangeIndex", aChannel, aDataType, aVref)
        var found = -1
        for (var i = 0; i < autoRangeLimits.length; ++i) {
            if (autoRangeLimits[i] >= aVref)
                found = i
        }
        return found
    }
    function notifyDeviceAboutTheChange(aChannel, aDataType) { record("notifyDeviceAboutTheChange", aChannel, aDataType) }
    function tareButtonPressed(aIndex, isChecked) { record("tareButtonPressed", aIndex, isChecked) }
    function notifyDeviceAboutBridgeTypeChange(c, i) { record("notifyDeviceAboutBridgeTypeChange", c, i) }
    function notifyDeviceAboutRTDorThermoIndexChange(c, i) { record("notifyDeviceAboutRTDorThermoIndexChange", c, i) }
    function notifyDeviceAboutRangeCurrentIndexChange(c, i) { record("notifyDeviceAboutRangeCurrentIndexChange", c, i) }
    function notifyDeviceAboutStrainTypeCurrentIndexChange(c, i) { record("notifyDeviceAboutStrainTypeCurrentIndexChange", c, i) }
    function notifyDeviceAboutCurrentResistorValueChange(c, t) { record("notifyDeviceAboutCurrentResistorValueChange", c, t) }
    function notifyDeviceAboutGaugeFactorChange(c, t) { record("notifyDeviceAboutGaugeFactorChange", c, t) }
    function notifyDeviceAboutTransverseStrainChange(c, t) { record("notifyDeviceAboutTransverseStrainChange", c, t) }
    function requestToSaveToPermanentMemory() { record("requestToSaveToPermanentMemory") }
}
