pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ThemeModule 1.0
import Module_viewModelsUtility 1.0

Item {
    id: settingsPage
    objectName: "appSettings.qml"

    property AppSettingsVM viewModel: appVMProvider.newAppSettingsVM() // qmllint disable unqualified
    readonly property var settings: viewModel.settingsManager()
    // The last significant-digit text the field accepted.
    property string lastAcceptedDigit: ""

    function commitSignificantDigit(text) {
        lastAcceptedDigit = text
        settings.significant_digit = parseInt(text)
        viewModel.notifySignificantDigitChange()
    }

    function fontModel() {
        var rows = new Array(0)
        rows.push(qsTr("System default"))
        var families = viewModel.fontFamilies()
        for (var i = 0; i < families.length; ++i)
            rows.push(families[i])
        return rows
    }

    // Selects the stored font family, or falls back to the system default when the family
    // is not installed here.
    function synchroniseFontList() {
        var family = settings.ui_fontFamily
        if (family === "") {
            fontList.currentIndex = 0
            return
        }
        var index = fontList.model.indexOf(family)
        if (index > 0) {
            fontList.currentIndex = index
            return
        }
        console.warn("appSettings: kayitli yazi tipi sistemde yok, varsayilana donuluyor:", family)
        settings.ui_fontFamily = ""
        fontList.currentIndex = 0
    }

    Column {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 20
        width: 270
        spacing: 10

        CustomCheckBox {
            objectName: "enable10VBox"
            text: qsTr("10V excitation enable")
            checked: settingsPage.settings.enable_10V
            onClicked: {
                settingsPage.settings.enable_10V = checked
                if (settingsPage.viewModel.isDeviceConnected)
                    settingsPage.viewModel.notifyDeviceAbout10VChange()
            }
        }

        Text { text: qsTr("Sensor excitation"); color: Theme.textColor }
        ComboBoxZEB {
            objectName: "sensorVoltageList"
            model: ["5V", "2.5V"]
            currentIndex: settingsPage.settings.sensor_V
            onActivated: function(index) {
                settingsPage.settings.sensor_V = index
                if (settingsPage.viewModel.isDeviceConnected)
                    settingsPage.viewModel.notifyDeviceAboutSensorVoltageChange()
            }
        }

        Text { text: qsTr("Sampling rate (sps):"); color: Theme.textColor }
        ComboBoxZEB {
            objectName: "samplingRateList"
            model: ["1000", "500", "200", "100", "50", "20", "4"]
            currentIndex: settingsPage.settings.freq_sel
            onActivated: function(index) {
                settingsPage.settings.freq_sel = index
                if (settingsPage.viewModel.isDeviceConnected)
                    settingsPage.viewModel.notifyDeviceAboutFrequencyChange()
            }
        }

        Text { text: qsTr("Significant digit:"); color: Theme.textColor }
        TextFieldZEB {
            id: digitField
            objectName: "significantDigitField"
            width: 137
            height: 30
            maximumLength: 1
            validator: IntValidator { bottom: 1; top: 7 }
            Component.onCompleted: {
                text = settingsPage.settings.significant_digit
                settingsPage.commitSignificantDigit(text)
            }
            onTextEdited: {
                if (text === "")
                    return
                if (acceptableInput)
                    settingsPage.commitSignificantDigit(text)
                else
                    text = settingsPage.lastAcceptedDigit
            }
            // A field left empty shows the stored value again when the page comes back.
            onVisibleChanged: text = settingsPage.settings.significant_digit
        }

        Text { text: qsTr("Language:"); color: Theme.textColor }
        ComboBoxZEB {
            objectName: "languageList"
            model: ["English", "Türkçe"]
            currentIndex: settingsPage.settings.appLanguage
            // The window's view model loads the language the setting names, from here as from
            // an imported configuration.
            onActivated: function(index) { settingsPage.settings.appLanguage = index }
        }

        Text { text: qsTr("Theme:"); color: Theme.textColor }
        ComboBoxZEB {
            id: themeList
            objectName: "themeList"
            model: [qsTr("Dark"), qsTr("Light")]
            currentIndex: settingsPage.settings.ui_themeIndex
            // A language change rebuilds the list, which resets its index.
            onModelChanged: currentIndex = Qt.binding(function() { return settingsPage.settings.ui_themeIndex })
            onActivated: function(index) { settingsPage.settings.ui_themeIndex = index }
        }

        Text { text: qsTr("Font size:"); color: Theme.textColor }
        Row {
            spacing: 8
            Slider {
                id: fontSizeSlider
                objectName: "fontSizeSlider"
                width: 180
                from: 90
                to: 120
                stepSize: 10
                snapMode: Slider.SnapAlways
                value: settingsPage.settings.ui_fontSizeMultiplier
                onMoved: settingsPage.settings.ui_fontSizeMultiplier = Math.round(value)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Math.round(fontSizeSlider.value) + "%"
                color: Theme.textColor
            }
        }

        Text { text: qsTr("Font:"); color: Theme.textColor }
        ComboBoxZEB {
            id: fontList
            objectName: "fontList"
            buttonWidth: 220
            popupMaxHeight: 320
            model: settingsPage.fontModel()
            onModelChanged: settingsPage.synchroniseFontList()
            onActivated: function(index) {
                settingsPage.settings.ui_fontFamily = index === 0 ? "" : model[index]
            }
            Component.onCompleted: settingsPage.synchroniseFontList()
        }

        Text {
            text: qsTr("Font family takes full effect after restart")
            font.pixelSize: 11
            color: Theme.textColorHint
        }
        ButtonZEB {
            objectName: "resetFontButton"
            width: 150
            text: qsTr("Reset font")
            font.family: "Arial"
            onClicked: {
                settingsPage.settings.ui_fontFamily = ""
                settingsPage.settings.ui_fontSizeMultiplier = 100
                settingsPage.synchroniseFontList()
            }
        }

        ButtonZEB {
            objectName: "saveToPermanentMemoryButton"
            text: qsTr("Save to permanent memory")
            width: 240
            enabled: settingsPage.viewModel.isDeviceConnected
            onClicked: settingsPage.viewModel.requestToSaveToPermanentMemory()
        }
    }

    MessageBox {
        id: flashWrittenMessage
        objectName: "flashWrittenMessage"
        title: qsTr("Flash write")
        text: qsTr("Configuration data succesfully written to non-volatile memory.")
    }

    Connections {
        target: settingsPage.viewModel
        function onFlashWriteCompleted() {
            if (settingsPage.visible)
                flashWrittenMessage.open()
        }
    }
}
