import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ThemeModule 1.0

// Asks which way the configuration goes on connecting: 1 downloads it from the device,
// 2 uploads the program's own to the device.
Dialog {
    id: connectDialog
    objectName: "connectDialog"

    signal connectionTypeChosen(int mode)

    title: qsTr("Choose connection type")
    parent: Overlay.overlay
    anchors.centerIn: parent
    // The size at the normal font, larger with a larger one.
    width: Math.round(400 * Theme.fontSizeMultiplier)
    height: Math.round(250 * Theme.fontSizeMultiplier)
    modal: true
    focus: true
    Overlay.modal: Rectangle { color: Theme.overlayColor }

    DialogKeys {
        dialog: connectDialog
        buttons: [downloadButton, uploadButton]
        defaultButton: downloadButton
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        ButtonZEB {
            id: downloadButton
            objectName: "downloadFromDeviceButton"
            text: qsTr("Download from device")
            Layout.preferredWidth: Math.round(240 * Theme.fontSizeMultiplier)
            onClicked: {
                console.log("Downloading configuration from device.")
                connectDialog.close()
                connectDialog.connectionTypeChosen(1)
            }
        }
        ButtonZEB {
            id: uploadButton
            objectName: "uploadToDeviceButton"
            text: qsTr("Upload to device")
            Layout.preferredWidth: Math.round(240 * Theme.fontSizeMultiplier)
            onClicked: {
                console.log("Uploading configuration to device.")
                connectDialog.close()
                connectDialog.connectionTypeChosen(2)
            }
        }
    }
}
