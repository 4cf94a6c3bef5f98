import QtQml

StandInBase {
    property var pluginNames: []
    // Entry component of every plug-in, by name.
    property var entryComponents: ({})

    function getPluginNames() { return pluginNames }
    function getPluginEntryComponentByName(aPluginName) {
        record("getPluginEntryComponentByName", aPluginName)
        return entryComponents[aPluginName] || ""
    }
}
