pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ThemeModule 1.0

RadioButton {
    id: control

    indicator: Rectangle {
        implicitWidth: 26
        implicitHeight: 26
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 13
        color: Theme.inputBackground
        // The keyboard focus shows as a stronger border.
        border.color: control.visualFocus ? Theme.buttonBackground : Theme.inputBorder
        border.width: control.visualFocus ? 3 : 1

        Rectangle {
            anchors.centerIn: parent
            width: 14
            height: 14
            radius: 7
            color: control.enabled ? Theme.textColorSecondary : Theme.textColorDisabled
            visible: control.checked
        }
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? Theme.textColor : Theme.textColorDisabled
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.indicator.width + control.spacing
    }
}
