import QtQuick
import QtTest

// Every page loads from the resources without a warning, under the name the main window
// finds it by, and goes away cleanly.
Item {
    id: rootQmlWindow
    width: 1200
    height: 719

    property string appGUIVersion: "1.2.3"
    property bool calibrationUnlocked: false

    signal customSignal(int graphIndex, double timeOfMeasurement, double measuredValue)
    signal notifyPostProcessingAboutSelectedChannels(bool isSelected1, bool isSelected2, bool isSelected3,
                                                     bool isSelected4, bool isSelected5)
    signal clearPreviousDataOfPostProcessing()
    signal csvFileReadyToBeProcessed(string csvFilePath, string ch1Name, string ch2Name, string ch3Name,
                                     string ch4Name, bool isCh1Selected, bool isCh2Selected,
                                     bool isCh3Selected, bool isCh4Selected)

    TestCase {
        name: "PagesLoad"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
        }

        function test_load_data() {
            return [
                { tag: "analogInputs.qml" }, { tag: "measurements.qml" }, { tag: "recordZEB.qml" },
                { tag: "postProcessing.qml" }, { tag: "appSettings.qml" }, { tag: "calibration.qml" },
                { tag: "updates.qml" }, { tag: "about.qml" }, { tag: "transfer2.qml" },
                { tag: "analogOutputs.qml" }, { tag: "digitalIO.qml" }, { tag: "encoder.qml" }
            ]
        }

        function test_load(data) {
            var component = Qt.createComponent("qrc:/" + data.tag)
            compare(component.status, Component.Ready, component.errorString())
            var page = createTemporaryObject(component, rootQmlWindow, { width: 1000, height: 700 })
            verify(page !== null)
            compare(page.objectName, data.tag)
            wait(50)
        }
    }
}
