pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Module_viewModelsUtility 1.0

Item {
    id: updatesPage
    objectName: "updates.qml"

    property UpdatesVM viewModel: appVMProvider.newUpdatesVM() // qmllint disable unqualified
    // The image the user confirmed last; cleared when the confirmation is cancelled.
    property string keptFirmwareFile: ""
    // The updater runs only on the platform its flash loader is built for.
    readonly property bool isUpdatePlatform: Qt.platform.os === "windows"

    function showResult(aTitle, aMessage) {
        resultBox.title = aTitle
        resultBox.text = aMessage
        resultBox.open()
    }

    // Checks the chosen image and either shows why it is refused or asks for confirmation.
    function firmwareFileChosen(fileUrl) {
        // A plain object: the check result's keys are read like properties.
        var check = Object.assign({}, viewModel.inspectUpdateFile(fileUrl))
        if (!check.ok) {
            showResult(qsTr("Firmware Update"), check.reason)
            return
        }
        keptFirmwareFile = fileUrl
        confirmDialog.text = qsTr("Firmware file: %1 (%2 KB)\n\nThe device will restart into the bootloader and "
                                  + "the application will be reprogrammed. Continue?")
                                 .arg(check.fileName).arg(check.sizeKB)
        confirmDialog.open()
    }

    ButtonZEB {
        objectName: "updateFirmwareButton"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 20
        width: 180
        text: qsTr("Update Firmware")
        enabled: updatesPage.isUpdatePlatform && updatesPage.viewModel.isDeviceConnected
        onClicked: firmwareDialog.open()
    }

    FileDialogZEB {
        id: firmwareDialog
        title: qsTr("Choose Firmware Update File")
        fileMode: FileDialog.OpenFile
        currentFolder: "file:///C:/Users/"
        nameFilters: ["BIN (*.bin)"]
        onAccepted: updatesPage.firmwareFileChosen(selectedFile)
    }

    MessageBox {
        id: confirmDialog
        objectName: "confirmDialog"
        title: qsTr("Confirm Firmware Update")
        standardButtons: Dialog.Ok | Dialog.Cancel
        onAccepted: updatesPage.viewModel.setUpdateFileName(updatesPage.keptFirmwareFile)
        onRejected: updatesPage.keptFirmwareFile = ""
    }

    MessageBox {
        id: resultBox
        objectName: "resultBox"
    }

    Connections {
        target: updatesPage.viewModel
        function onUpdatesPageMessage(aTitle, aMessage) {
            updatesPage.showResult(aTitle, aMessage)
        }
    }
}
