pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ThemeModule 1.0

Button {
    id: control

    property string imgSource: ""
    property bool toolTipVisible: false
    property string toolTipText: ""
    property color backgroundColor: Theme.buttonBackground

    scale: control.pressed && control.enabled ? 0.96 : 1.0

    contentItem: Item {
        // The size of the row below.
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight

        // Icon and text are centred together, not each on its own.
        Row {
            anchors.centerIn: parent
            spacing: control.imgSource !== "" && control.text !== "" ? 6 : 0

            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                source: control.imgSource
                visible: control.imgSource !== ""
                opacity: control.enabled ? 1.0 : 0.4
                fillMode: Image.PreserveAspectFit
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, control.availableWidth - (control.imgSource !== "" ? 28 : 0))
                text: control.text
                visible: control.text !== ""
                font.bold: true
                font.family: control.font.family
                font.pixelSize: Math.round(14 * Theme.fontSizeMultiplier)
                color: control.enabled ? Theme.buttonText : Theme.textColorSecondary
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 40
        radius: 4
        color: control.hovered ? Qt.lighter(control.backgroundColor, 1.5) : control.backgroundColor
        opacity: control.enabled ? 1.0 : 0.3
    }

    ToolTipZEB {
        text: control.toolTipText
        visible: control.toolTipVisible && control.hovered && control.toolTipText !== ""
    }
}
