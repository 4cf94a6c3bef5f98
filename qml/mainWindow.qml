pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import ThemeModule 1.0
import Module_viewModelsUtility 1.0

ApplicationWindow {
    id: rootQmlWindow

    property string startPage: "analogInputs.qml"
    property MainWindowVM viewModel: appVMProvider.newMainWindowVM() // qmllint disable unqualified
    readonly property string appGUIVersion: viewModel.getGUIVersion()
    property bool isDeviceConnected: viewModel.isDeviceConnected
    // The link is getting a lost device back; Disconnect stops it.
    readonly property bool isReconnecting: viewModel.isReconnecting
    readonly property bool isLinkInUse: isDeviceConnected || isReconnecting
    property bool isWindowEnabled: true
    property bool calibrationUnlocked: false
    property string busyMessage: ""
    property var stackViewRows: []
    property int minWidth: 1200
    property int minHeight: 719

    // Menu state: the current row, the one expanded category (-1: none) and the chosen sub-item.
    property int currentMenuIndex: -1
    property int expandedMenuIndex: -1
    property string selectedSubItemPage: ""

    readonly property var menuModel: [
        { category: qsTr("Device Configuration"), page: "", hidden: false,
          subItems: [{ name: qsTr("Analog Inputs"), page: "analogInputs.qml" }] },
        { category: qsTr("Measurements"), page: "measurements.qml", hidden: false, subItems: [] },
        { category: qsTr("Recording"), page: "recordZEB.qml", hidden: false, subItems: [] },
        { category: qsTr("Post-Processing"), page: "postProcessing.qml", hidden: false, subItems: [] },
        { category: qsTr("Settings"), page: "appSettings.qml", hidden: false, subItems: [] },
        { category: qsTr("Updates"), page: "updates.qml", hidden: false, subItems: [] },
        { category: qsTr("About"), page: "about.qml", hidden: false, subItems: [] },
        { category: qsTr("Calibration"), page: "calibration.qml", hidden: true, subItems: [] }
    ]

    signal customSignal(int graphIndex, double timeOfMeasurement, double measuredValue)
    signal notifyPostProcessingAboutSelectedChannels(bool isSelected1, bool isSelected2, bool isSelected3,
                                                     bool isSelected4, bool isSelected5)
    signal notifyBackendAboutActivePage(string aNewPage)
    signal clearPreviousDataOfPostProcessing()
    signal csvFileReadyToBeProcessed(string csvFilePath, string ch1Name, string ch2Name, string ch3Name,
                                     string ch4Name, bool isCh1Selected, bool isCh2Selected,
                                     bool isCh3Selected, bool isCh4Selected)

    title: "KOLIX-9RX"
    width: minWidth
    height: minHeight
    minimumWidth: minWidth
    minimumHeight: minHeight
    visibility: Window.Maximized
    visible: true
    color: Theme.backgroundColor
    // Stock controls and every dialog follow the theme too: a dialog draws on the window role,
    // inactive tabs on the button role.
    palette.window: Theme.panelBackground
    palette.windowText: Theme.textColor
    palette.base: Theme.inputBackground
    palette.text: Theme.inputText
    palette.button: Theme.menuHover
    palette.buttonText: Theme.textColor
    palette.brightText: Theme.textColor
    palette.mid: Theme.borderColor
    palette.dark: Theme.borderColorLight
    palette.highlight: Theme.buttonBackground
    palette.highlightedText: Theme.buttonText
    font.pixelSize: Math.round(13 * viewModel.settingsManager().ui_fontSizeMultiplier / 100)

    // Read from the page area itself: handlers of a page change may run before a binding on it.
    function shownPageName() {
        return pageArea.currentItem ? pageArea.currentItem.objectName : ""
    }

    function findPage(aPage) {
        for (var i = 0; i < stackViewRows.length; ++i) {
            if (stackViewRows[i].objectName === aPage)
                return stackViewRows[i]
        }
        return null
    }

    function loadRow(componentFileName) {
        if (findPage(componentFileName) !== null)
            return undefined
        var component = Qt.createComponent(componentFileName)
        if (component.status === Component.Ready) {
            var page = component.createObject(rootQmlWindow)
            var rows = stackViewRows
            rows.push(page)
            stackViewRows = rows
            console.log("Successfully loaded:", componentFileName)
            return page
        }
        console.warn("Failed to load component:", componentFileName)
        console.warn("Error:", component.errorString())
        return null
    }

    function navigateToPage(aPage) {
        var page = findPage(aPage)
        if (page === null)
            page = loadRow(aPage)
        if (!page)
            return
        if (shownPageName() === aPage)
            return
        if (pageArea.depth > 0)
            pageArea.replace(null, page)
        else
            pageArea.push(page)
    }

    // Makes the menu follow the page shown and tells the backend which page that is.
    function synchroniseMenu() {
        var current = shownPageName()
        for (var i = 0; i < menuModel.length; ++i) {
            var category = menuModel[i]
            if (category.page === "") {
                for (var j = 0; j < category.subItems.length; ++j) {
                    if (category.subItems[j].page === current) {
                        currentMenuIndex = i
                        expandedMenuIndex = i
                        selectedSubItemPage = current
                        notifyBackendAboutActivePage(current)
                        return
                    }
                }
            } else if (category.page === current) {
                currentMenuIndex = i
                notifyBackendAboutActivePage(current)
                return
            }
        }
    }

    function menuRowClicked(index) {
        currentMenuIndex = index
        var category = menuModel[index]
        if (category.subItems.length > 0)
            expandedMenuIndex = expandedMenuIndex === index ? -1 : index
        if (category.page !== "")
            navigateToPage(category.page)
    }

    function subItemClicked(categoryIndex, page) {
        currentMenuIndex = categoryIndex
        selectedSubItemPage = page
        navigateToPage(page)
    }

    // At most one category is expanded: the current one.
    onCurrentMenuIndexChanged: {
        if (expandedMenuIndex !== currentMenuIndex)
            expandedMenuIndex = -1
    }

    onNotifyBackendAboutActivePage: function(aNewPage) {
        console.log("Current page --> " + aNewPage)
        viewModel.toggleMeasurementBackend(aNewPage === "measurements.qml")
        viewModel.toggleCalibrationBackend(aNewPage === "calibration.qml" && calibrationUnlocked)
    }

    onCalibrationUnlockedChanged: {
        if (calibrationUnlocked && shownPageName() === "calibration.qml")
            viewModel.toggleCalibrationBackend(true)
    }

    // A connect made on the measurement page starts the stream only once the controller
    // re-enables the window at the end of its sequence.
    onIsWindowEnabledChanged: {
        if (!isDeviceConnected)
            return
        if (shownPageName() === "measurements.qml")
            viewModel.toggleMeasurementBackend(true)
        else if (shownPageName() === "calibration.qml" && calibrationUnlocked)
            calibrationReentry.restart()
    }

    // The calibration menu is entered once the controller has finished the sequence that
    // re-enabled the window: the connect sequence clears the command queue after its re-enable
    // and would drop the menu command.
    Timer {
        id: calibrationReentry
        interval: 0
        onTriggered: rootQmlWindow.viewModel.toggleCalibrationBackend(true)
    }

    onClosing: function(close) {
        console.log("Closing the QML ApplicationWindow")
        close.accepted = false
        viewModel.initiateClosing()
    }

    Component.onCompleted: Theme.settings = viewModel.settingsManager()

    Connections {
        target: rootQmlWindow.viewModel

        function onToggleWidgetInteraction(aShouldEnable, aDisplayMessage) {
            rootQmlWindow.connectCoverTakenOver = true
            rootQmlWindow.busyMessage = aDisplayMessage
            rootQmlWindow.isWindowEnabled = aShouldEnable
        }
        function onConfigurationProcessingCompleted() {
            if (rootQmlWindow.shownPageName() !== "measurements.qml")
                return
            console.log("Restarting measurement after config processing completed...")
            rootQmlWindow.viewModel.toggleMeasurementBackend(false)
            rootQmlWindow.viewModel.toggleMeasurementBackend(true)
        }
        function onRequestForChannelSelectionDialog(load_analog_ch1, load_analog_ch2, load_analog_ch3,
                                                    load_analog_ch4, load_encoder) {
            channelSelectionDialog.offer(load_analog_ch1, load_analog_ch2, load_analog_ch3, load_analog_ch4,
                                         load_encoder)
        }
        function onRequestToShowPostProcessingScreen() {
            rootQmlWindow.navigateToPage("postProcessing.qml")
        }
        function onSendDataToGraph(graphIndex, timeOfMeasurement, measuredValue) {
            rootQmlWindow.customSignal(graphIndex, timeOfMeasurement, measuredValue)
        }
        function onShowWarningMessage(aTitle, aMessage) {
            warningDialog.show(aTitle, aMessage)
        }
        function onClearPreviousDataOfPostProcessing() {
            rootQmlWindow.clearPreviousDataOfPostProcessing()
        }
        function onCsvFileReadyToBeProcessed(csvFilePath, ch1Name, ch2Name, ch3Name, ch4Name, isCh1Selected,
                                             isCh2Selected, isCh3Selected, isCh4Selected) {
            console.log("Passing csv file info to postProcessing.qml")
            rootQmlWindow.csvFileReadyToBeProcessed(csvFilePath, ch1Name, ch2Name, ch3Name, ch4Name,
                                                    isCh1Selected, isCh2Selected, isCh3Selected, isCh4Selected)
        }
    }

    Rectangle {
        id: navigation
        objectName: "navigation"
        width: 168
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        color: Theme.menuBackground

        Flickable {
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: bottomControls.top
            contentHeight: menuColumn.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: menuColumn
                width: parent.width

                Repeater {
                    model: rootQmlWindow.menuModel

                    delegate: Column {
                        id: categoryDelegate

                        required property var modelData
                        required property int index
                        readonly property bool isCurrent: rootQmlWindow.currentMenuIndex === index
                        readonly property bool isExpanded: rootQmlWindow.expandedMenuIndex === index

                        width: menuColumn.width

                        Rectangle {
                            objectName: "menuRow_" + categoryDelegate.modelData.category
                            width: parent.width
                            height: Math.max(50, categoryLabel.implicitHeight + 12)
                            color: categoryDelegate.isCurrent ? Theme.menuSelected
                                 : (rowMouse.containsMouse && !categoryDelegate.modelData.hidden) ? Theme.menuHover
                                 : Theme.menuBackground

                            // A label, not a plain text: it takes the window's font like every
                            // control, so that each entry has the same size, bold or not.
                            Label {
                                id: categoryLabel
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.left: parent.left
                                anchors.leftMargin: 10
                                anchors.right: parent.right
                                anchors.rightMargin: 6
                                // A name longer than the menu is wide takes a second line.
                                wrapMode: Text.WordWrap
                                text: categoryDelegate.modelData.category
                                color: categoryDelegate.modelData.hidden ? "transparent" : Theme.textColor
                                font.bold: categoryDelegate.isCurrent
                            }

                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 1
                                color: Theme.borderColor
                                visible: !categoryDelegate.modelData.hidden
                            }

                            MouseArea {
                                id: rowMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: rootQmlWindow.menuRowClicked(categoryDelegate.index)
                            }
                        }

                        Repeater {
                            model: categoryDelegate.isExpanded ? categoryDelegate.modelData.subItems : []

                            delegate: Rectangle {
                                id: subItemDelegate

                                required property var modelData

                                objectName: "menuSubItem_" + modelData.page
                                width: categoryDelegate.width
                                height: Math.max(40, subItemLabel.implicitHeight + 12)
                                color: rootQmlWindow.selectedSubItemPage === modelData.page ? Theme.menuSelected
                                     : subMouse.containsMouse ? Theme.menuSubItemHover : Theme.menuSubItem

                                Label {
                                    id: subItemLabel
                                    anchors.verticalCenter: parent.verticalCenter
                                    anchors.left: parent.left
                                    anchors.leftMargin: 20
                                    anchors.right: parent.right
                                    anchors.rightMargin: 6
                                    wrapMode: Text.WordWrap
                                    text: subItemDelegate.modelData.name
                                    color: Theme.textColor
                                }

                                MouseArea {
                                    id: subMouse
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    onClicked: rootQmlWindow.subItemClicked(categoryDelegate.index,
                                                                           subItemDelegate.modelData.page)
                                }
                            }
                        }
                    }
                }
            }
        }

        Column {
            id: bottomControls
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6

                ButtonZEB {
                    objectName: "openMeasurementButton"
                    width: 40
                    height: 40
                    imgSource: "qrc:/My_resource/Files/open-file-icon.png"
                    toolTipVisible: true
                    toolTipText: qsTr("Open measurement file")
                    onClicked: openCsvDialog.open()
                }
                ButtonZEB {
                    objectName: "saveConfigurationButton"
                    width: 40
                    height: 40
                    imgSource: "qrc:/My_resource/Files/Save as.ico"
                    toolTipVisible: true
                    toolTipText: qsTr("Save configuration to file")
                    onClicked: saveConfigurationDialog.open()
                }
                ButtonZEB {
                    objectName: "loadConfigurationButton"
                    width: 40
                    height: 40
                    imgSource: "qrc:/My_resource/Files/drop-128.png"
                    toolTipVisible: true
                    toolTipText: qsTr("Load configuration from file")
                    onClicked: loadConfigurationDialog.open()
                }
            }

            Text {
                objectName: "reconnectingNotice"
                visible: rootQmlWindow.isReconnecting
                anchors.horizontalCenter: parent.horizontalCenter
                width: connectButton.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: Theme.textColor
                text: qsTr("Reconnecting to the device...\nPress Disconnect to stop.")
            }

            ButtonZEB {
                id: connectButton
                objectName: "connectButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.round(navigation.width * 0.8)
                // A second line where a translation or a larger font needs it.
                height: Math.max(30, implicitContentHeight + topPadding + bottomPadding)
                text: rootQmlWindow.isLinkInUse ? qsTr("Disconnect") : qsTr("Connect")
                // Dark enough for white text.
                backgroundColor: rootQmlWindow.isLinkInUse ? "#C62828" : "#17804C"
                background: Rectangle {
                    radius: 12
                    color: connectButton.backgroundColor
                }
                onClicked: {
                    if (rootQmlWindow.isLinkInUse) {
                        console.log("Clicked on Disconnect button.")
                        disconnectDialog.open()
                    } else {
                        console.log("Clicked on Connect button.")
                        connectDialog.open()
                    }
                }
            }
        }
    }

    StackView {
        id: pageArea
        objectName: "pageArea"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: navigation.right
        anchors.right: parent.right

        pushEnter: null
        pushExit: null
        popEnter: null
        popExit: null
        replaceEnter: null
        replaceExit: null

        onCurrentItemChanged: rootQmlWindow.synchroniseMenu()

        Component.onCompleted: {
            // The first page, set here rather than bound: loading it changes the page cache.
            var first = rootQmlWindow.loadRow(rootQmlWindow.startPage)
            if (first)
                push(first)
            if (rootQmlWindow.startPage !== "analogInputs.qml")
                return
            expandStartCategory.start()
        }
    }

    // Deferred to the next pass of the event loop, once the menu rows exist.
    Timer {
        id: expandStartCategory
        interval: 0
        onTriggered: {
            for (var i = 0; i < rootQmlWindow.menuModel.length; ++i) {
                var category = rootQmlWindow.menuModel[i]
                if (category.page === "" && category.category === qsTr("Device Configuration")) {
                    rootQmlWindow.currentMenuIndex = i
                    rootQmlWindow.expandedMenuIndex = i
                    return
                }
            }
        }
    }

    // Connecting blocks the window for a moment (port, handshake): the cover is drawn first and
    // the connect starts once the window had time to show it. A connect that gives up at once
    // (no device) leaves the cover to no one, and it goes again.
    property int pendingConnectMode: 0
    property bool connectCoverTakenOver: false

    function connectAfterCoverIsShown(mode) {
        busyMessage = qsTr("Connecting to device...")
        isWindowEnabled = false
        pendingConnectMode = mode
        connectTimer.start()
    }

    Timer {
        id: connectTimer
        interval: 100
        onTriggered: {
            const mode = rootQmlWindow.pendingConnectMode
            rootQmlWindow.pendingConnectMode = 0
            rootQmlWindow.connectCoverTakenOver = false
            rootQmlWindow.viewModel.connectToDevice(mode)
            if (!rootQmlWindow.connectCoverTakenOver) {
                rootQmlWindow.busyMessage = ""
                rootQmlWindow.isWindowEnabled = true
            }
        }
    }

    BusyOverlay {
        id: busyOverlay
        width: rootQmlWindow.width
        height: rootQmlWindow.height
        message: rootQmlWindow.busyMessage
        windowContent: rootQmlWindow.contentItem
        visible: !rootQmlWindow.isWindowEnabled
    }

    WarningDialog {
        id: warningDialog
        // While a warning is up the window counts as disabled; closing the last one enables
        // the window.
        onVisibleChanged: {
            if (visible || !hasWaiting)
                rootQmlWindow.isWindowEnabled = !visible
        }
    }

    ConnectDialog {
        id: connectDialog
        onConnectionTypeChosen: function(mode) { rootQmlWindow.connectAfterCoverIsShown(mode) }
    }

    DisconnectDialog {
        id: disconnectDialog
        onDisconnectConfirmed: rootQmlWindow.viewModel.disconnectFromDevice()
    }

    ChannelSelectionDialog {
        id: channelSelectionDialog
        onChannelsChosen: function(c1, c2, c3, c4, c5) {
            rootQmlWindow.viewModel.setSelectedChannels(c1, c2, c3, c4, c5)
            rootQmlWindow.viewModel.handleChannelSelectionResult(true)
            rootQmlWindow.notifyPostProcessingAboutSelectedChannels(c1, c2, c3, c4, c5)
        }
        onSelectionDeclined: rootQmlWindow.viewModel.handleChannelSelectionResult(false)
    }

    FileDialogZEB {
        id: openCsvDialog
        objectName: "openCsvDialog"
        title: "Open CSV File"
        fileMode: FileDialogZEB.OpenFile
        nameFilters: [qsTr("CSV files (*.csv)")]
        currentFolder: rootQmlWindow.viewModel.getDataFolderPath()
        onAccepted: rootQmlWindow.viewModel.openCSVFile(selectedFile)
    }

    FileDialogZEB {
        id: saveConfigurationDialog
        objectName: "saveConfigurationDialog"
        title: "Save Configuration"
        fileMode: FileDialogZEB.SaveFile
        nameFilters: [qsTr("INI files (*.ini)")]
        currentFolder: rootQmlWindow.viewModel.getConfigurationFolderPath()
        onAccepted: rootQmlWindow.viewModel.saveConfiguration(selectedFile)
    }

    FileDialogZEB {
        id: loadConfigurationDialog
        objectName: "loadConfigurationDialog"
        title: "Load Configuration"
        fileMode: FileDialogZEB.OpenFile
        nameFilters: [qsTr("INI files (*.ini)")]
        currentFolder: rootQmlWindow.viewModel.getConfigurationFolderPath()
        onAccepted: rootQmlWindow.viewModel.loadConfiguration(selectedFile)
    }
}
