import QtQml

StandInBase {
    property var nextCheck: ({ ok: false, fileName: "", sizeKB: 0, reason: "Selected file does not exist." })

    property string flashLoaderPath: ""
    property string unrunnableFlashLoaderPath: ""
    property string flashLoaderName: "FirmwareUpdate"
    property bool isDeviceWaitingInBootLoader: false

    signal updatesPageMessage(string aTitle, string aMessage)

    function homeFolderUrl() { return "file:///home/user" }
    function refreshFlashLoader() { record("refreshFlashLoader") }

    function inspectUpdateFile(aUrlString) {
        record("inspectUpdateFile", aUrlString)
        return nextCheck
    }
    function setUpdateFileName(aUrlString) { record("setUpdateFileName", aUrlString) }
}
