pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ThemeModule 1.0

ComboBox {
    id: control

    property int buttonWidth: 137
    // 0: the popup is as high as all its rows.
    property int popupMaxHeight: 0
    // A text longer than the list breaks onto a second line instead of being cut short.
    property bool wrapText: false

    // The text keeps clear of the border and of the arrow, which keeps clear of the border.
    readonly property int textInset: 6
    readonly property int arrowWidth: 12
    leftPadding: textInset
    rightPadding: textInset + arrowWidth + textInset

    // The widest entry as the list shows it, and in bold as the popup shows the current one.
    // The list is at least as wide as the first (unless its text wraps), the popup as the
    // second: entries alike at their start must still read apart.
    readonly property real widestEntryWidth: widestWith(entryMetrics)
    readonly property real widestBoldEntryWidth: widestWith(boldEntryMetrics)
    function widestWith(metrics) {
        // Read here so that the bindings measure again when the font changes: the metrics'
        // functions alone do not tell them.
        void metrics.font
        var widest = 0
        for (var i = 0; i < count && model !== undefined; ++i)
            widest = Math.max(widest, metrics.advanceWidth(textAt(i)))
        return Math.ceil(widest)
    }
    FontMetrics {
        id: entryMetrics
        font: control.font
    }
    FontMetrics {
        id: boldEntryMetrics
        font: Qt.font({ bold: true, family: control.font.family, pixelSize: control.font.pixelSize })
    }

    implicitWidth: wrapText ? buttonWidth : Math.max(buttonWidth, widestEntryWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(30, Math.ceil(contentItem.implicitHeight) + 8)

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
        x: control.width - width - control.textInset
        y: control.topPadding + (control.availableHeight - height) / 2
        width: control.arrowWidth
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
        wrapMode: control.wrapText ? Text.Wrap : Text.NoWrap
        elide: control.wrapText ? Text.ElideNone : Text.ElideRight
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
        // Each row keeps its text 12 pixels from either side.
        width: Math.max(control.width, control.widestBoldEntryWidth + leftPadding + rightPadding + 2 * 12)
        implicitHeight: control.popupMaxHeight > 0 ? Math.min(contentItem.implicitHeight, control.popupMaxHeight)
                                                    : contentItem.implicitHeight
        padding: 1
        // Kept inside the window: moved up or left where it would leave it, and scrolled
        // where the window is not high enough for all its rows.
        margins: 0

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
