pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ThemeModule 1.0

ToolTip {
    id: control
    visible: false
    delay: 125

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.textColor
        wrapMode: Text.WordWrap
    }

    background: Rectangle {
        color: Theme.backgroundColor
        border.color: Theme.borderColor
        radius: 2
    }
}
