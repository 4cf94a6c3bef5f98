import QtQuick
import QtTest

// The plug-in page shows each plug-in's entry component in its own stack.
Item {
    id: rootQmlWindow
    width: 1000
    height: 700

    property var page: null

    TestCase {
        name: "PluginPage"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
        }

        function test_pluginButtonsShowEntryComponents() {
            var component = Qt.createComponent("qrc:/transfer2.qml")
            compare(component.status, Component.Ready, component.errorString())
            // The names are asked for once, when the page is created.
            var vm = appVMProvider.newBroadcastingVM()
            var page = createTemporaryObject(component, rootQmlWindow, { viewModel: vm })
            compare(page.pluginNames, [])
            vm.pluginNames = ["Alpha", "Beta"]
            vm.entryComponents = { "Alpha": "qrc:/encoder.qml", "Beta": "qrc:/digitalIO.qml" }
            page.pluginNames = vm.getPluginNames()
            tryVerify(function() { return findChild(page, "pluginButton_Alpha") !== null })
            waitForRendering(page)
            var stack = findChild(page, "pluginStack")
            compare(stack.depth, 0)
            mouseClick(findChild(page, "pluginButton_Alpha"))
            compare(stack.currentItem.objectName, "encoder.qml")
            var alpha = stack.currentItem
            mouseClick(findChild(page, "pluginButton_Beta"))
            compare(stack.currentItem.objectName, "digitalIO.qml")
            compare(stack.depth, 1)
            mouseClick(findChild(page, "pluginButton_Alpha"))
            verify(stack.currentItem === alpha)
            compare(page.createdPluginPages.length, 2)
        }
    }
}
