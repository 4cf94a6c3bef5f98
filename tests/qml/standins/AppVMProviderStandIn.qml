import QtQml
import Module_viewModelsUtility 1.0

// Hands out stand-in view models the way the program's factory hands out the real ones,
// and keeps each so that tests can reach the view model of a page.
QtObject {
    id: provider

    property var made: ({})

    property Component analogInputs: Component { AnalogInputsVM {} }
    property Component appSettings: Component { AppSettingsVM {} }
    property Component broadcasting: Component { BroadcastingVM {} }
    property Component calibration: Component { CalibrationVM {} }
    property Component mainWindow: Component { MainWindowVM {} }
    property Component measurements: Component { MeasurementsVM {} }
    property Component postProcessing: Component { PostProcessingVM {} }
    property Component recording: Component { RecordingVM {} }
    property Component updates: Component { UpdatesVM {} }

    function make(name, component) {
        var vm = component.createObject(provider)
        made[name] = vm
        return vm
    }

    function newAnalogInputsVM() { return make("AnalogInputsVM", analogInputs) }
    function newAppSettingsVM() { return make("AppSettingsVM", appSettings) }
    function newBroadcastingVM() { return make("BroadcastingVM", broadcasting) }
    function newCalibrationVM() { return make("CalibrationVM", calibration) }
    function newMainWindowVM() { return make("MainWindowVM", mainWindow) }
    function newMeasurementsVM() { return make("MeasurementsVM", measurements) }
    function newPostProcessingVM() { return make("PostProcessingVM", postProcessing) }
    function newRecordingVM() { return make("RecordingVM", recording) }
    function newUpdatesVM() { return make("UpdatesVM", updates) }
}
