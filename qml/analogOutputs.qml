pragma ComponentBehavior: Bound
import QtQuick
import ThemeModule 1.0

Item {
    objectName: "analogOutputs.qml"

    Text {
        anchors.centerIn: parent
        text: qsTr("Currently Analog Outputs not available.")
        font.pixelSize: 30
        color: Theme.textColor
    }
}
