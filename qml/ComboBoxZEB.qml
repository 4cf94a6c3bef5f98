pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ThemeModule 1.0

ComboBox {
    id: control

    property int buttonWidth: 137
    // 0: the popup is as high as all its rows.
    property int popupMaxHeight: 0

    implicitWidth: buttonWidth
    implicitHeight: 30

    delegate: ItemDelegate {
        id: row

        required property var model
        required property int index

        width: ListView.view ? ListView.view.width : control.width
        height: 40
        // A row whose model says enabled: false cannot be chosen.
        enabled: row.model.enabled !== false
        highlighted: control.highlightedIndex === row.index

        contentItem: Text {
            text: control.textRole ? row.model[control.textRole] : row.model.modelData
            color: Theme.inputText
            opacity: row.enabled ? 1.0 : 0.2
            font.family: control.font.family
            font.pixelSize: control.font.pixelSize
            font.bold: control.currentIndex === row.index
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }

        background: Rectangle {
            color: row.highlighted ? Theme.comboHighlight : Theme.inputBackground
        }
    }

    indicator: Canvas {
        // In the space the control keeps free for it at its right.
        x: control.width - width - control.padding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: 12
        height: 8
        contextType: "2d"

        // Follows enable and theme changes; each change repaints.
        property color arrowColor: control.enabled ? Theme.textColorSecondary : Theme.textColorDisabled

        onArrowColorChanged: requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.moveTo(0, 0)
            ctx.lineTo(width, 0)
            ctx.lineTo(width / 2, height)
            ctx.closePath()
            ctx.fillStyle = arrowColor
            ctx.fill()
        }

    }

    onPressedChanged: (indicator as Canvas).requestPaint()

    Connections {
        target: Theme
        function onThemeChanged() { (control.indicator as Canvas).requestPaint() }
    }

    contentItem: Text {
        text: control.displayText
        font: control.font
        color: Theme.inputText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: control.buttonWidth
        implicitHeight: 30
        radius: 2
        color: Theme.inputBackground
        border.color: Theme.inputBorder
    }

    popup: Popup {
        y: control.height
        width: control.width
        implicitHeight: control.popupMaxHeight > 0 ? Math.min(contentItem.implicitHeight, control.popupMaxHeight)
                                                    : contentItem.implicitHeight
        padding: 1

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            ScrollIndicator.vertical: ScrollIndicator {}
        }

        background: Rectangle {
            color: Theme.inputBackground
            border.color: Theme.inputBorder
        }
    }
}
