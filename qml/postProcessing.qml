pragma ComponentBehavior: Bound
import QtQuick
import ThemeModule 1.0
import Module_viewModelsUtility 1.0
import Module_customPlot 1.0

Item {
    id: postProcessingPage
    objectName: "postProcessing.qml"

    property PostProcessingVM viewModel: appVMProvider.newPostProcessingVM() // qmllint disable unqualified

    function refillSignalList() {
        signalList.model = postPlot.getSignalNamesModel()
        signalList.currentIndex = -1
    }

    CustomPlotItem {
        id: postPlot
        objectName: "postProcessingPlot"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: controls.top
        anchors.margins: 10
        graphName: "postProcessing"
        themeIndex: Theme.themeIndex
        Component.onCompleted: set_shouldRefreshPlot(false)
        // Rows or values of a loaded recording that could not be read are told the way the
        // program's other warnings are.
        onShowWarningMessage: function(aTitle, aMessage) {
            rootQmlWindow.viewModel.showWarningMessage(aTitle, aMessage) // qmllint disable unqualified
        }
        // A language change renames the list's own entry; the user's choice stays.
        onSignalNamesModelChanged: {
            const chosen = signalList.currentIndex
            signalList.model = getSignalNamesModel()
            signalList.currentIndex = chosen
        }

        // Right-button rubber band: drawn here, applied by the plot on release.
        MouseArea {
            id: rubberBandArea
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            property point start

            onPressed: function(mouse) {
                start = Qt.point(mouse.x, mouse.y)
                rubberBand.x = mouse.x
                rubberBand.y = mouse.y
                rubberBand.width = 0
                rubberBand.height = 0
                rubberBand.visible = true
            }
            onPositionChanged: function(mouse) {
                var bottom = Math.min(mouse.y, height)
                rubberBand.x = Math.min(start.x, mouse.x)
                rubberBand.y = Math.min(start.y, bottom)
                rubberBand.width = Math.abs(mouse.x - start.x)
                rubberBand.height = Math.abs(bottom - start.y)
            }
            onReleased: {
                rubberBand.visible = false
                postPlot.zoomWithRubberBand(rubberBand.x, rubberBand.y, rubberBand.width, rubberBand.height)
            }
        }

        Rectangle {
            id: rubberBand
            visible: false
            color: Qt.rgba(Theme.buttonBackground.r, Theme.buttonBackground.g, Theme.buttonBackground.b, 0.3)
            border.color: Qt.darker(Theme.buttonBackground, 1.5)
        }
    }

    // A group of the controls under the plot; a group moves to the next line as a whole.
    component ControlGroup: Row {
        height: 44
        spacing: 10
    }

    // The controls under the plot, going onto a second line where the window is too narrow for
    // one (Turkish texts at a larger font).
    Flow {
        id: controls
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        spacing: 10

        ControlGroup {
            Text { text: qsTr("Zoom Axis:"); color: Theme.textColor; anchors.verticalCenter: parent.verticalCenter }
            CustomRadioButton {
                objectName: "zoomY"
                text: qsTr("Y")
                anchors.verticalCenter: parent.verticalCenter
                onCheckedChanged: if (checked) postPlot.setZoomAxis("Y")
            }
            CustomRadioButton {
                objectName: "zoomX"
                text: qsTr("X")
                anchors.verticalCenter: parent.verticalCenter
                onCheckedChanged: if (checked) postPlot.setZoomAxis("X")
            }
            CustomRadioButton {
                objectName: "zoomXY"
                text: qsTr("X-Y")
                checked: true
                anchors.verticalCenter: parent.verticalCenter
                onCheckedChanged: if (checked) postPlot.setZoomAxis("XY")
            }
        }
        ControlGroup {
            Text { text: qsTr("Signal:"); color: Theme.textColor; anchors.verticalCenter: parent.verticalCenter }
            ComboBoxZEB {
                id: signalList
                objectName: "signalList"
                buttonWidth: 120
                anchors.verticalCenter: parent.verticalCenter
                model: postPlot.getSignalNamesModel()
                currentIndex: -1
                onActivated: function(index) { postPlot.setMaxMinForSelectedSignal(textAt(index)) }
            }
        }
        ControlGroup {
            Text { text: qsTr("Max:"); color: Theme.textColor; anchors.verticalCenter: parent.verticalCenter }
            TextFieldZEB {
                objectName: "maxField"
                width: 110
                readOnly: true
                text: postPlot.maxValue
                anchors.verticalCenter: parent.verticalCenter
            }
            Text { text: qsTr("Min:"); color: Theme.textColor; anchors.verticalCenter: parent.verticalCenter }
            TextFieldZEB {
                objectName: "minField"
                width: 110
                readOnly: true
                text: postPlot.minValue
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        ControlGroup {
            ButtonZEB {
                width: 40
                height: 40
                imgSource: "qrc:/My_resource/Files/fullscreen-11-32 (3).png"
                toolTipVisible: true
                toolTipText: qsTr("Auto Scale")
                onClicked: postPlot.autoScalePlot()
            }
            ButtonZEB {
                objectName: "saveGraphButton"
                width: 40
                height: 40
                imgSource: "qrc:/My_resource/Files/save.png"
                toolTipVisible: true
                toolTipText: qsTr("Save Graph")
                onClicked: {
                    if (postPlot.checkIfDataExistsInGraph())
                        pdfDialog.open()
                }
            }
            ButtonZEB {
                objectName: "clearButton"
                width: 40
                height: 40
                imgSource: "qrc:/My_resource/Files/close.png"
                toolTipVisible: true
                toolTipText: qsTr("Clear")
                onClicked: {
                    postPlot.clearCurrentGraph()
                    postProcessingPage.refillSignalList()
                }
            }
        }
    }

    FileDialogZEB {
        id: pdfDialog
        objectName: "pdfDialog"
        title: "Save Graph"
        fileMode: FileDialogZEB.SaveFile
        currentFolder: postProcessingPage.viewModel.getGraphFolderPath()
        nameFilters: ["PDF (*.pdf)"]
        onAccepted: postPlot.saveGraphAsPdf(selectedFile)
    }

    Connections {
        target: rootQmlWindow // qmllint disable unqualified
        function onCustomSignal(graphIndex, timeOfMeasurement, measuredValue) {
            postPlot.addDataPointForPostProcessing(graphIndex, timeOfMeasurement, measuredValue)
        }
        function onNotifyPostProcessingAboutSelectedChannels(isSelected1, isSelected2, isSelected3, isSelected4,
                                                             isSelected5) {
            postPlot.setGraphVisibility(isSelected1, isSelected2, isSelected3, isSelected4, isSelected5)
            postProcessingPage.refillSignalList()
        }
        function onClearPreviousDataOfPostProcessing() {
            postPlot.clearPreviousData()
        }
        function onCsvFileReadyToBeProcessed(csvFilePath, ch1Name, ch2Name, ch3Name, ch4Name, isCh1Selected,
                                             isCh2Selected, isCh3Selected, isCh4Selected) {
            console.log("postProcessing csvFilePath: " + csvFilePath)
            postPlot.processCSVFile(csvFilePath, ch1Name, ch2Name, ch3Name, ch4Name, isCh1Selected, isCh2Selected,
                                    isCh3Selected, isCh4Selected)
        }
    }

    Component.onDestruction: console.log("!!!Destroyed --> postProcessing.qml")
}
