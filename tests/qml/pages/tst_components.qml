import QtQuick
import QtTest
import ThemeModule 1.0
import "qrc:/"

// The shared controls every page uses instead of the stock ones.
Item {
    id: root
    width: 600
    height: 500

    ListModel {
        id: rowsWithDisabled
        ListElement { name: "first"; enabled: true }
        ListElement { name: "locked"; enabled: false }
        ListElement { name: "third"; enabled: true }
    }

    Component {
        id: comboComponent
        ComboBoxZEB {
            textRole: "name"
            model: rowsWithDisabled
        }
    }
    Component {
        id: buttonComponent
        ButtonZEB { text: "Press" }
    }
    Component {
        id: boxComponent
        ChannelStatisticsBox {
            boxName: "Ch1"
            channelColor: Theme.chSeries1
        }
    }

    Component {
        id: fieldComponent
        TextFieldZEB {
            width: 200
            text: "alpha beta gamma"
        }
    }

    SignalSpy { id: relaySpy; signalName: "relayCurrentIndexChanged" }

    TestCase {
        name: "Components"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            testSettings.ui_fontSizeMultiplier = 100
            testSettings.ui_themeIndex = 0
            Theme.settings = testSettings
            relaySpy.clear()
        }

        function test_comboBoxDisabledRowCannotBeChosen() {
            var combo = createTemporaryObject(comboComponent, root)
            compare(combo.height, 30)
            mouseClick(combo)
            tryVerify(function() { return combo.popup.opened })
            var list = combo.popup.contentItem
            tryVerify(function() { return list.count === 3 })
            waitForRendering(list)
            var locked = list.itemAtIndex(1)
            verify(!locked.enabled)
            compare(locked.height, 40)
            mouseClick(locked)
            compare(combo.currentIndex, 0)
            var third = list.itemAtIndex(2)
            verify(third.enabled)
            mouseClick(third)
            compare(combo.currentIndex, 2)
        }

        // A list is as wide as its widest entry needs, and its popup as the entry needs in
        // bold, at whatever font size the user picks while it is shown.
        function test_comboFitsItsWidestEntryAtAnyFontSize() {
            var combo = createTemporaryObject(comboComponent, root,
                                              { textRole: "", model: ["a", "an entry far wider than the list"] })
            var widths = []
            for (const pixels of [13, 20]) {
                combo.font.pixelSize = pixels
                var plain = Qt.createQmlObject("import QtQuick; FontMetrics {}", combo)
                plain.font = combo.font
                var bold = Qt.createQmlObject("import QtQuick; FontMetrics {}", combo)
                bold.font = Qt.font({ bold: true, family: combo.font.family, pixelSize: pixels })
                var entry = Math.ceil(plain.advanceWidth(combo.textAt(1)))
                var boldEntry = Math.ceil(bold.advanceWidth(combo.textAt(1)))
                compare(combo.implicitWidth, Math.max(combo.buttonWidth,
                                                      entry + combo.leftPadding + combo.rightPadding),
                        pixels + " px list")
                compare(combo.popup.width, Math.max(combo.width, boldEntry + combo.popup.leftPadding
                                                                 + combo.popup.rightPadding + 24),
                        pixels + " px popup")
                widths.push(combo.implicitWidth)
            }
            verify(widths[1] > widths[0])
        }

        function test_comboArrowFollowsTheme() {
            var combo = createTemporaryObject(comboComponent, root)
            verify(Qt.colorEqual(combo.indicator.arrowColor, "#ADADAD"))
            testSettings.ui_themeIndex = 1
            verify(Qt.colorEqual(combo.indicator.arrowColor, "#5A5A5A"))
            combo.enabled = false
            verify(Qt.colorEqual(combo.indicator.arrowColor, "#7A7A7A"))
        }

        function test_buttonTextScales_data() {
            return [ { tag: "100 %", percent: 100, pixels: 14 }, { tag: "120 %", percent: 120, pixels: 17 } ]
        }

        function test_buttonTextScales(data) {
            testSettings.ui_fontSizeMultiplier = data.percent
            var button = createTemporaryObject(buttonComponent, root)
            var texts = []
            function collect(item) {
                for (var i = 0; i < item.children.length; ++i) {
                    if (item.children[i].text !== undefined && item.children[i].font !== undefined)
                        texts.push(item.children[i])
                    collect(item.children[i])
                }
            }
            collect(button.contentItem)
            compare(texts.length, 1)
            compare(texts[0].font.pixelSize, data.pixels)
            verify(texts[0].font.bold)
            verify(Qt.colorEqual(texts[0].color, "#FFFFFF"))
            button.enabled = false
            verify(Qt.colorEqual(texts[0].color, Theme.textColorHint))
            compare(button.background.opacity, 0.3)
        }

        // A font size picked while the button is shown widens its content as it enlarges its text.
        function test_buttonWidthFollowsFontSize() {
            var button = createTemporaryObject(buttonComponent, root, { text: "Reset\nStatistics" })
            var metrics = Qt.createQmlObject("import QtQuick; FontMetrics {}", button)
            var widths = []
            for (const percent of [100, 120]) {
                testSettings.ui_fontSizeMultiplier = percent
                metrics.font = button.labelFont
                compare(button.labelWidth, Math.ceil(metrics.advanceWidth("Statistics")), percent + " %")
                compare(button.contentItem.implicitWidth, button.labelWidth)
                widths.push(button.labelWidth)
            }
            verify(widths[1] > widths[0])
        }

        // The slowest rate has no filters: a disabled list shows "Disable" and relays 0 once.
        // Only that fall-back and the user's choice are relayed; the bound index is shown.
        function test_statisticsFilterFallsBackWhenDisabled() {
            var box = createTemporaryObject(boxComponent, root, { filterCurrentIndex: 2 })
            relaySpy.target = box
            var list = findChild(box, "filterList")
            compare(list.currentText, "FIR Low Pass")
            box.isFilterComboBoxEnabled = false
            compare(list.currentText, "Disable")
            compare(relaySpy.count, 1)
            compare(relaySpy.signalArguments[0][0], 0)
            box.isFilterComboBoxEnabled = true
            compare(list.currentText, "FIR Low Pass")
            box.filterCurrentIndex = 3
            compare(list.currentText, "Moving Average")
            compare(relaySpy.count, 1)
            list.currentIndex = 1
            list.activated(1)
            compare(relaySpy.count, 2)
            compare(relaySpy.signalArguments[1][0], 1)
        }

        function test_textFieldClicks() {
            var field = createTemporaryObject(fieldComponent, root)
            waitForRendering(field)
            mouseDoubleClickSequence(field, 20, field.height / 2)
            compare(field.selectedText, "alpha beta gamma")
            // A single click on a field holding a selection clears it and places the cursor.
            var other = createTemporaryObject(fieldComponent, root, { y: 60 })
            other.select(0, 5)
            waitForRendering(other)
            mouseClick(other, 60, other.height / 2)
            verify(other.activeFocus)
            compare(other.selectedText, "")
            compare(other.cursorPosition, other.positionAt(60, other.height / 2))
        }

        // Tab passes over a field that only shows a value, and the controls it stops at show
        // that they have the keyboard focus.
        function test_tabSkipsReadOnlyFieldsAndMarksFocus() {
            var first = createTemporaryObject(fieldComponent, root)
            var shown = createTemporaryObject(fieldComponent, root, { y: 40, readOnly: true })
            var last = createTemporaryObject(fieldComponent, root, { y: 80 })
            var button = createTemporaryObject(buttonComponent, root, { y: 120 })
            first.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(!shown.activeFocus)
            verify(last.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(button.activeFocus)
            verify(findChild(button, "focusMark").visible)
            button.focus = false
            verify(!findChild(button, "focusMark").visible)
        }

        function test_statisticsBoxScales() {
            var box = createTemporaryObject(boxComponent, root)
            compare(box.implicitWidth, 200)
            compare(box.implicitHeight, 220)
            testSettings.ui_fontSizeMultiplier = 120
            compare(box.implicitWidth, 240)
            compare(box.implicitHeight, 264)
            compare(findChild(box, "valueField").maximumLength, 14)
        }
    }
}
