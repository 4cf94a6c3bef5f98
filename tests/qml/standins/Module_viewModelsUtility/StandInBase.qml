import QtQml

// What every stand-in view model shares: the settings object of the test and a journal of
// the calls the page made, as [name, arguments...] entries.
QtObject {
    property var calls: []
    property bool isDeviceConnected: false
    property bool isReconnecting: false

    function settingsManager() { return testSettings }

    function record() {
        var entry = Array.prototype.slice.call(arguments)
        var all = calls
        all.push(entry)
        calls = all
    }

    function callsNamed(name) {
        return calls.filter(function(entry) { return entry[0] === name })
    }

    function clearCalls() { calls = [] }
}
