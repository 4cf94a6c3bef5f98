import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ThemeModule 1.0
import "standardButtonTexts.js" as StandardButtonTexts

// Asks which of the channels a measurement file holds are to be loaded; channels the file
// lacks are offered disabled. Every answer leaves the boxes unchecked for the next file.
Dialog {
    id: channelSelectionDialog
    objectName: "channelSelectionDialog"

    signal channelsChosen(bool isSelected1, bool isSelected2, bool isSelected3, bool isSelected4,
                          bool isSelected5)
    signal selectionDeclined()

    function offer(aChannel1, aChannel2, aChannel3, aChannel4, aEncoder) {
        channel1Box.enabled = aChannel1
        channel2Box.enabled = aChannel2
        channel3Box.enabled = aChannel3
        channel4Box.enabled = aChannel4
        encoderBox.enabled = aEncoder
        open()
    }

    function uncheckChannels() {
        channel1Box.checked = false
        channel2Box.checked = false
        channel3Box.checked = false
        channel4Box.checked = false
    }

    onAboutToShow: StandardButtonTexts.refresh(channelSelectionDialog)
    title: qsTr("Select channels to load")
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    focus: true
    palette.highlight: Theme.focusMark

    DialogKeys { dialog: channelSelectionDialog }

    ColumnLayout {
        CustomCheckBox { id: channel1Box; objectName: "channel1Box"; text: qsTr("Channel 1") }
        CustomCheckBox { id: channel2Box; objectName: "channel2Box"; text: qsTr("Channel 2") }
        CustomCheckBox { id: channel3Box; objectName: "channel3Box"; text: qsTr("Channel 3") }
        CustomCheckBox { id: channel4Box; objectName: "channel4Box"; text: qsTr("Channel 4") }
        CustomCheckBox { id: encoderBox; text: qsTr("Encoder"); visible: false }
    }

    standardButtons: Dialog.Ok | Dialog.Cancel

    onAccepted: {
        console.log("Dialog accepted")
        channelsChosen(channel1Box.checked, channel2Box.checked, channel3Box.checked,
                       channel4Box.checked, encoderBox.checked)
        uncheckChannels()
    }
    onRejected: {
        console.log("Dialog rejected")
        selectionDeclined()
        uncheckChannels()
    }
}
