import QtQml

StandInBase {
    signal calibrationUploadFinished(bool success, string message)
    signal calibrationSaveFinished(bool success, string message)
    signal deviceStatusRowsReady(var rows)
    signal deviceStatusFailed(string reason)

    function requestADCOffsetCalibration(c, r) { record("requestADCOffsetCalibration", c, r) }
    function requestADCGainCalibration(c, r) { record("requestADCGainCalibration", c, r) }
    function requestCurrentSourceCalibration(c) { record("requestCurrentSourceCalibration", c) }
    function requestCalibrationDownload() { record("requestCalibrationDownload") }
    function requestCalibrationUpload(aFileUrl) { record("requestCalibrationUpload", aFileUrl) }
    function requestCalibrationSaveToFlash() { record("requestCalibrationSaveToFlash") }
    function queryDeviceStatus() { record("queryDeviceStatus") }
}
