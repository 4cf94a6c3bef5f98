pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ThemeModule 1.0
import Module_viewModelsUtility 1.0

Item {
    id: recordingPage
    objectName: "recordZEB.qml"

    property RecordingVM viewModel: appVMProvider.newRecordingVM() // qmllint disable unqualified
    readonly property var settings: viewModel.settingsManager()

    // One "Save Signal Selection" box of a channel: usable only while the channel is on. The
    // settings object clears the selection of a channel switched off, page or no page.
    component SaveChannelBox: CustomCheckBox {
        id: saveBox

        required property int channel
        readonly property string enableName: "ain_enable_" + channel
        readonly property string saveName: "save_ain" + channel + "_enable"

        text: "Ch" + channel
        leftPadding: 2
        rightPadding: 2
        spacing: 3
        enabled: recordingPage.settings[enableName]
        checked: enabled && recordingPage.settings[saveName]
        onClicked: {
            recordingPage.settings[saveName] = !recordingPage.settings[saveName]
            checked = Qt.binding(function() { return saveBox.enabled && recordingPage.settings[saveBox.saveName] })
        }
    }

    Column {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 12

        CustomCheckBox {
            id: enableRecording
            objectName: "enableRecordingBox"
            text: qsTr("Enable recording")
            checked: recordingPage.settings.record_enable
            onToggled: recordingPage.settings.record_enable = checked
        }

        GroupBox {
            objectName: "saveSignalSelection"
            title: qsTr("Save Signal Selection")
            visible: enableRecording.checked
            // 280 x 110 at the normal font, and as large as its boxes where a larger font or a
            // longer translation needs more.
            width: Math.max(Theme.scaled(280), implicitWidth)
            height: Math.max(Theme.scaled(110), implicitHeight)

            label: Text {
                text: qsTr("Save Signal Selection")
                color: Theme.textColor
            }

            Column {
                spacing: 4
                Row {
                    spacing: 6
                    SaveChannelBox { objectName: "saveCh1"; channel: 1 }
                    SaveChannelBox { objectName: "saveCh2"; channel: 2 }
                    SaveChannelBox { objectName: "saveCh3"; channel: 3 }
                    SaveChannelBox { objectName: "saveCh4"; channel: 4 }
                }
                CustomCheckBox {
                    objectName: "saveTemperatureBox"
                    // In line with the channel boxes above it.
                    leftPadding: 2
                    text: qsTr("Internal Temperature")
                    checked: recordingPage.settings.save_temperature_enable
                    onToggled: recordingPage.settings.save_temperature_enable = checked
                }
            }
        }
    }
}
