import QtQml

StandInBase {
    signal flashWriteCompleted()

    function fontFamilies() { return ["DejaVu Sans", "DejaVu Serif"] }
    function notifyDeviceAbout10VChange() { record("notifyDeviceAbout10VChange") }
    function notifyDeviceAboutSensorVoltageChange() { record("notifyDeviceAboutSensorVoltageChange") }
    function notifyDeviceAboutFrequencyChange() { record("notifyDeviceAboutFrequencyChange") }
    function notifySignificantDigitChange() { record("notifySignificantDigitChange") }
    function requestRestartOperation() { record("requestRestartOperation") }
    function requestToChangeLanguage() { record("requestToChangeLanguage") }
    function requestToSaveToPermanentMemory() { record("requestToSaveToPermanentMemory") }
}
