import QtQuick
import QtQuick.Controls

// The keyboard of a dialog: Return and Enter press the button that has the focus, or else the
// dialog's default button; Escape is the dialog's own (it needs the focus, which the dialog
// takes, and which goes to the default button on opening, so that the focus mark shows it).
Shortcut {
    id: keys

    required property Dialog dialog
    // The dialog's buttons of its own, besides its standard ones.
    property list<Item> buttons
    // Pressed by Return while no button has the focus; the standard OK button when null.
    property Item defaultButton: null

    function defaultTarget() {
        return defaultButton ? defaultButton : dialog.standardButton(Dialog.Ok)
    }

    function allButtons() {
        var standard = [dialog.standardButton(Dialog.Ok), dialog.standardButton(Dialog.Cancel)]
        return Array.prototype.slice.call(buttons).concat(standard.filter(Boolean))
    }

    function press(button) {
        if (button && button.enabled && button.visible)
            button.clicked()
    }

    function focusOnOpening() {
        var item = defaultTarget()
        if (!item || !item.enabled || !item.visible)
            return
        // A control that kept the focus from the dialog's last opening would get it back by
        // the popup's reason, which shows no mark: it takes the focus anew.
        item.focus = false
        item.forceActiveFocus(Qt.TabFocusReason)
    }

    sequences: ["Return", "Enter"]
    enabled: dialog.opened
    onActivated: {
        var all = allButtons()
        for (var i = 0; i < all.length; ++i) {
            if (all[i].activeFocus) {
                press(all[i])
                return
            }
        }
        press(defaultTarget())
    }

    property Connections opening: Connections {
        target: keys.dialog
        function onOpened() { keys.focusOnOpening() }
    }

    // The window, coming back to the front (after a file dialog, another program), gives its
    // focused control the focus anew for that reason, which shows no mark: the dialog's button
    // that has the keyboard shows it again.
    function markFocusedButton() {
        if (!dialog.opened)
            return
        var all = allButtons()
        for (var i = 0; i < all.length; ++i) {
            var button = all[i]
            if (button.activeFocus && !button.visualFocus) {
                button.focus = false
                button.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    property Connections windowActivation: Connections {
        target: keys.dialog.parent ? keys.dialog.parent.Window.window : null
        function onActiveChanged() {
            if (keys.dialog.parent.Window.window.active)
                keys.markingAfterReturn.restart()
        }
    }

    // After the window's own focus handling, which runs around its activation.
    property Timer markingAfterReturn: Timer {
        interval: 0
        onTriggered: keys.markFocusedButton()
    }
}
