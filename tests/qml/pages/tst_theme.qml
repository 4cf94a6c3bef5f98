import QtQuick
import QtTest
import ThemeModule 1.0

Item {
    id: root
    width: 300
    height: 200

    SignalSpy { id: themeSpy; target: Theme; signalName: "themeChanged" }

    QtObject { id: noAppearanceSettings }

    TestCase {
        name: "Theme"
        when: windowShown

        function init() {
            // Any warning inside a test (a failed binding, an unknown property) fails it.
            failOnWarning(/.?/)
            Theme.settings = testSettings
            testSettings.ui_themeIndex = 0
            testSettings.ui_fontSizeMultiplier = 100
            testSettings.ui_fontFamily = ""
            themeSpy.clear()
        }

        function test_palettes_data() {
            return [
                { tag: "backgroundColor", role: "backgroundColor", dark: "#2E2F30", light: "#F0F1F3" },
                { tag: "panelBackground", role: "panelBackground", dark: "#404142", light: "#FFFFFF" },
                { tag: "textColor", role: "textColor", dark: "#FFFFFF", light: "#1A1A1A" },
                { tag: "inputText", role: "inputText", dark: "#000000", light: "#1A1A1A" },
                { tag: "buttonBackground", role: "buttonBackground", dark: "#0168B8", light: "#0168B8" },
                { tag: "accentColor", role: "accentColor", dark: "#21be2b", light: "#1E8449" },
                { tag: "overlayColor", role: "overlayColor", dark: "#EE2E2F30", light: "#EEF0F1F3" },
                { tag: "menuSelected", role: "menuSelected", dark: "#212222", light: "#CBD1D8" },
                { tag: "warningText", role: "warningText", dark: "#E67E22", light: "#B9530E" },
                { tag: "linkText", role: "linkText", dark: "lightblue", light: "#0B5CAB" },
                { tag: "chSeries1", role: "chSeries1", dark: "#ffff00", light: "#B58900" },
                { tag: "chSeries2", role: "chSeries2", dark: "#ff0000", light: "#C0392B" },
                { tag: "chSeries3", role: "chSeries3", dark: "#00ff00", light: "#1E8449" },
                { tag: "chSeries4", role: "chSeries4", dark: "#00ffff", light: "#0E7490" },
                { tag: "gaugeNeedle", role: "gaugeNeedle", dark: "#FF3333", light: "#FF3333" }
            ]
        }

        // Every role follows the settings' theme at once, in both directions.
        function test_palettes(data) {
            verify(Qt.colorEqual(Theme[data.role], data.dark), data.role + " dark")
            verify(Qt.colorEqual(Theme.darkPalette[data.role], data.dark))
            verify(Qt.colorEqual(Theme.lightPalette[data.role], data.light))
            testSettings.ui_themeIndex = 1
            compare(Theme.themeIndex, 1)
            verify(Qt.colorEqual(Theme[data.role], data.light), data.role + " light")
            testSettings.ui_themeIndex = 0
            verify(Qt.colorEqual(Theme[data.role], data.dark), data.role + " dark again")
            compare(themeSpy.count, 2)
        }

        function test_buttonHoverIsLighterButton() {
            verify(Qt.colorEqual(Theme.buttonHover, Qt.lighter("#0168B8", 1.2)))
        }

        function test_fontSizes_data() {
            return [
                { tag: "100 %", percent: 100, base: 13, title: 16, large: 26, small: 12 },
                { tag: "120 %", percent: 120, base: 16, title: 19, large: 31, small: 14 },
                { tag: "90 %", percent: 90, base: 12, title: 14, large: 23, small: 11 },
                { tag: "150 %", percent: 150, base: 20, title: 24, large: 39, small: 18 }
            ]
        }

        function test_fontSizes(data) {
            testSettings.ui_fontSizeMultiplier = data.percent
            compare(Theme.fontSizeMultiplier, data.percent / 100)
            compare(Theme.scaledBaseFont, data.base)
            compare(Theme.scaledTitleFont, data.title)
            compare(Theme.scaledLargeFont, data.large)
            compare(Theme.scaledSmallFont, data.small)
        }

        function test_fontFamilyFollowsSettings() {
            testSettings.ui_fontFamily = "DejaVu Serif"
            compare(Theme.fontFamily, "DejaVu Serif")
            testSettings.ui_fontFamily = ""
            compare(Theme.fontFamily, "")
        }

        // The values already in the settings are read when the object is injected, and the
        // injection itself is no theme change.
        function test_injectionReadsCurrentValues() {
            Theme.settings = noAppearanceSettings
            testSettings.ui_themeIndex = 1
            testSettings.ui_fontSizeMultiplier = 110
            testSettings.ui_fontFamily = "DejaVu Sans"
            compare(Theme.themeIndex, 0)
            Theme.settings = testSettings
            compare(Theme.themeIndex, 1)
            compare(Theme.fontSizeMultiplier, 1.1)
            compare(Theme.fontFamily, "DejaVu Sans")
            compare(themeSpy.count, 0)
        }
    }
}
