pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ThemeModule 1.0
import Module_viewModelsUtility 1.0

Item {
    id: pluginPage
    objectName: "transfer2.qml"

    property BroadcastingVM viewModel: appVMProvider.newBroadcastingVM() // qmllint disable unqualified
    property var pluginNames: []
    property var createdPluginPages: []

    function fileNameOf(path) {
        var parts = path.split("/")
        return parts[parts.length - 1]
    }

    function findPluginPage(name) {
        for (var i = 0; i < createdPluginPages.length; ++i) {
            if (createdPluginPages[i].objectName === name)
                return createdPluginPages[i]
        }
        return null
    }

    function navigateToPage(path) {
        console.log("navigateToPage: " + path)
        var name = fileNameOf(path)
        var page = findPluginPage(name)
        if (page === null) {
            var component = Qt.createComponent(path)
            if (component.status !== Component.Ready) {
                console.warn("Failed to load component:", path, component.errorString())
                return
            }
            page = component.createObject(pluginStack)
            if (page === null)
                return
            page.objectName = name
            var pages = createdPluginPages
            pages.push(page)
            createdPluginPages = pages
        }
        if (pluginStack.currentItem === page)
            return
        if (pluginStack.depth > 0)
            pluginStack.replace(null, page)
        else
            pluginStack.push(page)
    }

    Column {
        id: pluginButtons
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 10
        width: 180
        spacing: 6

        Repeater {
            model: pluginPage.pluginNames

            delegate: Button {
                id: pluginButton

                required property string modelData

                objectName: "pluginButton_" + modelData
                width: pluginButtons.width
                height: 40
                background: Rectangle { color: Qt.rgba(Math.random(), Math.random(), Math.random(), 1) }
                contentItem: Text {
                    text: pluginButton.modelData
                    font.pointSize: 15
                    color: Theme.textColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: pluginPage.navigateToPage(
                               pluginPage.viewModel.getPluginEntryComponentByName(pluginButton.modelData))
            }
        }
    }

    StackView {
        id: pluginStack
        objectName: "pluginStack"
        anchors.left: pluginButtons.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 10
        pushEnter: null
        pushExit: null
        replaceEnter: null
        replaceExit: null
        popEnter: null
        popExit: null
    }

    Component.onCompleted: {
        pluginNames = viewModel.getPluginNames()
        console.log("Plugin names: " + pluginNames)
    }
    Component.onDestruction: console.log("DTOR --> transfer2.qml")
}
