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

    readonly property font labelFont: Qt.font({ bold: true, family: control.font.family,
                                                pixelSize: Theme.scaled(14) })
    // The widest line of the text as broken by hand: the wrapping label would report more.
    readonly property real labelWidth: {
        // Read here so that the binding measures again when the font changes: the metrics'
        // functions alone do not tell it.
        void labelMetrics.font
        return text === "" ? 0 : Math.ceil(Math.max.apply(null,
            text.split("\n").map(function(line) { return labelMetrics.advanceWidth(line) })))
    }

    FontMetrics {
        id: labelMetrics
        font: control.labelFont
    }

    contentItem: Item {
        // From the parts' own sizes: the label's width follows the button's, so the grid's
        // would feed back into itself.
        readonly property real iconWidth: control.imgSource !== "" ? 22 : 0
        implicitWidth: iconWidth + (iconWidth > 0 && control.labelWidth > 0 ? 6 : 0) + control.labelWidth
        implicitHeight: children[0].implicitHeight

        // Icon and text are centred together, not each on its own.
        Grid {
            anchors.centerIn: parent
            columns: 2
            spacing: control.imgSource !== "" && control.text !== "" ? 6 : 0
            horizontalItemAlignment: Grid.AlignHCenter
            verticalItemAlignment: Grid.AlignVCenter

            Image {
                width: 22
                height: 22
                source: control.imgSource
                visible: control.imgSource !== ""
                opacity: control.enabled ? 1.0 : 0.4
                fillMode: Image.PreserveAspectFit
            }

            Text {
                width: Math.min(implicitWidth, control.availableWidth
                                - (control.imgSource !== "" ? 28 : 0))
                text: control.text
                visible: control.text !== ""
                font: control.labelFont
                color: control.enabled ? Theme.buttonText : Theme.textColorHint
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

        // The keyboard focus, drawn around the button: on its own colour no mark would show.
        Rectangle {
            objectName: "focusMark"
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 2
            border.color: Theme.focusMark
            visible: control.visualFocus
        }
    }

    ToolTipZEB {
        text: control.toolTipText
        visible: control.toolTipVisible && control.hovered && control.toolTipText !== ""
    }
}
