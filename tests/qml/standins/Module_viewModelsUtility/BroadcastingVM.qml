import QtQml

StandInBase {
    property var pluginNames: []

    function getPluginNames() { return pluginNames }
    function getPluginEntryComponentByName(aPluginName) {
        record("getPluginEntryComponentByName", aPluginName)
        return ""
    }
}
