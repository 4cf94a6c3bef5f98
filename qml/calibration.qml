pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ThemeModule 1.0
import Module_viewModelsUtility 1.0
import "standardButtonTexts.js" as StandardButtonTexts

// A focus scope: the page area hands the focus to the page, and the page to its password field.
FocusScope {
    id: calibrationPage
    objectName: "calibration.qml"

    property CalibrationVM viewModel: appVMProvider.newCalibrationVM() // qmllint disable unqualified
    property bool isGoodToGo: false
    property bool uploadPending: false
    property bool busy: false
    // What the confirmation's OK runs.
    property var pendingAction: null

    readonly property var acceptedCodes: ["8053qpn", "qpn8053"]

    // While the password cover is what the user sees, its field has the keyboard: the
    // password is typed without a click first.
    readonly property bool waitsForPassword: StackView.status === StackView.Active && !isGoodToGo
                                             && viewModel.isDeviceConnected
    onWaitsForPasswordChanged: {
        if (waitsForPassword)
            passwordField.forceActiveFocus()
    }

    function checkPassword(text) {
        if (acceptedCodes.indexOf(text.toLowerCase()) >= 0) {
            isGoodToGo = true
            rootQmlWindow.calibrationUnlocked = true // qmllint disable unqualified
            return
        }
        passwordField.text = ""
        passwordMessage.text = qsTr("Password not correct!")
    }

    function confirm(title, text, action) {
        confirmDialog.title = title
        confirmText.text = text
        pendingAction = action
        confirmDialog.open()
    }

    function showResult(title, text) {
        resultDialog.title = title
        resultText.text = text
        resultDialog.open()
    }

    component SectionBox: Rectangle {
        id: section
        default property alias content: inner.data
        property string title: ""

        width: 680
        height: inner.implicitHeight + 44
        color: Theme.panelBackground
        border.color: Theme.borderColor
        radius: 4

        Text {
            x: 10
            y: 8
            text: section.title
            color: Theme.textColor
            font.bold: true
        }
        Column {
            id: inner
            x: 10
            y: 32
            spacing: 8
        }
    }

    Flickable {
        id: pageContent
        objectName: "calibrationContent"
        anchors.fill: parent
        anchors.margins: 20
        contentHeight: sections.height
        clip: true
        enabled: calibrationPage.isGoodToGo

        Column {
            id: sections
            spacing: 14

            SectionBox {
                title: qsTr("ADC Calibration")
                Row {
                    spacing: 10
                    ButtonZEB {
                        id: offsetButton
                        objectName: "adcOffsetButton"
                        width: 200
                        text: qsTr("ADC offset calibration")
                        onClicked: {
                            console.log("[Clicked] --> ADC offset calibration button.")
                            calibrationPage.confirm(text, qsTr("Apply 0V to all analog input ports"), function() {
                                console.log("[Callback] --> ADC offset calibration")
                                calibrationPage.viewModel.requestADCOffsetCalibration(adcChannelList.currentIndex,
                                                                                      adcRangeList.currentIndex)
                            })
                        }
                    }
                    ButtonZEB {
                        objectName: "adcGainButton"
                        width: 200
                        text: qsTr("ADC gain calibration")
                        onClicked: calibrationPage.confirm(text, qsTr("Apply your maximum voltage to all analog input ports"),
                                                           function() {
                                                               console.log("[Callback] --> ADC gain calibration")
                                                               calibrationPage.viewModel.requestADCGainCalibration(
                                                                   adcChannelList.currentIndex, adcRangeList.currentIndex)
                                                           })
                    }
                }
                Row {
                    spacing: 10
                    Text { text: qsTr("Channel:"); color: Theme.textColor; anchors.verticalCenter: parent.verticalCenter }
                    ComboBoxZEB {
                        id: adcChannelList
                        objectName: "adcChannelList"
                        model: [qsTr("Channel 1"), qsTr("Channel 2"), qsTr("Channel 3"), qsTr("Channel 4")]
                    }
                    Text { text: qsTr("Range:"); color: Theme.textColor; anchors.verticalCenter: parent.verticalCenter }
                    ComboBoxZEB {
                        id: adcRangeList
                        objectName: "adcRangeList"
                        model: ["±  0.001V", "±  0.015V", "±  0.035V", "±  0.075V", "±  0.15V", "±  0.5V",
                                "±  1.5V", "±  5V", "±  10V"]
                    }
                }
            }

            SectionBox {
                title: qsTr("Current Source Calibration")
                Row {
                    spacing: 10
                    ButtonZEB {
                        objectName: "currentSourceButton"
                        width: 220
                        text: qsTr("Current source calibration")
                        onClicked: {
                            console.log("Current source calibration button clicked.")
                            calibrationPage.confirm(text, qsTr("Connect 100 ohm resistor to all analog input ports"),
                                                    function() {
                                                        console.log("Current source calibration callback called.")
                                                        calibrationPage.viewModel.requestCurrentSourceCalibration(
                                                            currentChannelList.currentIndex)
                                                    })
                        }
                    }
                    Text { text: qsTr("Channel:"); color: Theme.textColor; anchors.verticalCenter: parent.verticalCenter }
                    ComboBoxZEB {
                        id: currentChannelList
                        objectName: "currentChannelList"
                        model: [qsTr("Channel 1"), qsTr("Channel 2"), qsTr("Channel 3"), qsTr("Channel 4")]
                    }
                }
            }

            SectionBox {
                title: qsTr("Calibration Backup / Restore")
                Row {
                    spacing: 10
                    ButtonZEB {
                        objectName: "downloadCalibrationButton"
                        width: 200
                        text: qsTr("DOWNLOAD CALIBRATION")
                        onClicked: {
                            console.log("Download calibration button clicked.")
                            calibrationPage.viewModel.requestCalibrationDownload()
                        }
                    }
                    ButtonZEB {
                        objectName: "uploadCalibrationButton"
                        width: 200
                        text: qsTr("UPLOAD CALIBRATION")
                        onClicked: calibrationFileDialog.open()
                    }
                    ButtonZEB {
                        objectName: "saveToFlashButton"
                        width: 200
                        text: qsTr("SAVE TO DEVICE FLASH")
                        enabled: calibrationPage.uploadPending
                        onClicked: calibrationPage.confirm(
                                       text,
                                       qsTr("The device's PERMANENT calibration will be overwritten.\nIt is recommended to download a backup first. Continue?"),
                                       function() { calibrationPage.viewModel.requestCalibrationSaveToFlash() })
                    }
                }
                Text {
                    width: 580
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                    color: Theme.textColorSecondary
                    text: qsTr("Download saves the device calibration as an editable text file (Documents/Dunvarik_Measurement_Technologies/Calibration). Upload loads a file to the device temporarily (RAM); use SAVE TO DEVICE FLASH to make it permanent. Requires firmware 4.02 or newer.")
                }
            }

            SectionBox {
                title: qsTr("DEVICE STATUS (SERVICE)")
                ButtonZEB {
                    objectName: "statusButton"
                    width: 200
                    text: calibrationPage.busy ? "Sorgulanıyor..." : "Durum Sorgula"
                    enabled: calibrationPage.viewModel.isDeviceConnected && !calibrationPage.busy
                    onClicked: {
                        calibrationPage.busy = true
                        statusRows.clear()
                        calibrationPage.viewModel.queryDeviceStatus()
                    }
                }
                Rectangle {
                    objectName: "statusPanel"
                    width: 560
                    height: statusColumn.implicitHeight + 12
                    visible: statusRows.count > 0
                    color: Theme.servicePanel
                    border.color: Theme.servicePanelBorder

                    Column {
                        id: statusColumn
                        x: 6
                        y: 6
                        Repeater {
                            model: ListModel { id: statusRows }
                            delegate: Row {
                                id: statusLine

                                required property string name
                                required property string value
                                required property string note

                                Text { width: 210; text: statusLine.name; font.pixelSize: 13; color: Theme.textColor }
                                Text {
                                    width: 110
                                    text: statusLine.value
                                    font.pixelSize: 13
                                    font.bold: true
                                    color: statusLine.note.startsWith("nominal 0") && statusLine.value !== "0"
                                           ? Theme.warningText : Theme.textColor
                                }
                                // The rest of the panel's width; a longer note wraps inside it.
                                Text {
                                    width: 560 - 12 - 210 - 110
                                    text: statusLine.note
                                    font.pixelSize: 12
                                    wrapMode: Text.WordWrap
                                    color: Theme.textColorSecondary
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // Content clicks do not reach the page until the password was accepted.
    Rectangle {
        id: passwordCover
        objectName: "passwordCover"
        anchors.fill: parent
        visible: !calibrationPage.isGoodToGo
        color: Theme.backgroundColor
        opacity: 0.95

        MouseArea { anchors.fill: parent; hoverEnabled: true }

        Column {
            anchors.centerIn: parent
            spacing: 10
            Text { text: qsTr("Please enter password"); font.pixelSize: 20; color: Theme.textColor }
            TextFieldZEB {
                id: passwordField
                objectName: "passwordField"
                width: 220
                placeholderText: qsTr("Password")
                echoMode: TextInput.Password
                onTextEdited: passwordMessage.text = ""
                onAccepted: calibrationPage.checkPassword(text)
                // Escape takes back what was typed.
                Keys.onEscapePressed: {
                    text = ""
                    passwordMessage.text = ""
                }
            }
            ButtonZEB {
                objectName: "passwordOkButton"
                text: qsTr("OK")
                onClicked: calibrationPage.checkPassword(passwordField.text)
            }
            Text { id: passwordMessage; objectName: "passwordMessage"; color: "red" }
        }
    }

    Rectangle {
        objectName: "connectCover"
        anchors.fill: parent
        visible: !calibrationPage.viewModel.isDeviceConnected
        color: Theme.backgroundColor
        opacity: 0.95

        MouseArea { anchors.fill: parent; hoverEnabled: true }

        Text {
            anchors.centerIn: parent
            text: qsTr("Please connect to a device first.")
            font.pixelSize: 26
            color: Theme.textColor
        }
    }

    Dialog {
        id: confirmDialog
        objectName: "confirmDialog"
        onAboutToShow: StandardButtonTexts.refresh(confirmDialog)
        anchors.centerIn: parent
        width: Theme.scaled(430)
        height: Theme.scaled(250)
        modal: true
        focus: true
        palette.highlight: Theme.focusMark

        DialogKeys { dialog: confirmDialog }

        Text {
            id: confirmText
            anchors.fill: parent
            font.pixelSize: 16
            wrapMode: Text.WordWrap
            color: Theme.textColor
        }

        standardButtons: Dialog.Cancel | Dialog.Ok

        onAccepted: {
            var action = calibrationPage.pendingAction
            calibrationPage.pendingAction = null
            if (action)
                action()
        }
        onRejected: calibrationPage.pendingAction = null
    }

    Dialog {
        id: resultDialog
        objectName: "resultDialog"
        onAboutToShow: StandardButtonTexts.refresh(resultDialog)
        anchors.centerIn: parent
        width: Theme.scaled(470)
        height: Theme.scaled(250)
        modal: true
        focus: true
        palette.highlight: Theme.focusMark

        DialogKeys { dialog: resultDialog }

        Text {
            id: resultText
            objectName: "resultText"
            anchors.fill: parent
            font.pixelSize: 14
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.textColor
        }

        standardButtons: Dialog.Ok
    }

    FileDialogZEB {
        id: calibrationFileDialog
        objectName: "calibrationFileDialog"
        title: qsTr("Select calibration file")
        fileMode: FileDialogZEB.OpenFile
        nameFilters: [qsTr("Calibration file (*.txt)"), qsTr("All files (*)")]
        onAccepted: {
            var file = selectedFile
            calibrationPage.confirm(qsTr("UPLOAD CALIBRATION"),
                                    qsTr("The calibration in the file will be loaded to the\ndevice temporarily (RAM only). Continue?"),
                                    function() { calibrationPage.viewModel.requestCalibrationUpload(file) })
        }
    }

    Connections {
        target: calibrationPage.viewModel
        function onCalibrationUploadFinished(success, message) {
            calibrationPage.uploadPending = success
            calibrationPage.showResult(qsTr("UPLOAD CALIBRATION"), message)
        }
        function onCalibrationSaveFinished(success, message) {
            if (success)
                calibrationPage.uploadPending = false
            calibrationPage.showResult(qsTr("SAVE TO DEVICE FLASH"), message)
        }
        function onDeviceStatusRowsReady(rows) {
            statusRows.clear()
            for (var i = 0; i < rows.length; ++i)
                statusRows.append({ name: String(rows[i].name), value: String(rows[i].value), note: String(rows[i].note) })
            calibrationPage.busy = false
        }
        function onDeviceStatusFailed(reason) {
            statusRows.clear()
            calibrationPage.busy = false
            calibrationPage.showResult("Durum Sorgula", reason)
        }
    }
}
