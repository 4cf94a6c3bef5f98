import QtQml

StandInBase {
    function getDocumentAddress() { return "/nowhere" }
}
