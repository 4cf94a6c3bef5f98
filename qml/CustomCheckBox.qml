pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ThemeModule 1.0

CheckBox {
    id: control

    property int indicatorWidth: 26

    indicator: Rectangle {
        implicitWidth: control.indicatorWidth
        implicitHeight: control.indicatorWidth
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 3
        color: control.enabled ? Theme.inputBackground : Theme.disabledBorder
        // The keyboard focus shows as a stronger border.
        border.color: control.visualFocus ? Theme.buttonBackground : Theme.inputBorder
        border.width: control.visualFocus ? 3 : 1

        Rectangle {
            anchors.centerIn: parent
            width: parent.width * 0.64
            height: parent.height * 0.64
            radius: 2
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
