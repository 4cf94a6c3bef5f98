import QtQuick
import QtQuick.Window

Window {
    width: 200
    height: 100
    visible: true
    color: "white"

    Rectangle {
        anchors.centerIn: parent
        width: 50
        height: 50
        color: "steelblue"
    }
}
