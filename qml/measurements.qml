pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ThemeModule 1.0
import Module_viewModelsUtility 1.0
import Module_customPlot 1.0

Item {
    id: measurementPage
    objectName: "measurements.qml"

    property MeasurementsVM viewModel: appVMProvider.newMeasurementsVM() // qmllint disable unqualified
    readonly property var settings: viewModel.settingsManager()
    property bool isAutoScaleEnabled: true
    readonly property var plots: [plotCh1, plotCh2, plotCh3, plotCh4, plotAll]
    readonly property int notesLimit: 140
    readonly property double sliderSpanSec: 128

    // Where notes longer than `limit` UTF-16 units are cut: at the limit or just before it, so
    // that no character is split (an emoji's surrogate pair, a letter and its accent, a joined
    // emoji sequence); half a pair would show, and be recorded, as a replacement sign.
    function notesCut(text, limit) {
        var cut = limit
        while (cut > 0 && continuesCharacter(text, cut))
            --cut
        if (cut > 0)
            return cut
        // A text of nothing but joined marks: at least no pair is split.
        return isLowSurrogate(text.charCodeAt(limit)) ? limit - 1 : limit
    }
    function isLowSurrogate(unit) {
        return unit >= 0xDC00 && unit <= 0xDFFF
    }
    function continuesCharacter(text, at) {
        var unit = text.charCodeAt(at)
        var skinTone = unit === 0xD83C && text.charCodeAt(at + 1) >= 0xDFFB
                       && text.charCodeAt(at + 1) <= 0xDFFF
        return isLowSurrogate(unit) || skinTone
               || (unit >= 0x0300 && unit <= 0x036F) // accents
               || (unit >= 0xFE00 && unit <= 0xFE0F) // text or emoji style
               || unit === 0x20E3 // keycap
               || unit === 0x200D || text.charCodeAt(at - 1) === 0x200D // joined emoji
    }

    function channelName(n) {
        return settings["an_in" + n + "_name"]
    }
    // Tab and statistics titles fall back to "ChN" when a channel has no name.
    function shortName(n) {
        var name = channelName(n)
        return name === "" ? "Ch" + n : name
    }
    function displayName(n) {
        var name = channelName(n)
        return name === "" ? qsTr("Channel %1").arg(n) : name
    }

    function updateLegendNames() {
        plotAll.setLegendNames(displayName(1), displayName(2), displayName(3), displayName(4), "")
    }

    function setZoomAxisOnAll(axis) {
        for (var i = 0; i < plots.length; ++i)
            plots[i].setZoomAxis(axis)
    }

    function currentPlot() {
        return plots[plotTabs.currentIndex]
    }

    function showHoverInfo(plot, point, graphName, valueX, valueY, isVisible) {
        if (plot === plotAll || !isVisible) {
            hoverInfo.visible = false
            return
        }
        hoverName.text = displayName(plots.indexOf(plot) + 1)
        hoverTime.text = qsTr("Time:") + " " + valueX
        hoverValue.text = qsTr("Value:") + " " + valueY
        // Beside the cursor, on its other side where the box would leave the plot.
        var cursor = plot.mapToItem(hoverInfo.parent, point.x, point.y)
        var bounds = plot.mapToItem(hoverInfo.parent, 0, 0, plot.width, plot.height)
        hoverInfo.x = besideCursor(cursor.x, hoverOffset.x, hoverInfo.width, bounds.x, bounds.x + bounds.width)
        hoverInfo.y = besideCursor(cursor.y, hoverOffset.y, hoverInfo.height, bounds.y, bounds.y + bounds.height)
        hoverInfo.visible = true
    }

    readonly property point hoverOffset: Qt.point(7, 20)

    // Where a box of `size` starts at `offset` past the cursor along one axis: after it where
    // it fits before `high`, else as far before it, and never outside `low` .. `high`.
    function besideCursor(cursor, offset, size, low, high) {
        var start = cursor + offset
        if (start + size > high)
            start = cursor - offset - size
        return Math.max(low, Math.min(start, high - size))
    }

    component PlotTab: TabButton {
        width: Math.max(plotTabs.tabWidth, implicitWidth)
    }

    component ChannelPlot: CustomPlotItem {
        id: channelPlot
        width: parent ? parent.width * 0.95 : 0
        height: parent ? parent.height * 0.95 : 0
        anchors.centerIn: parent
        themeIndex: Theme.themeIndex
        isAutoScaleEnabled: measurementPage.isAutoScaleEnabled
        isPlottingActive: measurementPage.viewModel.isPlottingActive
        onLabelPositionChanged: function(aNewPoint, graphName, valueX, valueY, isVisible) {
            measurementPage.showHoverInfo(channelPlot, aNewPoint, graphName, valueX, valueY, isVisible)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        // Plots, control strip and command column.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: measurementPage.height * 0.6
            // Gives way to the statistics below when a larger font makes them taller.
            Layout.fillHeight: true
            spacing: 6

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 4

                Row {
                    spacing: 10
                    TabBar {
                        id: plotTabs
                        objectName: "plotTabs"
                        // 260 wide, wider where long channel names or a larger font need
                        // it: each tab is at least as wide as its name.
                        readonly property real tabWidth: 52
                        width: Math.max(260, contentWidth)
                        PlotTab { text: measurementPage.shortName(1) }
                        PlotTab { text: measurementPage.shortName(2) }
                        PlotTab { text: measurementPage.shortName(3) }
                        PlotTab { text: measurementPage.shortName(4) }
                        PlotTab { text: qsTr("All") }
                    }
                    Repeater {
                        model: 4
                        delegate: Row {
                            id: allChannelChoice

                            required property int index

                            visible: plotTabs.currentIndex === 4
                            spacing: 4
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 14
                                height: 14
                                color: [Theme.chSeries1, Theme.chSeries2, Theme.chSeries3, Theme.chSeries4][allChannelChoice.index]
                            }
                            CustomCheckBox {
                                objectName: "showCh" + (allChannelChoice.index + 1)
                                text: measurementPage.shortName(allChannelChoice.index + 1)
                                checked: true
                                onCheckedChanged: {
                                    plotAll["showCh" + (allChannelChoice.index + 1)] = checked
                                    plotAll.applyVisibility()
                                }
                            }
                        }
                    }
                }

                StackLayout {
                    id: plotArea
                    objectName: "plotArea"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    currentIndex: plotTabs.currentIndex

                    Item {
                        ChannelPlot {
                            id: plotCh1
                            objectName: "plotCh1"
                            graphName: "ch1"
                            axisUnit: measurementPage.settings.an_in1_unit
                            precision: measurementPage.settings.significant_digit
                        }
                    }
                    Item {
                        ChannelPlot {
                            id: plotCh2
                            objectName: "plotCh2"
                            graphName: "ch2"
                            axisUnit: measurementPage.settings.an_in2_unit
                            precision: measurementPage.settings.significant_digit
                        }
                    }
                    Item {
                        ChannelPlot {
                            id: plotCh3
                            objectName: "plotCh3"
                            graphName: "ch3"
                            axisUnit: measurementPage.settings.an_in3_unit
                            precision: measurementPage.settings.significant_digit
                        }
                    }
                    Item {
                        ChannelPlot {
                            id: plotCh4
                            objectName: "plotCh4"
                            graphName: "ch4"
                            axisUnit: measurementPage.settings.an_in4_unit
                            precision: measurementPage.settings.significant_digit
                        }
                    }
                    Item {
                        ChannelPlot {
                            id: plotAll
                            objectName: "plotAll"
                            graphName: "allFour"

                            property bool showCh1: true
                            property bool showCh2: true
                            property bool showCh3: true
                            property bool showCh4: true
                            property bool isComplete: false

                            function applyVisibility() {
                                if (isComplete)
                                    setGraphVisibility(showCh1, showCh2, showCh3, showCh4, false)
                            }
                            Component.onCompleted: {
                                isComplete = true
                                applyVisibility()
                            }
                        }
                    }
                }

                // Control strip.
                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 84
                    spacing: 12

                    Slider {
                        id: timeSlider
                        objectName: "timeSlider"
                        Layout.fillWidth: true
                        enabled: !measurementPage.viewModel.isPlottingActive
                        opacity: enabled ? 1.0 : 0.35
                        // Paging back through the last 128 s of the controller's timebase.
                        onEnabledChanged: {
                            if (enabled) {
                                var stopTime = measurementPage.viewModel.getStopTime()
                                from = stopTime - measurementPage.sliderSpanSec
                                to = stopTime
                                value = stopTime
                            } else {
                                value = to
                            }
                        }
                        onValueChanged: {
                            if (enabled)
                                measurementPage.currentPlot().onSliderValueChanged(value)
                        }
                    }
                    CustomCheckBox {
                        objectName: "autoScaleBox"
                        text: qsTr("Auto Scale")
                        checked: true
                        onCheckedChanged: measurementPage.isAutoScaleEnabled = checked
                    }
                    Text {
                        id: timeLabel
                        objectName: "timeLabel"
                        font.bold: true
                        color: Theme.textColor
                        Timer {
                            interval: 1000
                            repeat: true
                            running: true
                            triggeredOnStart: true
                            onTriggered: timeLabel.text = measurementPage.viewModel.updateTimeLabel()
                        }
                        // Written in the program's language, so again at once when it changes.
                        Connections {
                            target: measurementPage.settings
                            function onAppLanguageChanged() {
                                timeLabel.text = measurementPage.viewModel.updateTimeLabel()
                            }
                        }
                    }
                    ButtonGroup { id: zoomAxisGroup }
                    CustomRadioButton {
                        id: zoomY
                        objectName: "zoomY"
                        text: qsTr("Y")
                        ButtonGroup.group: zoomAxisGroup
                        enabled: !measurementPage.viewModel.isPlottingActive
                        onCheckedChanged: if (checked) measurementPage.setZoomAxisOnAll("Y")
                    }
                    CustomRadioButton {
                        objectName: "zoomX"
                        text: qsTr("X")
                        ButtonGroup.group: zoomAxisGroup
                        enabled: !measurementPage.viewModel.isPlottingActive
                        onCheckedChanged: if (checked) measurementPage.setZoomAxisOnAll("X")
                    }
                    CustomRadioButton {
                        objectName: "zoomXY"
                        text: qsTr("X-Y")
                        checked: true
                        ButtonGroup.group: zoomAxisGroup
                        enabled: !measurementPage.viewModel.isPlottingActive
                        onCheckedChanged: if (checked) measurementPage.setZoomAxisOnAll("XY")
                    }
                }
            }

            // Command column: 140 wide, wider where a translated button needs it.
            ColumnLayout {
                Layout.preferredWidth: Math.max(140, implicitWidth)
                Layout.fillHeight: true
                spacing: 8

                ButtonZEB {
                    objectName: "saveToFileButton"
                    Layout.fillWidth: true
                    text: qsTr("Save to File")
                    imgSource: "qrc:/My_resource/Files/save.png"
                    visible: measurementPage.settings.record_enable
                    enabled: !measurementPage.viewModel.isRecordingInProgress
                             && (measurementPage.settings.save_ain1_enable || measurementPage.settings.save_ain2_enable
                                 || measurementPage.settings.save_ain3_enable || measurementPage.settings.save_ain4_enable
                                 || measurementPage.settings.save_temperature_enable)
                    onClicked: measurementPage.viewModel.requestToSaveToFile(notesArea.text)
                }
                ButtonZEB {
                    objectName: "stopSavingButton"
                    Layout.fillWidth: true
                    text: qsTr("Stop Saving")
                    imgSource: "qrc:/My_resource/Files/Stop.png"
                    visible: measurementPage.settings.record_enable
                    enabled: measurementPage.viewModel.isRecordingInProgress
                    onClicked: {
                        notesArea.text = ""
                        measurementPage.viewModel.requestToStopSavingToFile()
                    }
                }
                ButtonZEB {
                    objectName: "playPauseButton"
                    Layout.alignment: Qt.AlignHCenter
                    width: 32
                    height: 32
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    imgSource: measurementPage.viewModel.isPlottingActive ? "qrc:/My_resource/Files/Pause.png"
                                                                         : "qrc:/My_resource/Files/Play.png"
                    onClicked: {
                        var active = !measurementPage.viewModel.isPlottingActive
                        measurementPage.viewModel.isPlottingActive = active
                        measurementPage.viewModel.set_shouldRefreshPlot(active)
                    }
                }
                ButtonZEB {
                    objectName: "saveGraphicButton"
                    Layout.fillWidth: true
                    text: qsTr("Save Graphic")
                    enabled: !measurementPage.viewModel.isPlottingActive
                    onClicked: graphSaveDialog.open()
                }
                Text { text: qsTr("Record Notes:"); color: Theme.textColor }
                ScrollView {
                    objectName: "notesScroll"
                    Layout.fillWidth: true
                    // The column's width is set by its buttons: a long note wraps inside the
                    // field instead of widening the column, and scrolls where it is taller.
                    Layout.preferredWidth: 0
                    Layout.preferredHeight: 170
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                    TextArea {
                        id: notesArea
                        objectName: "notesArea"
                        wrapMode: TextEdit.Wrap
                        // The header of a running recording holds the notes it started with:
                        // they stay as they are until it stops.
                        readOnly: measurementPage.viewModel.isRecordingInProgress
                        activeFocusOnTab: !readOnly
                        color: readOnly ? Theme.textColor : Theme.inputText
                        background: Rectangle {
                            color: notesArea.readOnly ? Theme.inputReadOnlyBackground : Theme.inputBackground
                            border.color: notesArea.activeFocus ? Theme.buttonBackground : Theme.inputBorder
                            border.width: notesArea.activeFocus ? 2 : 1
                            radius: 2
                        }
                        // Notes longer than the recording header takes (in UTF-16 units)
                        // are cut to their first whole characters. Removing the rest, rather
                        // than setting the text, leaves the caret where the user was typing.
                        onTextChanged: {
                            if (length > measurementPage.notesLimit)
                                remove(measurementPage.notesCut(text, measurementPage.notesLimit),
                                       length)
                        }
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }

        // Statistics and info.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.scaled(270)
            Layout.minimumHeight: Layout.preferredHeight
            spacing: 8

            GroupBox {
                id: statisticsGroup
                Layout.fillWidth: true
                Layout.fillHeight: true
                // What the boxes and the title row need at their narrowest, so that the Info
                // box gives way before they overlap it.
                Layout.minimumWidth: {
                    var width = 0
                    for (var i = 0; i < statisticsBoxes.count; ++i) {
                        var shown = statisticsBoxes.itemAt(i)
                        if (shown && shown.visible)
                            width += shown.Layout.minimumWidth + statisticsRow.spacing
                    }
                    return leftPadding + rightPadding + Math.max(width, implicitLabelWidth)
                }
                // Narrow frames leave the boxes room at 1200 wide with a larger font.
                padding: 8
                spacing: 4
                // The reset button sits in the title row, after the title: beside the boxes it
                // would take the width that four boxes need at 1200 wide with a larger font.
                label: RowLayout {
                    x: statisticsGroup.leftPadding
                    width: statisticsGroup.availableWidth
                    spacing: 12
                    Text { text: qsTr("Analog Channels"); color: Theme.textColor }
                    ButtonZEB {
                        objectName: "resetStatisticsButton"
                        // One line here; the text keeps the line break it has elsewhere.
                        text: qsTr("Reset\nStatistics").replace("\n", " ")
                        imgSource: "qrc:/My_resource/Files/refresh-icon.png"
                        topPadding: 2
                        bottomPadding: 2
                        Layout.preferredHeight: Theme.scaled(26)
                        onClicked: measurementPage.viewModel.resetStatistics()
                    }
                    Item { Layout.fillWidth: true }
                }

                RowLayout {
                    id: statisticsRow
                    anchors.fill: parent
                    spacing: 6

                    Repeater {
                        id: statisticsBoxes
                        model: 4
                        delegate: ChannelStatisticsBox {
                            id: statisticsBox

                            required property int index
                            readonly property int channel: index + 1

                            objectName: "statisticsBox" + channel
                            visible: measurementPage.settings["ain_enable_" + channel]
                            // Shrinks towards what its labels and values need when the
                            // window is small; grows past 200 only for longer labels.
                            Layout.fillWidth: true
                            Layout.minimumWidth: minimumWidth
                            Layout.preferredWidth: Math.max(Theme.scaled(200), minimumWidth)
                            Layout.maximumWidth: Layout.preferredWidth
                            boxName: measurementPage.shortName(channel)
                            channelColor: [Theme.chSeries1, Theme.chSeries2, Theme.chSeries3, Theme.chSeries4][index]
                            textValueField: measurementPage.viewModel.channelValues[index]
                            textMaxField: measurementPage.viewModel.channelMaxs[index]
                            textMinField: measurementPage.viewModel.channelMins[index]
                            textMeanField: measurementPage.viewModel.channelMeans[index]
                            // The 4 sps rate has no filters.
                            isFilterComboBoxEnabled: measurementPage.settings.freq_sel !== 6
                            filterCurrentIndex: measurementPage.settings["digital_filter_" + channel]
                            onRelayCurrentIndexChanged: function(newCurrentIndex) {
                                measurementPage.settings["digital_filter_" + channel] = newCurrentIndex
                            }
                            // Follows the setting, so the device hears each real change once;
                            // creating the page tells it nothing.
                            onFilterCurrentIndexChanged: {
                                if (built)
                                    measurementPage.viewModel.notifyDeviceAboutFilterComboBoxCurrentIndexChange(channel,
                                                                                                            filterCurrentIndex)
                            }
                        }
                    }

                    Item { Layout.fillWidth: true }
                }
            }

            GroupBox {
                objectName: "infoBox"
                // Narrower than 150 only when the window leaves no more, never narrower than
                // its rows.
                Layout.preferredWidth: Math.max(Theme.scaled(150), Layout.minimumWidth)
                Layout.minimumWidth: Math.ceil(infoColumn.implicitWidth) + leftPadding + rightPadding
                Layout.maximumWidth: Layout.preferredWidth
                Layout.fillWidth: true
                Layout.fillHeight: true
                padding: 8
                label: Text { text: qsTr("Info"); color: Theme.textColor }

                Column {
                    id: infoColumn
                    spacing: 6
                    Text { text: qsTr("Save status:"); color: Theme.textColor }
                    Rectangle {
                        objectName: "saveLamp"
                        width: 22
                        height: 22
                        radius: 11
                        color: measurementPage.viewModel.isRecordingInProgress ? "red" : "#4D0000"
                    }
                    Text { text: qsTr("Sample rate:"); color: Theme.textColor }
                    Text {
                        objectName: "sampleRateText"
                        text: measurementPage.viewModel.frequency + " sps"
                        color: Theme.textColor
                    }
                    Text { text: qsTr("10V Enable:"); color: Theme.textColor }
                    Text {
                        objectName: "enable10VText"
                        text: measurementPage.settings.enable_10V ? qsTr("enabled") : qsTr("disabled")
                        color: Theme.textColor
                    }
                    Text { text: qsTr("GUI version:"); color: Theme.textColor }
                    Text { text: measurementPage.viewModel.getGUIVersion(); color: Theme.textColor }
                    Text { text: qsTr("Firmware ver.:"); color: Theme.textColor }
                    Text {
                        id: firmwareLabel
                        objectName: "firmwareLabel"
                        text: measurementPage.viewModel.getCardVersion()
                        color: Theme.textColor
                    }
                }
            }
        }
    }

    Rectangle {
        id: hoverInfo
        objectName: "hoverInfo"
        visible: false
        // 150 x 70, larger where its texts need it (a long name, "Zaman:" in Turkish).
        readonly property int textMargin: 6
        width: Math.max(150, Math.ceil(hoverColumn.implicitWidth) + 2 * textMargin)
        height: Math.max(70, Math.ceil(hoverColumn.implicitHeight) + 2 * textMargin)
        color: Theme.infoBackground
        z: 2

        Column {
            id: hoverColumn
            x: hoverInfo.textMargin
            y: hoverInfo.textMargin
            Text { id: hoverName; font.pixelSize: 20; color: Theme.textColor }
            Text { id: hoverTime; font.pixelSize: 15; color: Theme.textColor }
            Text { id: hoverValue; font.pixelSize: 15; color: Theme.textColor }
        }
    }

    Rectangle {
        objectName: "connectCover"
        anchors.fill: parent
        // Kept off while the link gets the device back: the measurement goes on.
        visible: !measurementPage.viewModel.isDeviceConnected && !measurementPage.viewModel.isReconnecting
        color: Theme.backgroundColor
        opacity: 0.95
        z: 5

        MouseArea { anchors.fill: parent; hoverEnabled: true }

        Text {
            anchors.centerIn: parent
            text: qsTr("Please connect to a device first.")
            font.pixelSize: 26
            color: Theme.textColor
        }
    }

    FileDialogZEB {
        id: graphSaveDialog
        objectName: "graphSaveDialog"
        title: qsTr("Save File")
        fileMode: FileDialogZEB.SaveFile
        currentFolder: measurementPage.viewModel.getGraphFolderPath()
        // The plot names the format by its English filter; the user reads it in the language.
        readonly property var formats: ["JPEG (*.jpg)", "Bitmap (*.bmp)", "PNG (*.png)", "PDF (*.pdf)"]
        nameFilters: ["JPEG (*.jpg)", qsTr("Bitmap (*.bmp)"), "PNG (*.png)", "PDF (*.pdf)"]
        onAccepted: measurementPage.viewModel.processFileName(selectedFile, formats[selectedNameFilter.index])
    }

    // Refreshed a while after connecting: the version is known only once the configuration was read.
    Timer {
        id: firmwareRefresh
        interval: 2000
        onTriggered: firmwareLabel.text = measurementPage.viewModel.getCardVersion()
    }

    Connections {
        target: measurementPage.viewModel

        // Each run starts on empty plots: a line from the last run's points would reach
        // back across the pause.
        function onMeasurementStarted() {
            for (var i = 0; i < measurementPage.plots.length; ++i)
                measurementPage.plots[i].clearPreviousData()
        }
        // Following zooms on Y only: the x range is the following window.
        function onIsPlottingActiveChanged() {
            if (measurementPage.viewModel.isPlottingActive)
                zoomY.checked = true
        }
        function onShouldRefreshPlotChanged(aNewStatus) {
            for (var i = 0; i < measurementPage.plots.length; ++i)
                measurementPage.plots[i].set_shouldRefreshPlot(aNewStatus)
        }
        function onIsDeviceConnectedChanged() {
            if (measurementPage.viewModel.isDeviceConnected)
                firmwareRefresh.start()
        }
        function onSaveGraphOfCurrentPlot(aFileName, aSelectedNameFilter) {
            measurementPage.currentPlot().saveGraphToFile(aFileName, aSelectedNameFilter)
        }
    }

    Connections {
        target: measurementPage.settings
        function onAn_in1_nameChanged() { measurementPage.updateLegendNames() }
        function onAn_in2_nameChanged() { measurementPage.updateLegendNames() }
        function onAn_in3_nameChanged() { measurementPage.updateLegendNames() }
        function onAn_in4_nameChanged() { measurementPage.updateLegendNames() }
    }

    Component.onCompleted: {
        updateLegendNames()
        // Samples and the time tick reach the plots from the view model directly.
        viewModel.attachLivePlots(plotCh1, plotCh2, plotCh3, plotCh4, plotAll)
    }
}
