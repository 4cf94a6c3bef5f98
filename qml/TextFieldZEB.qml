pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

TextField {
    id: control

    selectByMouse: true

    // A double click selects everything; a single click only places the cursor.
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: function(eventPoint, button) {
            if (tapCount === 2) {
                control.selectAll()
                return
            }
            control.forceActiveFocus()
            control.deselect()
            control.cursorPosition = control.positionAt(eventPoint.position.x, eventPoint.position.y)
        }
    }
}
