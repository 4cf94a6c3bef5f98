import QtQuick
import QtQuick.Controls

// The keyboard of a dialog: Return and Enter press the button that has the focus, or else the
// dialog's default button; Escape is the dialog's own (it needs the focus, which the dialog
// takes on opening and hands to the default button, so that the focus mark shows it).
Shortcut {
    id: keys

    required property Dialog dialog
    // The dialog's buttons of its own, besides its standard ones.
    property list<Item> buttons
    // Pressed by Return while no button has the focus; the standard OK button when null.
    property Item defaultButton: null

    function allButtons() {
        var standard = [dialog.standardButton(Dialog.Ok), dialog.standardButton(Dialog.Cancel)]
        return Array.prototype.slice.call(buttons).concat(standard.filter(Boolean))
    }

    function press(button) {
        if (button && button.enabled && button.visible)
            button.clicked()
    }

    // The focus goes to the default button, or to the first control that takes it where the
    // default cannot be pressed yet.
    function focusFirst(candidates) {
        for (var i = 0; i < candidates.length; ++i) {
            var item = candidates[i]
            if (item && item.enabled && item.visible) {
                item.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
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
        press(defaultButton ? defaultButton : dialog.standardButton(Dialog.Ok))
    }
}
