import QtQml

StandInBase {
    property var nextCheck: ({ ok: false, fileName: "", sizeKB: 0, reason: "Selected file does not exist." })

    signal updatesPageMessage(string aTitle, string aMessage)

    function inspectUpdateFile(aUrlString) {
        record("inspectUpdateFile", aUrlString)
        return nextCheck
    }
    function setUpdateFileName(aUrlString) { record("setUpdateFileName", aUrlString) }
}
