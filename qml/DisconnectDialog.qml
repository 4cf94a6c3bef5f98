import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ThemeModule 1.0

// Asks before the link to the device is closed.
Dialog {
    id: disconnectDialog
    objectName: "disconnectDialog"

    signal disconnectConfirmed()

    title: qsTr("Disconnect from device")
    parent: Overlay.overlay
    anchors.centerIn: parent
    // The size at the normal font, larger with a larger one.
    width: Theme.scaled(400)
    height: Theme.scaled(250)
    modal: true
    focus: true
    Overlay.modal: Rectangle { color: Theme.overlayColor }

    DialogKeys {
        dialog: disconnectDialog
        buttons: [cancelButton, confirmButton]
        defaultButton: confirmButton
    }

    RowLayout {
        anchors.centerIn: parent
        spacing: 12

        ButtonZEB {
            id: cancelButton
            objectName: "cancelDisconnectButton"
            text: qsTr("Cancel")
            onClicked: disconnectDialog.close()
        }
        ButtonZEB {
            id: confirmButton
            objectName: "confirmDisconnectButton"
            text: qsTr("Confirm")
            onClicked: {
                console.log("Disconnecting from the device.")
                disconnectDialog.close()
                disconnectDialog.disconnectConfirmed()
            }
        }
    }
}
