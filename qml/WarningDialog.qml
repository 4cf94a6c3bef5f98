import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ThemeModule 1.0
import "standardButtonTexts.js" as StandardButtonTexts

// A modal warning with the no-entry sign; it stays up until the user confirms it. Warnings
// that come while one is up wait their turn: one often follows another (a recording that
// ended, then what the device may still hold), and each must be read whole.
Dialog {
    id: warningDialog
    objectName: "warningDialog"

    property alias text: warningText.text
    // The warnings still to show, oldest first: { title, text }.
    property var waiting: []
    readonly property bool hasWaiting: waiting.length > 0

    function show(aTitle, aMessage) {
        if (visible) {
            waiting = waiting.concat([{ title: aTitle, text: aMessage }])
            return
        }
        present(aTitle, aMessage)
    }

    function present(aTitle, aMessage) {
        title = aTitle
        text = aMessage
        open()
    }

    // The next one opens once the last has gone, so that it gets an opening of its own.
    onClosed: {
        if (!hasWaiting)
            return
        var next = waiting[0]
        waiting = waiting.slice(1)
        present(next.title, next.text)
    }

    onAboutToShow: StandardButtonTexts.refresh(warningDialog)
    z: 4
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 470
    // Taller only where a message, one that names a file path say, needs it.
    contentHeight: Math.max(50, warningText.implicitHeight)
    height: Math.max(200, implicitHeight)
    modal: true
    // It waits for its OK: neither a click beside it nor Escape closes it.
    closePolicy: Popup.NoAutoClose
    focus: true
    palette.highlight: Theme.focusMark

    DialogKeys { dialog: warningDialog }

    RowLayout {
        anchors.fill: parent
        spacing: 12

        Image {
            source: "qrc:/My_resource/Files/noEntry.svg"
            sourceSize.width: 50
            sourceSize.height: 50
            Layout.preferredWidth: 50
            Layout.preferredHeight: 50
        }
        Text {
            id: warningText
            objectName: "warningText"
            Layout.fillWidth: true
            font.pixelSize: 16
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere // long file paths too
            // On the dialog's own background, whatever the page theme: the theme's text
            // colour is meant for the dark pages and vanished on the light dialog.
            color: warningDialog.palette.windowText
        }
    }

    standardButtons: Dialog.Ok
}
