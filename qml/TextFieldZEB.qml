pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ThemeModule 1.0

TextField {
    id: control

    // When the last single tap ended, to tell a double click from two single ones.
    property real lastTapTime: 0

    selectByMouse: true
    // Tab passes over a field that only shows a value.
    activeFocusOnTab: !readOnly
    // The stock hint is the text colour at half strength: too faint on a white field.
    placeholderTextColor: Theme.inputPlaceholder

    // A double click selects everything; a single click only places the cursor.
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: function(eventPoint, button) {
            var now = Date.now()
            if (now - control.lastTapTime <= Qt.styleHints.mouseDoubleClickInterval) {
                control.lastTapTime = 0
                control.selectAll()
                return
            }
            control.lastTapTime = now
            control.forceActiveFocus()
            control.deselect()
            control.cursorPosition = control.positionAt(eventPoint.position.x, eventPoint.position.y)
        }
    }
}
