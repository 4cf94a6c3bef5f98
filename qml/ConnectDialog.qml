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
    width: Theme.scaled(400)
    height: Theme.scaled(250)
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
            Layout.preferredWidth: Theme.scaled(240)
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
            Layout.preferredWidth: Theme.scaled(240)
            onClicked: {
                console.log("Uploading configuration to device.")
                connectDialog.close()
                connectDialog.connectionTypeChosen(2)
            }
        }
    }
}
