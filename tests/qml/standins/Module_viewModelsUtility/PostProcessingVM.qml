import QtQml

StandInBase {
    function getDocumentAddress() { return "/nowhere" }
    function getGraphFolderPath() { return "file:///nowhere/Dunvarik_Measurement_Technologies/Graph" }
}
