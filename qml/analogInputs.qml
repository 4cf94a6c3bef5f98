pragma ComponentBehavior: Bound
import QtQuick
import ThemeModule 1.0
import Module_viewModelsUtility 1.0

Item {
    id: analogInputsPage
    objectName: "analogInputs.qml"

    property AnalogInputsVM viewModel: appVMProvider.newAnalogInputsVM() // qmllint disable unqualified
    readonly property var settings: viewModel.settingsManager()

    // A click on an empty part of the page takes the focus, so a scaling field being edited
    // loses it and commits.
    MouseArea {
        anchors.fill: parent
        onClicked: analogInputsPage.forceActiveFocus()
    }

    Flickable {
        id: cardArea
        anchors.fill: parent
        anchors.margins: 12
        contentWidth: content.width
        contentHeight: content.height
        clip: true

        // The flickable takes the clicks that land on its content, blank parts of the cards and
        // the header included; this area beneath the content lets them reach the page.
        MouseArea {
            objectName: "blankArea"
            width: Math.max(content.width, cardArea.width)
            height: Math.max(content.height, cardArea.height)
            onClicked: analogInputsPage.forceActiveFocus()
        }

        Column {
            id: content
            topPadding: 10
            spacing: 10

            Row {
                spacing: 20

                // The title above its frame, which grows with a larger font.
                Column {
                    Text {
                        x: 6
                        text: qsTr("Analog Inputs")
                        color: Theme.textColor
                        font.pixelSize: 11
                    }
                    Rectangle {
                        width: Math.max(220, enableRow.implicitWidth + 8)
                        height: Math.max(32, enableRow.implicitHeight + 4)
                        color: "transparent"
                        border.color: Theme.borderColor
                        radius: 3

                        Row {
                            id: enableRow
                            anchors.verticalCenter: parent.verticalCenter
                            x: 4
                            spacing: 1
                            Repeater {
                                model: 4
                                delegate: CustomCheckBox {
                                    id: enableBox

                                    required property int index
                                    readonly property string enableName: "ain_enable_" + (index + 1)

                                    objectName: "enableCh" + (index + 1)
                                    indicatorWidth: 18
                                    leftPadding: 2
                                    rightPadding: 2
                                    spacing: 3
                                    text: "Ch" + (index + 1)
                                    checked: analogInputsPage.settings[enableName]
                                    onToggled: analogInputsPage.settings[enableName] = checked
                                }
                            }
                        }
                    }
                }

                ButtonZEB {
                    objectName: "saveToPermanentMemoryButton"
                    anchors.bottom: parent.bottom
                    width: 240
                    text: qsTr("Save to permanent memory")
                    enabled: analogInputsPage.viewModel.isDeviceConnected
                    onClicked: analogInputsPage.viewModel.requestToSaveToPermanentMemory()
                }
            }

            Repeater {
                id: cards
                model: 4
                delegate: AnalogInputCard {
                    required property int index

                    objectName: "card" + (index + 1)
                    channel: index + 1
                    settings: analogInputsPage.settings
                    viewModel: analogInputsPage.viewModel
                    isConnected: analogInputsPage.viewModel.isDeviceConnected
                    availableWidth: cardArea.width
                    visible: analogInputsPage.settings["ain_enable_" + (index + 1)]
                }
            }
        }
    }

    MessageBox {
        id: flashWrittenMessage
        objectName: "flashWrittenMessage"
        title: qsTr("Flash write")
        text: qsTr("Configuration data succesfully written to non-volatile memory.")
    }

    Connections {
        target: analogInputsPage.viewModel
        function onFlashWriteCompleted() {
            if (analogInputsPage.visible)
                flashWrittenMessage.open()
        }
        // A configuration read from the device shows even in fields the user typed into.
        function onConfigurationProcessingCompleted() {
            for (var i = 0; i < cards.count; ++i)
                (cards.itemAt(i) as AnalogInputCard).rebindScalingToCache()
        }
    }
}
