import QtQuick
import QtTest

// The settings, calibration and updates pages against stand-in view models.
Item {
    id: rootQmlWindow
    width: 1200
    height: 900

    property bool calibrationUnlocked: false
    property var page: null
    property var vm: null

    function load(file) {
        var component = Qt.createComponent("qrc:/" + file)
        if (component.status !== Component.Ready)
            return null
        page = testCase.createTemporaryObject(component, rootQmlWindow, { width: width, height: height })
        vm = page.viewModel
        return page
    }

    TestCase {
        id: testCase
        name: "ServicePages"
        when: windowShown

        function init() {
            // Any warning inside a test (a failed binding, an unknown property) fails it.
            failOnWarning(/.?/)
            rootQmlWindow.calibrationUnlocked = false
            testSettings.significant_digit = 4
            testSettings.ui_fontFamily = ""
            testSettings.ui_fontSizeMultiplier = 100
            testSettings.ui_themeIndex = 0
            testSettings.freq_sel = 0
        }

        function child(name) { return findChild(rootQmlWindow.page, name) }
        function callsNamed(name) {
            return rootQmlWindow.vm.callsNamed(name).map(function(entry) { return entry.slice(1) })
        }

        // The field's first text counts as accepted, so the controller hears it once.
        function test_significantDigit() {
            testSettings.significant_digit = 5
            verify(rootQmlWindow.load("appSettings.qml"))
            var field = child("significantDigitField")
            compare(field.text, "5")
            compare(callsNamed("notifySignificantDigitChange").length, 1)
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_8)
            compare(field.text, "5", "8 is refused")
            keyClick(Qt.Key_Backspace)
            compare(field.text, "")
            compare(testSettings.significant_digit, 5, "an empty field changes nothing")
            keyClick(Qt.Key_0)
            compare(field.text, "5", "0 brings back the last accepted text")
            field.selectAll()
            keyClick(Qt.Key_3)
            compare(testSettings.significant_digit, 3)
            compare(callsNamed("notifySignificantDigitChange").length, 2)
            // Leaving the page with an empty field shows the stored value on return.
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            rootQmlWindow.page.visible = false
            rootQmlWindow.page.visible = true
            compare(field.text, "3")
        }

        function test_deviceSettingsCallOnlyWhenConnected_data() {
            return [ { tag: "disconnected", connected: false }, { tag: "connected", connected: true } ]
        }

        function test_deviceSettingsCallOnlyWhenConnected(data) {
            verify(rootQmlWindow.load("appSettings.qml"))
            rootQmlWindow.vm.isDeviceConnected = data.connected
            rootQmlWindow.vm.clearCalls()
            var rate = child("samplingRateList")
            rate.currentIndex = 6
            rate.activated(6)
            compare(testSettings.freq_sel, 6)
            mouseClick(child("enable10VBox"))
            compare(testSettings.enable_10V, true)
            mouseClick(child("enable10VBox"))
            compare(testSettings.enable_10V, false)
            var sensor = child("sensorVoltageList")
            sensor.activated(1)
            compare(testSettings.sensor_V, 1)
            compare(sensor.currentIndex, 1)
            sensor.activated(0)
            // The language is a setting whether or not a device is there; its change, not the
            // page, loads the translation (the window's view model follows it), so only once.
            child("languageList").activated(1)
            compare(testSettings.appLanguage, 1)
            compare(callsNamed("requestToChangeLanguage").length, 0)
            child("languageList").activated(0)
            var expected = data.connected ? 1 : 0
            compare(callsNamed("notifyDeviceAboutSensorVoltageChange").length, 2 * expected)
            compare(callsNamed("notifyDeviceAboutFrequencyChange").length, expected)
            compare(callsNamed("notifyDeviceAbout10VChange").length, 2 * expected)
            compare(child("saveToPermanentMemoryButton").enabled, data.connected)
        }

        function test_themeAndFont() {
            verify(rootQmlWindow.load("appSettings.qml"))
            var themeList = child("themeList")
            // A choice writes the setting; the list's index follows the setting.
            themeList.activated(1)
            compare(testSettings.ui_themeIndex, 1)
            compare(themeList.currentIndex, 1)
            testSettings.ui_themeIndex = 0
            compare(themeList.currentIndex, 0)
            var fontList = child("fontList")
            compare(fontList.currentIndex, 0)
            fontList.currentIndex = 2
            fontList.activated(2)
            compare(testSettings.ui_fontFamily, "DejaVu Serif")
            testSettings.ui_fontSizeMultiplier = 120
            mouseClick(child("resetFontButton"))
            compare(testSettings.ui_fontFamily, "")
            compare(testSettings.ui_fontSizeMultiplier, 100)
            compare(fontList.currentIndex, 0)
        }

        function test_missingFontFallsBack() {
            testSettings.ui_fontFamily = "No Such Family"
            ignoreWarning(new RegExp("appSettings: kayitli yazi tipi sistemde yok"))
            verify(rootQmlWindow.load("appSettings.qml"))
            compare(testSettings.ui_fontFamily, "")
            compare(child("fontList").currentIndex, 0)
        }

        function test_calibrationPassword_data() {
            return [
                { tag: "first code", text: "8053qpn", ok: true },
                { tag: "second code in capitals", text: "QPN8053", ok: true },
                { tag: "wrong", text: "8053", ok: false }
            ]
        }

        function test_calibrationPassword(data) {
            verify(rootQmlWindow.load("calibration.qml"))
            verify(child("connectCover").visible)
            rootQmlWindow.vm.isDeviceConnected = true
            verify(!child("connectCover").visible)
            verify(!child("calibrationContent").enabled)
            var field = child("passwordField")
            field.forceActiveFocus()
            for (var i = 0; i < data.text.length; ++i)
                keyClick(data.text[i], data.text[i] === data.text[i].toLowerCase() ? Qt.NoModifier : Qt.ShiftModifier)
            compare(field.text, data.text)
            mouseClick(child("passwordOkButton"))
            compare(rootQmlWindow.page.isGoodToGo, data.ok)
            compare(rootQmlWindow.calibrationUnlocked, data.ok)
            compare(child("calibrationContent").enabled, data.ok)
            compare(child("passwordCover").visible, !data.ok)
            if (!data.ok) {
                compare(field.text, "")
                compare(child("passwordMessage").text, "Password not correct!")
                field.forceActiveFocus()
                keyClick(Qt.Key_1)
                compare(child("passwordMessage").text, "")
            }
            compare(rootQmlWindow.vm.calls, [])
        }

        // Escape takes back a typed password; Return tries it as OK does.
        function test_calibrationPasswordKeys() {
            verify(rootQmlWindow.load("calibration.qml"))
            rootQmlWindow.vm.isDeviceConnected = true
            var field = child("passwordField")
            field.forceActiveFocus()
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_2)
            compare(field.text, "12")
            keyClick(Qt.Key_Escape)
            compare(field.text, "")
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_Return)
            compare(child("passwordMessage").text, "Password not correct!")
        }

        function test_calibrationDialogKeys_data() {
            return [
                { tag: "Return confirms", key: Qt.Key_Return, call: true },
                { tag: "Enter confirms", key: Qt.Key_Enter, call: true },
                { tag: "Escape cancels", key: Qt.Key_Escape, call: false }
            ]
        }

        // The confirmation and the result box answer the keyboard as their buttons do.
        function test_calibrationDialogKeys(data) {
            unlockCalibration()
            var confirmed = 0
            var dialog = child("confirmDialog")
            rootQmlWindow.page.confirm("Title", "Sure?", function() { ++confirmed })
            tryVerify(function() { return dialog.opened })
            keyClick(data.key)
            tryVerify(function() { return !dialog.visible })
            compare(confirmed, data.call ? 1 : 0)
            var result = child("resultDialog")
            rootQmlWindow.page.showResult("Title", "Done")
            tryVerify(function() { return result.opened })
            keyClick(data.key)
            tryVerify(function() { return !result.visible })
        }

        function unlockCalibration() {
            verify(rootQmlWindow.load("calibration.qml"))
            rootQmlWindow.vm.isDeviceConnected = true
            rootQmlWindow.page.checkPassword("8053qpn")
            verify(rootQmlWindow.page.isGoodToGo)
        }

        function test_calibrationRequestsNeedConfirmation_data() {
            return [
                { tag: "offset", button: "adcOffsetButton", text: "Apply 0V to all analog input ports",
                  call: ["requestADCOffsetCalibration", 2, 8] },
                { tag: "gain", button: "adcGainButton", text: "Apply your maximum voltage to all analog input ports",
                  call: ["requestADCGainCalibration", 2, 8] },
                { tag: "current source", button: "currentSourceButton",
                  text: "Connect 100 ohm resistor to all analog input ports", call: ["requestCurrentSourceCalibration", 1] }
            ]
        }

        function test_calibrationRequestsNeedConfirmation(data) {
            unlockCalibration()
            child("adcChannelList").currentIndex = 2
            child("adcRangeList").currentIndex = 8
            compare(child("adcRangeList").currentText, "±  10V")
            child("currentChannelList").currentIndex = 1
            var dialog = child("confirmDialog")
            mouseClick(child(data.button))
            tryVerify(function() { return dialog.opened })
            compare(dialog.title, child(data.button).text)
            compare(rootQmlWindow.vm.calls, [])
            dialog.reject()
            compare(rootQmlWindow.vm.calls, [])
            mouseClick(child(data.button))
            tryVerify(function() { return dialog.opened })
            dialog.accept()
            compare(rootQmlWindow.vm.calls, [data.call])
        }

        function test_calibrationUploadAndSave() {
            unlockCalibration()
            var save = child("saveToFlashButton")
            verify(!save.enabled)
            rootQmlWindow.vm.calibrationUploadFinished(true, "Uploaded.")
            verify(save.enabled)
            compare(child("resultDialog").title, "UPLOAD CALIBRATION")
            compare(child("resultText").text, "Uploaded.")
            child("resultDialog").close()
            rootQmlWindow.vm.calibrationSaveFinished(false, "Refused.")
            verify(save.enabled)
            rootQmlWindow.vm.calibrationSaveFinished(true, "Stored.")
            verify(!save.enabled)
            compare(child("resultDialog").title, "SAVE TO DEVICE FLASH")
            rootQmlWindow.vm.calibrationUploadFinished(false, "Bad checksum.")
            verify(!save.enabled)
        }

        function test_deviceStatus() {
            unlockCalibration()
            var button = child("statusButton")
            verify(button.enabled)
            mouseClick(button)
            compare(button.text, "Sorgulanıyor...")
            verify(!button.enabled)
            compare(rootQmlWindow.vm.calls, [["queryDeviceStatus"]])
            rootQmlWindow.vm.deviceStatusRowsReady([{ name: "ADC errors", value: "3", note: "nominal 0" },
                                                   { name: "Uptime", value: "12", note: "s" }])
            compare(button.text, "Durum Sorgula")
            verify(button.enabled)
            verify(child("statusPanel").visible)
            rootQmlWindow.vm.deviceStatusFailed("No answer.")
            verify(!child("statusPanel").visible)
            compare(child("resultDialog").title, "Durum Sorgula")
            compare(child("resultText").text, "No answer.")
        }

        function test_firmwareFileChoice_data() {
            return [
                { tag: "refused", check: { ok: false, fileName: "a.bin", sizeKB: 8,
                                           reason: "File is too small for an application image (8 KB). It may be a bootloader or partial file." } },
                { tag: "accepted", check: { ok: true, fileName: "app.bin", sizeKB: 40 } }
            ]
        }

        function test_firmwareFileChoice(data) {
            verify(rootQmlWindow.load("updates.qml"))
            var button = child("updateFirmwareButton")
            rootQmlWindow.vm.flashLoaderPath = "/opt/kolix/FirmwareUpdate"
            rootQmlWindow.vm.isDeviceConnected = true
            verify(button.enabled)
            rootQmlWindow.vm.nextCheck = data.check
            rootQmlWindow.page.firmwareFileChosen("file:///images/" + data.check.fileName)
            compare(rootQmlWindow.vm.callsNamed("inspectUpdateFile").length, 1)
            if (data.check.ok) {
                compare(rootQmlWindow.page.keptFirmwareFile, "file:///images/app.bin")
                compare(child("confirmDialog").text,
                        "Firmware file: app.bin (40 KB)\n\nThe device will restart into the bootloader and the application will be reprogrammed. Continue?")
                child("confirmDialog").accepted()
                compare(rootQmlWindow.vm.callsNamed("setUpdateFileName"), [["setUpdateFileName", "file:///images/app.bin"]])
            } else {
                compare(rootQmlWindow.page.keptFirmwareFile, "")
                compare(child("resultBox").title, "Firmware Update")
                compare(child("resultBox").text, data.check.reason)
                compare(rootQmlWindow.vm.callsNamed("setUpdateFileName"), [])
            }
        }

        // Left in its boot loader by a loader that did not start, the device can be updated
        // without a connection, and the page says how to get it back otherwise.
        function test_deviceWaitingInBootLoader() {
            verify(rootQmlWindow.load("updates.qml"))
            rootQmlWindow.vm.flashLoaderPath = "/opt/kolix/FirmwareUpdate"
            rootQmlWindow.vm.isDeviceConnected = false
            rootQmlWindow.vm.isDeviceWaitingInBootLoader = true
            verify(child("updateFirmwareButton").enabled)
            compare(child("updateStatusText").text,
                    "The device waits in its boot loader. Run the update again, or unplug and replug the device to return to measuring.")
        }

        function test_updaterReportIsShown() {
            verify(rootQmlWindow.load("updates.qml"))
            rootQmlWindow.vm.updatesPageMessage("Firmware Update", "Done.")
            compare(child("resultBox").title, "Firmware Update")
            compare(child("resultBox").text, "Done.")
        }
    }
}
