pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ThemeModule 1.0
import "standardButtonTexts.js" as StandardButtonTexts

// A modal message over the window with a title, a text and standard buttons (OK by default).
Dialog {
    id: box
    onAboutToShow: StandardButtonTexts.refresh(box)

    property string text: ""

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(Theme.scaled(470), parent ? parent.width : 470)
    modal: true
    focus: true
    palette.highlight: Theme.focusMark
    standardButtons: Dialog.Ok

    DialogKeys { dialog: box }

    Text {
        anchors.fill: parent
        text: box.text
        color: Theme.textColor
        font.pixelSize: 14
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
