import QtQuick
import QtQuick.Controls
import QtTest

// The main window loaded from the resources as the program loads it, driving its stand-in
// MainWindowVM.
Item {
    id: root

    property var window: null
    property var vm: null

    SignalSpy { id: activePageSpy; signalName: "notifyBackendAboutActivePage" }
    SignalSpy { id: selectedChannelsSpy; signalName: "notifyPostProcessingAboutSelectedChannels" }
    SignalSpy { id: csvReadySpy; signalName: "csvFileReadyToBeProcessed" }
    SignalSpy { id: customSpy; signalName: "customSignal" }

    TestCase {
        name: "MainWindow"
        when: windowShown

        function backendCalls() {
            return root.vm.calls.filter(function(entry) {
                return entry[0] === "toggleMeasurementBackend" || entry[0] === "toggleCalibrationBackend"
            }).map(function(entry) { return entry[0] + "(" + entry[1] + ")" })
        }

        function init() {
            // Any warning inside a test (a failed binding, an unknown property) fails it.
            failOnWarning(/.?/)
            testSettings.ui_fontSizeMultiplier = 100
            var component = Qt.createComponent("qrc:/mainWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            root.window = component.createObject(null)
            verify(root.window !== null)
            root.vm = root.window.viewModel
            activePageSpy.target = root.window
            selectedChannelsSpy.target = root.window
            csvReadySpy.target = root.window
            customSpy.target = root.window
            activePageSpy.clear()
            // The deferred start-up step has run once the drawer shows the first category.
            tryCompare(root.window, "expandedMenuIndex", 0)
        }

        function cleanup() {
            root.window.destroy()
            root.window = null
            root.vm = null
            wait(0)
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function page() {
            return findChild(root.window, "pageArea").currentItem
        }

        function test_start() {
            compare(root.window.title, "KOLIX-9RX")
            compare(root.window.minimumWidth, 1200)
            compare(root.window.minimumHeight, 719)
            compare(page().objectName, "analogInputs.qml")
            compare(root.window.currentMenuIndex, 0)
            compare(root.window.selectedSubItemPage, "analogInputs.qml")
            compare(root.window.appGUIVersion, "9.8.7")
            compare(root.window.stackViewRows.length, 1)
            compare(backendCalls(), ["toggleMeasurementBackend(false)", "toggleCalibrationBackend(false)"])
        }

        function test_navigation_data() {
            return [
                { tag: "measurements", page: "measurements.qml", menu: 1,
                  calls: ["toggleMeasurementBackend(true)", "toggleCalibrationBackend(false)"] },
                { tag: "recording", page: "recordZEB.qml", menu: 2,
                  calls: ["toggleMeasurementBackend(false)", "toggleCalibrationBackend(false)"] },
                { tag: "locked calibration", page: "calibration.qml", menu: 7,
                  calls: ["toggleMeasurementBackend(false)", "toggleCalibrationBackend(false)"] },
                { tag: "no menu entry", page: "encoder.qml", menu: 0, calls: [] }
            ]
        }

        function test_navigation(data) {
            root.vm.clearCalls()
            activePageSpy.clear()
            root.window.navigateToPage(data.page)
            compare(page().objectName, data.page)
            compare(root.window.currentMenuIndex, data.menu)
            compare(backendCalls(), data.calls)
            compare(activePageSpy.count, data.calls.length > 0 ? 1 : 0)
            // The page shown already: nothing happens, nothing is announced.
            root.window.navigateToPage(data.page)
            compare(activePageSpy.count, data.calls.length > 0 ? 1 : 0)
            compare(backendCalls(), data.calls)
        }

        // Pages are created once and kept: going back shows the same object.
        function test_pagesAreCached() {
            var analog = page()
            root.window.navigateToPage("about.qml")
            root.window.navigateToPage("analogInputs.qml")
            verify(page() === analog)
            compare(root.window.stackViewRows.length, 2)
            compare(root.window.findPage("about.qml").objectName, "about.qml")
            compare(root.window.findPage("nothing.qml"), null)
        }

        function test_menuClicksNavigateAndCollapse() {
            // Rows are placed by their positioners when the window renders.
            waitForRendering(root.window.contentItem)
            mouseClick(findChild(root.window.contentItem, "menuRow_Measurements"))
            compare(page().objectName, "measurements.qml")
            compare(root.window.currentMenuIndex, 1)
            compare(root.window.expandedMenuIndex, -1)
            mouseClick(findChild(root.window.contentItem, "menuRow_Device Configuration"))
            compare(root.window.expandedMenuIndex, 0)
            var subItem = findChild(root.window.contentItem, "menuSubItem_analogInputs.qml")
            verify(subItem !== null)
            waitForRendering(root.window.contentItem)
            mouseClick(subItem)
            compare(page().objectName, "analogInputs.qml")
            // The hidden calibration row is clickable.
            waitForRendering(root.window.contentItem)
            mouseClick(findChild(root.window.contentItem, "menuRow_Calibration"))
            compare(page().objectName, "calibration.qml")
        }

        function test_calibrationBackendOnlyWhenUnlocked() {
            root.window.navigateToPage("measurements.qml")
            root.vm.clearCalls()
            root.window.navigateToPage("calibration.qml")
            // Leaving the measurement page switches the stream off before anything else.
            compare(backendCalls(), ["toggleMeasurementBackend(false)", "toggleCalibrationBackend(false)"])
            root.vm.clearCalls()
            root.window.calibrationUnlocked = true
            compare(backendCalls(), ["toggleCalibrationBackend(true)"])
            root.window.navigateToPage("about.qml")
            root.window.navigateToPage("calibration.qml")
            compare(backendCalls(), ["toggleCalibrationBackend(true)", "toggleMeasurementBackend(false)",
                                     "toggleCalibrationBackend(false)", "toggleMeasurementBackend(false)",
                                     "toggleCalibrationBackend(true)"])
        }

        function test_busyOverlay() {
            var overlay = findChild(root.window, "busyOverlay")
            verify(!overlay.visible)
            root.vm.toggleWidgetInteraction(false, "Connecting...")
            verify(!root.window.isWindowEnabled)
            tryVerify(function() { return overlay.visible })
            compare(findChild(root.window, "busyText").text, "Connecting...")
            root.vm.toggleWidgetInteraction(true, "")
            verify(root.window.isWindowEnabled)
            tryVerify(function() { return !overlay.visible })
        }

        // Keys typed while the window is busy reach no page, also when a page takes the
        // keyboard meanwhile (the calibration page does once a connect reaches the device);
        // the control that had them has them again once the window is enabled.
        function test_keysWaitForTheWindow_data() {
            return [
                { tag: "field had the keyboard before", connectedBefore: true },
                { tag: "field takes the keyboard while busy", connectedBefore: false }
            ]
        }

        function test_keysWaitForTheWindow(data) {
            root.window.navigateToPage("calibration.qml")
            var calibration = page()
            var field = findChild(calibration, "passwordField")
            calibration.viewModel.isDeviceConnected = data.connectedBefore
            root.window.requestActivate()
            tryVerify(function() { return root.window.active })
            root.vm.toggleWidgetInteraction(false, "Connecting to device...")
            calibration.viewModel.isDeviceConnected = true
            typeText("8053qpn")
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Tab)
            compare(field.text, "")
            verify(!root.window.calibrationUnlocked)
            root.vm.toggleWidgetInteraction(true, "")
            verify(field.activeFocus, "the keys are with " + root.window.activeFocusItem)
            typeText("8053qpn")
            keyClick(Qt.Key_Return)
            verify(root.window.calibrationUnlocked)
        }

        // A connect made on the measurement page starts the stream when the window comes back.
        function test_reEnablingStartsTheShownBackend() {
            root.window.navigateToPage("measurements.qml")
            root.vm.isDeviceConnected = true
            root.vm.toggleWidgetInteraction(false, "Connecting...")
            root.vm.clearCalls()
            root.vm.toggleWidgetInteraction(true, "")
            compare(backendCalls(), ["toggleMeasurementBackend(true)"])
        }

        function test_configurationReloadRestartsMeasurement() {
            root.vm.configurationProcessingCompleted()
            compare(backendCalls().slice(2), [])
            root.window.navigateToPage("measurements.qml")
            root.vm.clearCalls()
            root.vm.configurationProcessingCompleted()
            compare(backendCalls(), ["toggleMeasurementBackend(false)", "toggleMeasurementBackend(true)"])
        }

        // The enabled state follows the latest event, warning or busy phase.
        function test_warningDialogAndBusyPhase() {
            var dialog = findChild(root.window, "warningDialog")
            root.vm.toggleWidgetInteraction(false, "Working")
            root.vm.showWarningMessage("Port", "The port vanished.")
            tryVerify(function() { return dialog.opened })
            compare(dialog.title, "Port")
            compare(findChild(root.window, "warningText").text, "The port vanished.")
            verify(!root.window.isWindowEnabled)
            dialog.close()
            tryVerify(function() { return !dialog.visible })
            verify(root.window.isWindowEnabled)
            root.vm.toggleWidgetInteraction(false, "Working")
            verify(!root.window.isWindowEnabled)
            // A busy phase that ends while a warning is up leaves the warning open.
            root.vm.showWarningMessage("Again", "Second")
            tryVerify(function() { return dialog.opened })
            root.vm.toggleWidgetInteraction(true, "")
            verify(dialog.visible)
            verify(!findChild(root.window, "busyOverlay").visible)
        }

        // Warnings raised in a row are each shown whole, in order, one per OK; the window
        // stays disabled until the last is answered.
        function test_warningsWaitTheirTurn() {
            var dialog = findChild(root.window, "warningDialog")
            var text = findChild(root.window, "warningText")
            var raised = [["Recording", "The recording has ended: part_0.csv"],
                          ["Configuration", "The device may still hold the last block."],
                          ["Port", "The port vanished."]]
            for (var i = 0; i < raised.length; ++i)
                root.vm.showWarningMessage(raised[i][0], raised[i][1])
            root.window.requestActivate()
            tryVerify(function() { return root.window.active })
            for (var shown = 0; shown < raised.length; ++shown) {
                tryVerify(function() { return dialog.opened }, 5000, "warning " + shown)
                compare([dialog.title, text.text], raised[shown])
                verify(!root.window.isWindowEnabled)
                keyClick(Qt.Key_Return)
                if (shown + 1 < raised.length)
                    verify(!root.window.isWindowEnabled, "enabled between warnings")
            }
            tryVerify(function() { return !dialog.visible })
            verify(root.window.isWindowEnabled)
        }

        // The warning keeps its width; a message that names a file makes it taller.
        function test_warningDialogSize_data() {
            return [
                { tag: "short message", message: "The port vanished.", taller: false },
                { tag: "message naming a file", taller: true,
                  message: "The recording has ended: the device was disconnected.\nWhat was recorded is in:\n"
                           + "/home/someone/Documents/Dunvarik_Measurement_Technologies/Data/"
                           + "12.12.2026 18.39.52_Save_part_0.csv" }
            ]
        }

        function test_warningDialogSize(data) {
            var dialog = findChild(root.window, "warningDialog")
            root.vm.showWarningMessage("Warning", data.message)
            tryVerify(function() { return dialog.opened })
            compare(dialog.width, 470)
            if (data.taller)
                verify(dialog.height > 200, "height " + dialog.height)
            else
                compare(dialog.height, 200)
            var text = findChild(root.window, "warningText")
            verify(text.implicitHeight <= dialog.contentItem.height,
                   "text " + text.implicitHeight + " px in " + dialog.contentItem.height + " px")
            dialog.close()
            tryVerify(function() { return !dialog.visible })
        }

        function test_connectDialogs_data() {
            return [
                { tag: "download", connected: false, dialog: "connectDialog", button: "downloadFromDeviceButton",
                  call: ["connectToDevice", 1] },
                { tag: "upload", connected: false, dialog: "connectDialog", button: "uploadToDeviceButton",
                  call: ["connectToDevice", 2] },
                { tag: "disconnect", connected: true, dialog: "disconnectDialog", button: "confirmDisconnectButton",
                  call: ["disconnectFromDevice"] },
                // The link gets a lost device back: the window says so, and Disconnect stops it.
                { tag: "stop reconnecting", connected: false, reconnecting: true, dialog: "disconnectDialog",
                  button: "confirmDisconnectButton", call: ["disconnectFromDevice"] }
            ]
        }

        function test_connectDialogs(data) {
            root.vm.isDeviceConnected = data.connected
            root.vm.isReconnecting = data.reconnecting === true
            var inUse = data.connected || data.reconnecting === true
            compare(findChild(root.window, "reconnectingNotice").visible, data.reconnecting === true)
            var button = findChild(root.window, "connectButton")
            compare(button.text, inUse ? "Disconnect" : "Connect")
            // Dark enough for its white text in either state.
            verify(Qt.colorEqual(button.backgroundColor, inUse ? "#C62828" : "#17804C"))
            root.vm.clearCalls()
            mouseClick(button)
            var dialog = findChild(root.window, data.dialog)
            tryVerify(function() { return dialog.opened })
            mouseClick(findChild(root.window, data.button))
            root.vm.isReconnecting = false
            if (inUse) {
                compare(root.vm.calls, [data.call])
            } else {
                // The cover shows before the connect, which blocks the window, begins; a
                // connect that gives up at once takes the cover away again.
                compare(root.vm.calls, [])
                compare(findChild(root.window, "busyText").text, "Connecting to device...")
                tryVerify(function() { return findChild(root.window, "busyOverlay").visible })
                tryCompare(root.vm, "calls", [data.call])
                verify(root.window.isWindowEnabled)
            }
            tryVerify(function() { return !dialog.visible })
        }

        // A connect that goes ahead keeps the cover, with the controller's own text.
        function test_connectKeepsTheCoverWhenTheControllerTakesIt() {
            root.vm.isDeviceConnected = false
            root.vm.connectGoesAhead = true
            root.vm.clearCalls()
            root.window.connectAfterCoverIsShown(1)
            tryCompare(root.vm, "calls", [["connectToDevice", 1]])
            verify(!root.window.isWindowEnabled)
            compare(findChild(root.window, "busyText").text, "Busy")
            root.vm.connectGoesAhead = false
        }

        function test_channelSelection_data() {
            return [ { tag: "accepted", accept: true }, { tag: "rejected", accept: false } ]
        }

        function test_channelSelection(data) {
            var dialog = findChild(root.window, "channelSelectionDialog")
            root.vm.requestForChannelSelectionDialog(true, false, true, false, false)
            tryVerify(function() { return dialog.opened })
            var boxes = [1, 2, 3, 4].map(function(n) { return findChild(root.window, "channel" + n + "Box") })
            compare(boxes.map(function(box) { return box.enabled }), [true, false, true, false])
            boxes[0].checked = true
            boxes[2].checked = true
            root.vm.clearCalls()
            if (data.accept)
                dialog.accept()
            else
                dialog.reject()
            if (data.accept) {
                compare(root.vm.calls, [["setSelectedChannels", true, false, true, false, false],
                                        ["handleChannelSelectionResult", true]])
                compare(selectedChannelsSpy.count, 1)
                compare(selectedChannelsSpy.signalArguments[0][2], true)
            } else {
                compare(root.vm.calls, [["handleChannelSelectionResult", false]])
                compare(selectedChannelsSpy.count, 0)
            }
            compare(boxes.map(function(box) { return box.checked }), [false, false, false, false])
            selectedChannelsSpy.clear()
        }

        // OK needs no ticked channel: with none ticked, or none offered (a file with only its
        // header), it loads the file as empty graphs. It has the focus on opening, so Return
        // presses it as a click does.
        function test_channelSelectionWithNothingTicked_data() {
            return [
                { tag: "channels offered, OK clicked", offered: [true, true, false, false] },
                { tag: "no channel offered, Return", offered: [false, false, false, false],
                  key: Qt.Key_Return }
            ]
        }

        function test_channelSelectionWithNothingTicked(data) {
            var dialog = findChild(root.window, "channelSelectionDialog")
            root.vm.requestForChannelSelectionDialog(data.offered[0], data.offered[1], data.offered[2],
                                                     data.offered[3], false)
            tryVerify(function() { return dialog.opened })
            var ok = dialog.standardButton(Dialog.Ok)
            verify(ok.enabled)
            root.vm.clearCalls()
            if (data.key) {
                root.window.requestActivate()
                tryVerify(function() { return root.window.active })
                compare(root.window.activeFocusItem, ok)
                keyClick(data.key)
            } else {
                mouseClick(ok)
            }
            tryVerify(function() { return !dialog.visible })
            compare(root.vm.calls, [["setSelectedChannels", false, false, false, false, false],
                                    ["handleChannelSelectionResult", true]])
            compare(selectedChannelsSpy.count, 1)
            compare(Array.prototype.slice.call(selectedChannelsSpy.signalArguments[0]),
                    [false, false, false, false, false])
            selectedChannelsSpy.clear()
        }

        function test_dialogKeys_data() {
            return [
                { tag: "warning, Return", dialog: "warningDialog", key: Qt.Key_Return, calls: [] },
                // A warning waits for its OK: Escape leaves it up.
                { tag: "warning, Escape", dialog: "warningDialog", key: Qt.Key_Escape, calls: [],
                  staysOpen: true },
                { tag: "connect, Return", dialog: "connectDialog", key: Qt.Key_Return,
                  calls: [["connectToDevice", 1]] },
                { tag: "connect, Enter", dialog: "connectDialog", key: Qt.Key_Enter,
                  calls: [["connectToDevice", 1]] },
                { tag: "connect, Tab then Return", dialog: "connectDialog", tab: 1, key: Qt.Key_Return,
                  calls: [["connectToDevice", 2]] },
                { tag: "connect, Escape", dialog: "connectDialog", key: Qt.Key_Escape, calls: [] },
                { tag: "disconnect, Return", dialog: "disconnectDialog", connected: true, key: Qt.Key_Return,
                  calls: [["disconnectFromDevice"]] },
                { tag: "disconnect, Escape", dialog: "disconnectDialog", connected: true, key: Qt.Key_Escape,
                  calls: [] },
                { tag: "channels, Return", dialog: "channelSelectionDialog", tick: "channel1Box",
                  key: Qt.Key_Return,
                  calls: [["setSelectedChannels", true, false, false, false, false],
                          ["handleChannelSelectionResult", true]] },
                { tag: "channels, Escape", dialog: "channelSelectionDialog", tick: "channel1Box",
                  key: Qt.Key_Escape, calls: [["handleChannelSelectionResult", false]] }
            ]
        }

        // Every dialog of the window answers the keyboard: Return or Enter as its default (or
        // focused) button, Escape as Cancel where there is one; the focused control shows a mark.
        function test_dialogKeys(data) {
            root.vm.isDeviceConnected = data.connected === true
            var dialog = findChild(root.window, data.dialog)
            if (data.dialog === "warningDialog")
                root.vm.showWarningMessage("Port", "The port vanished.")
            else if (data.dialog === "channelSelectionDialog")
                root.vm.requestForChannelSelectionDialog(true, true, false, false, false)
            else
                dialog.open()
            tryVerify(function() { return dialog.opened })
            if (data.tick)
                findChild(root.window, data.tick).checked = true
            root.window.requestActivate()
            tryVerify(function() { return root.window.active })
            for (var i = 0; i < (data.tab || 0); ++i)
                keyClick(Qt.Key_Tab)
            var focused = root.window.activeFocusItem
            verify(focused && focused.visualFocus, "a control has the keyboard focus: " + focused)
            root.vm.clearCalls()
            keyClick(data.key)
            if (data.staysOpen) {
                verify(dialog.opened)
                verify(!root.window.isWindowEnabled)
                keyClick(Qt.Key_Return)
            }
            tryVerify(function() { return !dialog.visible })
            if (data.dialog === "connectDialog" && data.calls.length > 0)
                tryCompare(root.vm, "calls", data.calls)
            else
                compare(root.vm.calls, data.calls)
            verify(root.window.isWindowEnabled || data.dialog === "connectDialog")
            selectedChannelsSpy.clear()
        }

        function test_recordingHandOverToPostProcessing() {
            root.vm.requestToShowPostProcessingScreen()
            compare(page().objectName, "postProcessing.qml")
            // The plot is handed a path that does not exist, and says so.
            ignoreWarning(new RegExp("^CustomPlotItem: recording not loaded - .*run\\.csv"))
            root.vm.csvFileReadyToBeProcessed("/data/run.csv", "a [V]", "b [V]", "", "", true, true, false, false)
            compare(csvReadySpy.count, 1)
            compare(csvReadySpy.signalArguments[0][0], "/data/run.csv")
            compare(csvReadySpy.signalArguments[0][5], true)
            root.vm.sendDataToGraph(2, 10.5, 3.25)
            compare(customSpy.count, 1)
            compare(Array.prototype.slice.call(customSpy.signalArguments[0]), [2, 10.5, 3.25])
            csvReadySpy.clear()
            customSpy.clear()
        }

        // Closing goes through the controller, which decides when the program ends.
        function test_closingIsRoutedThroughTheViewModel() {
            root.vm.clearCalls()
            root.window.close()
            compare(root.vm.calls, [["initiateClosing"]])
            verify(root.window.visible)
        }

        function test_fontFollowsSizeSetting() {
            compare(root.window.font.pixelSize, 13)
            testSettings.ui_fontSizeMultiplier = 120
            compare(root.window.font.pixelSize, 16)
            testSettings.ui_fontSizeMultiplier = 150
            compare(root.window.font.pixelSize, 20)
        }
    }
}
