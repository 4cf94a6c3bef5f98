import QtQuick
import QtTest

// The analog inputs page against a stand-in AnalogInputsVM and the real settings object.
Item {
    id: rootQmlWindow
    width: 1200
    height: 900

    property var page: null
    property var vm: null

    TestCase {
        name: "AnalogInputsPage"
        when: windowShown

        function resetChannel(n) {
            testSettings["ain_enable_" + n] = true
            testSettings["ain_type_" + n] = 0
            testSettings["ain_range_" + n] = 0
            testSettings["an_in" + n + "_unit"] = "V"
            testSettings["bridge_type_" + n] = 0
            testSettings["rtd_type_" + n] = 0
            testSettings["strain_type_" + n] = 0
            testSettings["gauge_" + n] = "1"
            testSettings["traverse_" + n] = "1"
            testSettings["resistor_" + n] = "100"
            testSettings["tare_status_" + n] = false
            testSettings["xmin_range_" + n] = "0"
            testSettings["xmax_range_" + n] = "1"
            testSettings["ymin_range_" + n] = "0"
            testSettings["ymax_range_" + n] = "1"
        }

        function init() {
            // Any warning inside a test (a failed binding, an unknown property) fails it.
            failOnWarning(/.?/)
            for (var n = 1; n <= 4; ++n)
                resetChannel(n)
            var component = Qt.createComponent("qrc:/analogInputs.qml")
            compare(component.status, Component.Ready, component.errorString())
            rootQmlWindow.page = createTemporaryObject(component, rootQmlWindow,
                                                       { width: rootQmlWindow.width, height: rootQmlWindow.height })
            rootQmlWindow.vm = rootQmlWindow.page.viewModel
            rootQmlWindow.vm.clearCalls()
            // Clicks land where the cards are once the page has laid them out.
            tryVerify(function() { return card(2).y > card(1).y })
        }

        function card(n) { return findChild(rootQmlWindow.page, "card" + n) }
        function control(n, name) { return findChild(card(n), name) }
        function callsNamed(name) {
            return rootQmlWindow.vm.callsNamed(name).map(function(entry) { return entry.slice(1) })
        }
        function chooseType(n, type) {
            var list = control(n, "typeList")
            list.currentIndex = type
            list.activated(type)
        }
        function typeInto(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charCodeAt(i) === 46 ? Qt.Key_Period : text[i])
        }
        function leave(field) {
            rootQmlWindow.page.forceActiveFocus()
            verify(!field.activeFocus)
        }

        function test_typeChange_data() {
            return [
                { tag: "DC Voltage to Bridge", from: 0, to: 2, unit: "mV/V", zone: "scalingZone", reset: true },
                { tag: "DC Voltage to Current", from: 0, to: 1, unit: "mA", zone: "scalingZone", reset: true },
                { tag: "DC Voltage to RTD", from: 0, to: 4, unit: "C", zone: "sensorTypeZone", reset: true },
                { tag: "same type again", from: 1, to: 1, unit: "mA", zone: "scalingZone", reset: false }
            ]
        }

        // A type choice sets the type's unit, resets the scaling only for a new type and
        // shows the type's middle zone.
        function test_typeChange(data) {
            testSettings.ain_type_2 = data.from
            testSettings.an_in2_unit = "kg"
            testSettings.bridge_type_2 = 1
            testSettings.xmin_range_2 = "2"
            testSettings.xmax_range_2 = "8"
            testSettings.ymin_range_2 = "-5"
            testSettings.ymax_range_2 = "50"
            rootQmlWindow.vm.clearCalls()
            chooseType(2, data.to)
            compare(testSettings.ain_type_2, data.to)
            compare(testSettings.an_in2_unit, data.unit)
            if (data.to === 2)
                compare(testSettings.bridge_type_2, 0)
            var expected = data.reset ? ["0", "1", "0", "1"] : ["2", "8", "-5", "50"]
            compare([testSettings.xmin_range_2, testSettings.xmax_range_2, testSettings.ymin_range_2,
                     testSettings.ymax_range_2], expected)
            compare(control(2, "xmaxField").text, expected[1])
            verify(control(2, data.zone).visible)
            // The range list is rebuilt for the type shown.
            var ranges = callsNamed("getRange")
            compare(ranges[ranges.length - 1], [2, data.to])
            compare(control(2, "rangeList").count, rootQmlWindow.vm.rangeLabels[data.to].length)
            // Disconnected: the device hears nothing now, the next upload carries it.
            compare(callsNamed("notifyDeviceAboutTheChange"), [])
        }

        function test_deviceCallsWhenConnected() {
            rootQmlWindow.vm.isDeviceConnected = true
            chooseType(3, 1)
            compare(callsNamed("notifyDeviceAboutTheChange"), [[3, 1]])
            var rangeList = control(3, "rangeList")
            rangeList.currentIndex = 1
            rangeList.activated(1)
            compare(testSettings.ain_range_3, 1)
            compare(callsNamed("notifyDeviceAboutRangeCurrentIndexChange"), [[3, 1]])
            rootQmlWindow.vm.isDeviceConnected = false
        }

        function test_scalingChoosesRange_data() {
            return [
                { tag: "10 V needs the widest range", text: "10", range: 0 },
                { tag: "1.2 V fits the 1.5 V range", text: "1.2", range: 2 },
                { tag: "0.1 V fits the smallest range", text: "0.1", range: 4 }
            ]
        }

        function test_scalingChoosesRange(data) {
            testSettings.ain_range_1 = 3
            var field = control(1, "xmaxField")
            typeInto(field, data.text)
            compare(testSettings.xmax_range_1, data.text)
            compare(testSettings.ain_range_1, 3, "no choice while typing")
            leave(field)
            compare(testSettings.ain_range_1, data.range)
            compare(control(1, "rangeList").currentIndex, data.range)
        }

        // Where a click leaves nothing but the page: blank parts of a card, of the header and of
        // the page's margin, in page coordinates.
        function blankPoint(where) {
            var page = rootQmlWindow.page
            if (where === "card margin")
                return card(1).mapToItem(page, 4, card(1).height - 4)
            if (where === "card right end")
                return card(2).mapToItem(page, card(2).width - 4, card(2).height / 2)
            if (where === "header beside the button") {
                var button = findChild(page, "saveToPermanentMemoryButton")
                return button.mapToItem(page, button.width + 30, button.height / 2)
            }
            return Qt.point(4, 4)
        }

        function test_clickOnBlankCommitsScaling_data() {
            return [
                { tag: "card margin" },
                { tag: "card right end" },
                { tag: "header beside the button" },
                { tag: "page margin" }
            ]
        }

        // A click on a blank part of the page commits the scaling field being edited, and the
        // range choice runs as when Tab leaves it.
        function test_clickOnBlankCommitsScaling(data) {
            testSettings.ain_range_1 = 3
            var field = control(1, "xmaxField")
            typeInto(field, "10")
            verify(field.activeFocus)
            var point = blankPoint(data.tag)
            mouseClick(rootQmlWindow.page, point.x, point.y)
            verify(!field.activeFocus)
            compare(testSettings.ain_range_1, 0)
            compare(control(1, "rangeList").currentIndex, 0)
        }

        // Passing through a scaling field keeps a range chosen by hand; the bridge in strain
        // mode never chooses one.
        function test_scalingKeepsHandChosenRange() {
            testSettings.ain_range_1 = 3
            var field = control(1, "xmaxField")
            field.forceActiveFocus()
            leave(field)
            compare(testSettings.ain_range_1, 3)
            compare(callsNamed("autoRangeIndex"), [])

            testSettings.ain_type_4 = 2
            testSettings.bridge_type_4 = 1
            testSettings.ain_range_4 = 1
            rootQmlWindow.vm.clearCalls()
            rootQmlWindow.page.settings.xmax_range_4 = "5"
            compare(callsNamed("autoRangeIndex"), [], "program text never chooses")
            compare(testSettings.ain_range_4, 1)
        }

        function test_storedRangeBeyondListShowsLast() {
            testSettings.ain_range_2 = 7
            var list = control(2, "rangeList")
            compare(list.count, 5)
            compare(list.currentIndex, 4)
            compare(testSettings.ain_range_2, 7)
        }

        function test_connectionTypeAndPoisson_data() {
            return [
                { tag: "Half Bridge - Bending", type: 3, poisson: false },
                { tag: "Quarter Bridge – Axial & Bending", type: 0, poisson: false },
                { tag: "Half Bridge – Poisson – Axial & Bending", type: 2, poisson: true },
                { tag: "Full Bridge – Poisson – Bending", type: 9, poisson: true }
            ]
        }

        function test_connectionTypeAndPoisson(data) {
            testSettings.ain_type_1 = 2
            testSettings.bridge_type_1 = 1
            testSettings.strain_type_1 = 6
            testSettings.traverse_1 = "0.3"
            verify(control(1, "strainZone").visible)
            verify(!control(1, "scalingZone").visible)
            var strainList = control(1, "strainList")
            compare(strainList.textAt(data.type), data.tag)
            rootQmlWindow.vm.clearCalls()
            strainList.currentIndex = data.type
            strainList.activated(data.type)
            compare(testSettings.strain_type_1, data.type)
            compare(callsNamed("notifyDeviceAboutStrainTypeCurrentIndexChange"), [[1, data.type]])
            var poisson = control(1, "poissonField")
            compare(poisson.enabled, data.poisson)
            compare(poisson.opacity, data.poisson ? 1.0 : 0.5)
            compare(testSettings.traverse_1, data.poisson ? "0.3" : "1")
        }

        function test_poissonRatioFollowsConnectionType_data() {
            return [
                { tag: "quarter bridge", type: 2, bridge: 1, strain: 0, ratio: "1" },
                { tag: "half bridge, bending", type: 2, bridge: 1, strain: 3, ratio: "1" },
                { tag: "full bridge, Poisson, axial", type: 2, bridge: 1, strain: 8, ratio: "0.3" },
                // Without a strain gage the ratio is neither shown nor used: it stays.
                { tag: "ratiometric bridge", type: 2, bridge: 0, strain: 0, ratio: "0.3" },
                { tag: "DC voltage", type: 0, bridge: 1, strain: 0, ratio: "0.3" }
            ]
        }

        // A connection type that arrives with the settings (a download writes the types before
        // the ratio) holds the same rule as one chosen here, and the device hears the result.
        function test_poissonRatioFollowsConnectionType(data) {
            testSettings.ain_type_1 = data.type
            testSettings.bridge_type_1 = data.bridge
            testSettings.strain_type_1 = data.strain
            rootQmlWindow.vm.clearCalls()
            testSettings.traverse_1 = "0.3"
            compare(testSettings.traverse_1, data.ratio)
            var sent = callsNamed("notifyDeviceAboutTransverseStrainChange")
            compare(sent[sent.length - 1], [1, data.ratio])
            if (data.type === 2 && data.bridge === 1) {
                var field = control(1, "poissonField")
                compare(field.text, data.ratio)
                compare(field.enabled, data.ratio !== "1")
            }
        }

        // The ratio typed for a Poisson configuration gives way to 1 when a configuration of
        // another connection type arrives, in the field too.
        function test_typedPoissonRatioGivesWayToDownload() {
            testSettings.ain_type_1 = 2
            testSettings.bridge_type_1 = 1
            testSettings.strain_type_1 = 6
            var field = control(1, "poissonField")
            typeInto(field, "0.25")
            compare(testSettings.traverse_1, "0.25")
            leave(field)
            testSettings.strain_type_1 = 4
            compare(testSettings.traverse_1, "1")
            compare(field.text, "1")
            verify(!field.enabled)
        }

        // A quarter bridge stored with another ratio is set right when the page is built.
        function test_poissonRatioOfAStoredQuarterBridge() {
            rootQmlWindow.page.destroy()
            wait(0)
            testSettings.ain_type_3 = 2
            testSettings.bridge_type_3 = 1
            testSettings.strain_type_3 = 0
            testSettings.traverse_3 = "0.3"
            compare(testSettings.traverse_3, "0.3")
            var component = Qt.createComponent("qrc:/analogInputs.qml")
            rootQmlWindow.page = createTemporaryObject(component, rootQmlWindow,
                                                       { width: rootQmlWindow.width, height: rootQmlWindow.height })
            compare(testSettings.traverse_3, "1")
            compare(control(3, "poissonField").text, "1")
        }

        function test_bridgeTypeChoiceSetsUnit() {
            testSettings.ain_type_3 = 2
            var bridge = control(3, "bridgeList")
            verify(bridge.visible)
            bridge.currentIndex = 1
            bridge.activated(1)
            compare(testSettings.bridge_type_3, 1)
            compare(testSettings.an_in3_unit, "uE")
            compare(callsNamed("notifyDeviceAboutBridgeTypeChange"), [[3, 1]])
            bridge.currentIndex = 0
            bridge.activated(0)
            compare(testSettings.an_in3_unit, "V")
        }

        function test_rtdTypeSetsUnit() {
            testSettings.ain_type_4 = 4
            var list = control(4, "rtdList")
            verify(list.visible)
            list.currentIndex = 2
            list.activated(2)
            compare(testSettings.rtd_type_4, 2)
            compare(testSettings.an_in4_unit, "ohm")
            list.currentIndex = 1
            list.activated(1)
            compare(testSettings.an_in4_unit, "C")
            compare(callsNamed("notifyDeviceAboutRTDorThermoIndexChange"), [[4, 2], [4, 1]])
            // A sub-type arriving for a channel of another type leaves its unit alone.
            testSettings.ain_type_4 = 0
            testSettings.an_in4_unit = "V"
            testSettings.rtd_type_4 = 0
            compare(testSettings.an_in4_unit, "V")
        }

        // A thermocouple T's sub-type kept on an RTD channel shows as PT 100, whose bands the
        // range list shows for it, and stays stored for when the channel is a thermocouple.
        function test_subTypeBeyondTheListShowsPt100() {
            testSettings.rtd_type_4 = 3
            testSettings.ain_type_4 = 4
            compare(control(4, "rtdList").displayText, "PT 100")
            testSettings.ain_type_4 = 3
            compare(control(4, "thermocoupleList").displayText, "T")
            compare(testSettings.rtd_type_4, 3)
        }

        function test_thermocoupleIsCovered() {
            testSettings.ain_type_2 = 3
            verify(control(2, "thermocoupleCover").visible)
            verify(!control(1, "thermocoupleCover").visible)
        }

        function test_enableBoxHidesCard() {
            var box = findChild(rootQmlWindow.page, "enableCh3")
            verify(box.checked)
            verify(card(3).visible)
            mouseClick(box)
            compare(testSettings.ain_enable_3, false)
            verify(!card(3).visible)
            testSettings.ain_enable_3 = true
            verify(box.checked)
            verify(card(3).visible)
        }

        function test_tare() {
            var button = control(2, "tareButton")
            verify(!button.enabled)
            rootQmlWindow.vm.isDeviceConnected = true
            verify(button.enabled)
            compare(button.text, "Tare")
            mouseClick(button)
            compare(testSettings.tare_status_2, true)
            compare(button.text, "Cancel Tare")
            mouseClick(button)
            compare(testSettings.tare_status_2, false)
            compare(callsNamed("tareButtonPressed"), [[1, true], [1, false]])
            rootQmlWindow.vm.isDeviceConnected = false
        }

        function test_numberFieldsRefuseOtherText() {
            var field = control(1, "xminField")
            typeInto(field, "-1.5")
            compare(testSettings.xmin_range_1, "-1.5")
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Minus)
            // Nor a comma: no number field holds "1,500".
            keyClick(Qt.Key_Comma)
            compare(field.text, "-1.5")
            compare(testSettings.xmin_range_1, "-1.5")
        }

        function test_scalingTakesOnlyUsableNumbers_data() {
            return [
                { tag: "number", text: "-1.5", kept: "-1.5" },
                { tag: "exponent", text: "2e3", kept: "2e3" },
                { tag: "sign alone", text: "-", kept: "4" },
                { tag: "point alone", text: ".", kept: "4" },
                // While typing, the last text that was a usable number is kept.
                { tag: "unfinished exponent", text: "1e", kept: "1" },
                { tag: "beyond single precision", text: "1e39", kept: "1e3" },
                { tag: "emptied", text: "", kept: "4" }
            ]
        }

        function test_scalingTakesOnlyUsableNumbers(data) {
            testSettings.ymax_range_1 = "4"
            var field = control(1, "ymaxField")
            typeInto(field, data.text)
            compare(testSettings.ymax_range_1, data.kept)
            leave(field)
            compare(field.text, data.kept)
            testSettings.ymax_range_1 = "1"
        }

        function test_liveValueAndSettingsTexts() {
            rootQmlWindow.vm.ch2Value = "1.2345"
            compare(control(2, "valueField").text, "1.2345")
            testSettings.gauge_1 = "2.1"
            compare(callsNamed("notifyDeviceAboutGaugeFactorChange"), [[1, "2.1"]])
            testSettings.ain_type_1 = 1
            testSettings.resistor_1 = "250"
            compare(callsNamed("notifyDeviceAboutCurrentResistorValueChange"), [[1, "250"]])
            testSettings.ain_type_1 = 0
        }

        // A downloaded configuration shows even in a field the user typed into.
        function test_configurationDownloadRebinds() {
            var field = control(1, "ymaxField")
            typeInto(field, "42")
            leave(field)
            field.text = "7"
            testSettings.ymax_range_1 = "99"
            rootQmlWindow.vm.configurationProcessingCompleted()
            compare(field.text, "99")
            testSettings.ymax_range_1 = "3"
            compare(field.text, "3")
        }

        // Only the page on screen reports a finished flash write.
        function test_flashWriteMessageOnlyWhenShown() {
            var message = findChild(rootQmlWindow.page, "flashWrittenMessage")
            rootQmlWindow.page.visible = false
            rootQmlWindow.vm.flashWriteCompleted()
            verify(!message.visible)
            rootQmlWindow.page.visible = true
            rootQmlWindow.vm.flashWriteCompleted()
            tryVerify(function() { return message.opened })
            compare(message.title, "Flash write")
            compare(message.text, "Configuration data succesfully written to non-volatile memory.")
            message.close()
        }

        function test_saveToPermanentMemory() {
            var button = findChild(rootQmlWindow.page, "saveToPermanentMemoryButton")
            verify(!button.enabled)
            rootQmlWindow.vm.isDeviceConnected = true
            mouseClick(button)
            compare(callsNamed("requestToSaveToPermanentMemory").length, 1)
            rootQmlWindow.vm.isDeviceConnected = false
        }
    }
}
