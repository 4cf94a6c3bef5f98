// Stands in for the program's main window in a run that records: connects to the device the
// port names, starts a measurement and its recording, says "recording" in the log, and then
// runs until something ends the program.
import QtQuick
import QtQuick.Window
import Module_viewModelsUtility
import ThemeModule

Window {
    id: root

    property MainWindowVM viewModel: appVMProvider.newMainWindowVM()
    property MeasurementsVM measurements: appVMProvider.newMeasurementsVM()

    width: 320
    height: 240
    visible: true
    color: Theme.backgroundColor

    Component.onCompleted: viewModel.connectToDevice(1)

    function startRecording() {
        viewModel.settingsManager().save_ain1_enable = true
        measurements.requestToSaveToFile("ended by a signal")
    }

    Connections {
        target: root.viewModel

        function onConfigurationProcessingCompleted() {
            root.viewModel.toggleMeasurementBackend(true)
        }
    }

    Connections {
        target: root.measurements

        function onMeasurementStarted() {
            Qt.callLater(root.startRecording)
        }

        function onIsRecordingInProgressChanged() {
            if (root.measurements.isRecordingInProgress)
                console.info("recording")
        }
    }
}
