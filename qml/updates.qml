pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Module_viewModelsUtility 1.0
import ThemeModule 1.0

Item {
    id: updatesPage
    objectName: "updates.qml"

    property UpdatesVM viewModel: appVMProvider.newUpdatesVM() // qmllint disable unqualified
    // The image the user confirmed last; cleared when the confirmation is cancelled.
    property string keptFirmwareFile: ""
    // An update needs the flash loader and a device: connected, or left waiting in its boot
    // loader by an update whose loader did not start.
    readonly property bool isFlashLoaderInstalled: viewModel.flashLoaderPath !== ""
    // A loader that is there but may not be run: the user can mend it and start again.
    readonly property bool isFlashLoaderUnrunnable: viewModel.unrunnableFlashLoaderPath !== ""
    readonly property bool isDeviceReachable: viewModel.isDeviceConnected
                                              || viewModel.isDeviceWaitingInBootLoader

    // The user may install the loader while the program runs.
    onVisibleChanged: if (visible) viewModel.refreshFlashLoader()

    // Why the button is disabled and what to do, or which loader an update runs.
    function updateStatusText() {
        if (!isFlashLoaderInstalled && isFlashLoaderUnrunnable) {
            var mend = Qt.platform.os === "windows"
                    ? qsTr("Install it again.")
                    : qsTr("Make it executable (chmod +x) or install it again.")
            return qsTr("The flash loader %1 was found but cannot be run: it is not executable.")
                   .arg(viewModel.unrunnableFlashLoaderPath) + "\n" + mend
        }
        if (!isFlashLoaderInstalled) {
            var where = Qt.platform.os === "windows"
                    ? qsTr("Install it in the program's folder.")
                    : qsTr("Install it beside this program or in a folder on the PATH.")
            return qsTr("Firmware updates need the flash loader \"%1\", which is not installed.")
                   .arg(viewModel.flashLoaderName) + "\n" + where
        }
        if (!viewModel.isDeviceConnected && viewModel.isDeviceWaitingInBootLoader)
            return qsTr("The device waits in its boot loader. Run the update again, or unplug and "
                        + "replug the device to return to measuring.")
        if (!viewModel.isDeviceConnected)
            return qsTr("Connect to a device to update its firmware.")
        return qsTr("Flash loader: %1").arg(viewModel.flashLoaderPath)
    }

    // The loader may have gone or lost its permission to run since the page looked, or been
    // mended: look again before the user picks an image.
    function startUpdate() {
        viewModel.refreshFlashLoader()
        if (!isFlashLoaderInstalled) {
            showResult(qsTr("Firmware Update"), updateStatusText())
            return
        }
        firmwareDialog.open()
    }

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
        id: updateButton
        objectName: "updateFirmwareButton"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 20
        width: 180
        text: qsTr("Update Firmware")
        enabled: (updatesPage.isFlashLoaderInstalled || updatesPage.isFlashLoaderUnrunnable)
                 && updatesPage.isDeviceReachable
        onClicked: updatesPage.startUpdate()
    }

    Text {
        objectName: "updateStatusText"
        anchors.left: updateButton.left
        anchors.top: updateButton.bottom
        anchors.topMargin: 12
        width: Math.min(600, updatesPage.width - 40)
        wrapMode: Text.WordWrap
        color: Theme.textColor
        text: updatesPage.updateStatusText()
    }

    FileDialogZEB {
        id: firmwareDialog
        objectName: "firmwareDialog"
        title: qsTr("Choose Firmware Update File")
        fileMode: FileDialogZEB.OpenFile
        currentFolder: updatesPage.viewModel.homeFolderUrl()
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
