import QtQuick
import QtQuick.Controls
import ThemeModule 1.0

// Covers the whole window while it is disabled: swallows input and shows what is going on.
Popup {
    id: overlay
    objectName: "busyOverlay"

    property string message: ""

    z: 3
    parent: Overlay.overlay
    x: 0
    y: 0
    padding: 0
    modal: false
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        color: Theme.backgroundColor
        opacity: 0.85
    }

    contentItem: Item {
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: function(wheel) { wheel.accepted = true }
        }
        Text {
            objectName: "busyText"
            text: overlay.message
            anchors.centerIn: parent
            font.pixelSize: 26
            color: Theme.textColor
        }
    }
}
