pragma Singleton
import QtQuick

// The look shared by every page: two palettes, font sizes, and the live link to the
// appearance settings. Every colour is bound to the active palette, so a theme change
// reaches every user at once without reloading a page.
QtObject {
    id: theme

    property var settings: null
    property int themeIndex: 0

    component Palette: QtObject {
        property color backgroundColor
        property color panelBackground
        property color cardBackground
        property color textColor
        property color textColorSecondary
        property color textColorDisabled
        property color borderColor
        property color borderColorLight
        property color inputBackground
        property color inputText
        property color inputBorder
        property color inputPlaceholder
        // A field that shows what it holds but takes no typing just now.
        property color inputReadOnlyBackground
        property color comboHighlight
        property color buttonBackground
        property color buttonText
        property color accentColor
        property color accentColorDark
        property color disabledBorder
        property color overlayColor
        property color textColorHint
        property color menuBackground
        property color menuSelected
        property color menuSubItem
        property color menuHover
        property color menuSubItemHover
        property color infoBackground
        property color servicePanel
        property color servicePanelBorder
        property color warningText
        property color linkText
        property color chSeries1
        property color chSeries2
        property color chSeries3
        property color chSeries4
        property color gaugeBackground
        property color gaugeBackgroundDark
        property color gaugeText
        property color gaugeNeedle
    }

    readonly property Palette darkPalette: Palette {
        backgroundColor: "#2E2F30"
        panelBackground: "#404142"
        cardBackground: "#353637"
        textColor: "#FFFFFF"
        textColorSecondary: "#ADADAD"
        textColorDisabled: "#8A8A8A"
        borderColor: "#626364"
        borderColorLight: "#606060"
        inputBackground: "#FFFFFF"
        inputText: "#000000"
        inputBorder: "#808080"
        inputPlaceholder: "#595959"
        inputReadOnlyBackground: "#404142"
        comboHighlight: "#dddedf"
        buttonBackground: "#0168B8"
        buttonText: "#FFFFFF"
        accentColor: "#21be2b"
        accentColorDark: "#17a81a"
        disabledBorder: "#bdbebf"
        overlayColor: "#EE2E2F30"
        textColorHint: "#B0B0B0"
        menuBackground: "#404142"
        menuSelected: "#212222"
        menuSubItem: "#323334"
        menuHover: "#606263"
        menuSubItemHover: "#4B4C4E"
        infoBackground: "#5A6675"
        servicePanel: "#242526"
        servicePanelBorder: "#3E3F40"
        warningText: "#E67E22"
        linkText: "lightblue"
        chSeries1: "#ffff00"
        chSeries2: "#ff0000"
        chSeries3: "#00ff00"
        chSeries4: "#00ffff"
        gaugeBackground: "#0a0a0a"
        gaugeBackgroundDark: "#050505"
        gaugeText: "#FFFFFF"
        gaugeNeedle: "#FF3333"
    }

    readonly property Palette lightPalette: Palette {
        backgroundColor: "#F0F1F3"
        panelBackground: "#FFFFFF"
        cardBackground: "#FAFAFA"
        textColor: "#1A1A1A"
        textColorSecondary: "#5A5A5A"
        textColorDisabled: "#7A7A7A"
        borderColor: "#C9CCD0"
        borderColorLight: "#B5B9BE"
        inputBackground: "#FFFFFF"
        inputText: "#1A1A1A"
        inputBorder: "#9AA0A6"
        inputPlaceholder: "#595959"
        inputReadOnlyBackground: "#DDE1E6"
        comboHighlight: "#dddedf"
        buttonBackground: "#0168B8"
        buttonText: "#FFFFFF"
        accentColor: "#1E8449"
        accentColorDark: "#166638"
        disabledBorder: "#bdbebf"
        overlayColor: "#EEF0F1F3"
        textColorHint: "#5A5A5A"
        menuBackground: "#E4E7EA"
        menuSelected: "#CBD1D8"
        menuSubItem: "#EDEFF2"
        menuHover: "#D6DADF"
        menuSubItemHover: "#DFE3E8"
        infoBackground: "#E8EDF2"
        servicePanel: "#F2F3F5"
        servicePanelBorder: "#C9CCD0"
        warningText: "#B9530E"
        linkText: "#0B5CAB"
        chSeries1: "#B58900"
        chSeries2: "#C0392B"
        chSeries3: "#1E8449"
        chSeries4: "#0E7490"
        gaugeBackground: "#0a0a0a"
        gaugeBackgroundDark: "#050505"
        gaugeText: "#FFFFFF"
        gaugeNeedle: "#FF3333"
    }

    readonly property Palette p: themeIndex === 1 ? lightPalette : darkPalette

    readonly property color backgroundColor: p.backgroundColor
    readonly property color panelBackground: p.panelBackground
    readonly property color cardBackground: p.cardBackground
    readonly property color textColor: p.textColor
    readonly property color textColorSecondary: p.textColorSecondary
    readonly property color textColorDisabled: p.textColorDisabled
    readonly property color borderColor: p.borderColor
    readonly property color borderColorLight: p.borderColorLight
    readonly property color inputBackground: p.inputBackground
    readonly property color inputText: p.inputText
    readonly property color inputBorder: p.inputBorder
    readonly property color inputPlaceholder: p.inputPlaceholder
    readonly property color inputReadOnlyBackground: p.inputReadOnlyBackground
    // The mark around the control that has the keyboard focus: the text colour stands out on
    // every background of either theme.
    readonly property color focusMark: p.textColor
    readonly property color comboHighlight: p.comboHighlight
    readonly property color buttonBackground: p.buttonBackground
    readonly property color buttonText: p.buttonText
    readonly property color accentColor: p.accentColor
    readonly property color accentColorDark: p.accentColorDark
    readonly property color disabledBorder: p.disabledBorder
    readonly property color overlayColor: p.overlayColor
    readonly property color textColorHint: p.textColorHint
    readonly property color menuBackground: p.menuBackground
    readonly property color menuSelected: p.menuSelected
    readonly property color menuSubItem: p.menuSubItem
    readonly property color menuHover: p.menuHover
    readonly property color menuSubItemHover: p.menuSubItemHover
    readonly property color infoBackground: p.infoBackground
    readonly property color servicePanel: p.servicePanel
    readonly property color servicePanelBorder: p.servicePanelBorder
    readonly property color warningText: p.warningText
    readonly property color linkText: p.linkText
    readonly property color chSeries1: p.chSeries1
    readonly property color chSeries2: p.chSeries2
    readonly property color chSeries3: p.chSeries3
    readonly property color chSeries4: p.chSeries4
    readonly property color gaugeBackground: p.gaugeBackground
    readonly property color gaugeBackgroundDark: p.gaugeBackgroundDark
    readonly property color gaugeText: p.gaugeText
    readonly property color gaugeNeedle: p.gaugeNeedle

    readonly property color buttonHover: Qt.lighter(buttonBackground, 1.2)

    readonly property int baseFontSize: 13
    readonly property int titleFontSize: 16
    readonly property int largeFontSize: 26
    readonly property int smallFontSize: 12

    property real fontSizeMultiplier: 1.0
    property string fontFamily: ""

    readonly property int scaledBaseFont: Math.round(baseFontSize * fontSizeMultiplier)
    readonly property int scaledTitleFont: Math.round(titleFontSize * fontSizeMultiplier)
    readonly property int scaledLargeFont: Math.round(largeFontSize * fontSizeMultiplier)
    readonly property int scaledSmallFont: Math.round(smallFontSize * fontSizeMultiplier)

    // A size given at the normal font, at the font size chosen.
    function scaled(size) {
        return Math.round(size * fontSizeMultiplier)
    }

    signal themeChanged()

    function hasSetting(name) {
        return settings !== null && settings[name] !== undefined
    }

    function readAppearance() {
        if (hasSetting("ui_fontSizeMultiplier"))
            fontSizeMultiplier = settings.ui_fontSizeMultiplier / 100
        if (hasSetting("ui_fontFamily"))
            fontFamily = settings.ui_fontFamily
        if (hasSetting("ui_themeIndex"))
            themeIndex = settings.ui_themeIndex
    }

    onSettingsChanged: {
        if (settings === null) {
            console.warn("Theme: settings NULL enjekte edildi - tema/font ayarlari izlenmeyecek")
            return
        }
        console.log("Theme: Settings injected")
        readAppearance()
    }

    property Connections settingsFollower: Connections {
        target: theme.settings
        ignoreUnknownSignals: true

        function onUi_fontSizeMultiplierChanged() {
            theme.fontSizeMultiplier = theme.settings.ui_fontSizeMultiplier / 100
        }
        function onUi_fontFamilyChanged() {
            theme.fontFamily = theme.settings.ui_fontFamily
        }
        function onUi_themeIndexChanged() {
            theme.themeIndex = theme.settings.ui_themeIndex
            theme.themeChanged()
        }
    }

    Component.onCompleted: console.log("Theme singleton loaded")
}
