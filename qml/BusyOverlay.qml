import QtQuick
import QtQuick.Controls
import ThemeModule 1.0

// Covers the whole window while it is disabled: swallows input and shows what is going on.
// Keys too: the overlay holds the keyboard while it shows, even from a page that takes the
// focus meanwhile (the calibration page does when a connect reaches the device), so that
// nothing typed then reaches a page; the control that had the keys gets them back after.
Popup {
    id: overlay
    objectName: "busyOverlay"

    property string message: ""
    // The window's own content (pages and drawer), whose keys wait while the overlay shows.
    required property Item windowContent
    // Why the control that had the keys had them: given back with the same reason, a button
    // reached by Tab keeps its focus mark.
    property int reasonBefore: Qt.OtherFocusReason

    function holdKeys() {
        if (!visible || !windowContent.activeFocus)
            return
        var control = windowContent.Window.activeFocusItem as Control
        reasonBefore = control ? control.focusReason : Qt.OtherFocusReason
        keySink.forceActiveFocus()
    }

    function giveKeysBack() {
        if (keySink.activeFocus)
            windowContent.forceActiveFocus(reasonBefore)
    }

    onVisibleChanged: {
        if (visible)
            holdKeys()
    }
    // Before the popup's own hand-back, which would give the keys back without their reason.
    onAboutToHide: giveKeysBack()

    Connections {
        target: overlay.windowContent
        function onActiveFocusChanged() { overlay.holdKeys() }
    }

    z: 3
    parent: Overlay.overlay
    x: 0
    y: 0
    padding: 0
    modal: false
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        color: Theme.backgroundColor
        opacity: 0.85
    }

    Item {
        id: keySink
        objectName: "busyKeySink"
        Keys.onPressed: function(event) { event.accepted = true }
        Keys.onReleased: function(event) { event.accepted = true }
        Keys.onShortcutOverride: function(event) { event.accepted = true }
    }

    contentItem: Item {
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: function(wheel) { wheel.accepted = true }
        }
        Text {
            objectName: "busyText"
            text: overlay.message
            anchors.centerIn: parent
            font.pixelSize: 26
            color: Theme.textColor
        }
    }
}
