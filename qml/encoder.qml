pragma ComponentBehavior: Bound
import QtQuick
import ThemeModule 1.0

Item {
    objectName: "encoder.qml"

    Text {
        anchors.centerIn: parent
        text: qsTr("Currently Encoder not available.")
        font.pixelSize: 30
        color: Theme.textColor
    }
}
