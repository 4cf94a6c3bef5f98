pragma ComponentBehavior: Bound
import QtQuick
import ThemeModule 1.0

Item {
    objectName: "digitalIO.qml"

    Text {
        anchors.centerIn: parent
        text: qsTr("Currently Digital I/O not available.")
        font.pixelSize: 30
        color: Theme.textColor
    }
}
