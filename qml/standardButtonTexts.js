.pragma library

// Qt Quick's dialog buttons keep the text of the language they were made in. Dialogs call
// refresh() each time they open, so that a change of the program's language reaches them.
// The values are those of Dialog.Ok and Dialog.Cancel; Qt looks the texts up under
// "QPlatformTheme", where the program's translation carries them.
const buttons = [[0x00000400, "OK"], [0x00400000, "Cancel"]]

function refresh(dialog) {
    for (const [standardButton, text] of buttons) {
        const button = dialog.standardButton(standardButton)
        if (button)
            button.text = qsTranslate("QPlatformTheme", text)
    }
}
