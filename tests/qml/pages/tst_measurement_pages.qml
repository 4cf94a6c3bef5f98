import QtQuick
import QtTest

// The measurement, recording and post-processing pages against stand-in view models.
Item {
    id: rootQmlWindow
    width: 1200
    height: 900

    property var page: null
    property var vm: null

    signal customSignal(int graphIndex, double timeOfMeasurement, double measuredValue)
    signal notifyPostProcessingAboutSelectedChannels(bool isSelected1, bool isSelected2, bool isSelected3,
                                                     bool isSelected4, bool isSelected5)
    signal clearPreviousDataOfPostProcessing()
    signal csvFileReadyToBeProcessed(string csvFilePath, string ch1Name, string ch2Name, string ch3Name,
                                     string ch4Name, bool isCh1Selected, bool isCh2Selected,
                                     bool isCh3Selected, bool isCh4Selected)

    function load(file) {
        var component = Qt.createComponent("qrc:/" + file)
        if (component.status !== Component.Ready)
            return null
        page = testCase.createTemporaryObject(component, rootQmlWindow, { width: width, height: height })
        vm = page.viewModel
        vm.clearCalls()
        return page
    }

    TestCase {
        id: testCase
        name: "MeasurementPages"
        when: windowShown

        function init() {
            // Any warning inside a test (a failed binding, an unknown property) fails it.
            failOnWarning(/.?/)
            for (var n = 1; n <= 4; ++n) {
                testSettings["ain_enable_" + n] = true
                testSettings["save_ain" + n + "_enable"] = false
                testSettings["digital_filter_" + n] = 0
                testSettings["an_in" + n + "_name"] = "Channel " + n
            }
            testSettings.record_enable = true
            testSettings.save_temperature_enable = false
            testSettings.freq_sel = 5
        }

        function child(name) { return findChild(rootQmlWindow.page, name) }
        function callsNamed(name) {
            return rootQmlWindow.vm.callsNamed(name).map(function(entry) { return entry.slice(1) })
        }

        // The start time above the plot is written again in the new language at once.
        function test_timeLabelFollowsTheLanguage() {
            load("measurements.qml")
            tryCompare(child("timeLabel"), "text", "12:00:00")
            vm.timeLabelText = "12.12.2026 19:00"
            const before = testSettings.appLanguage
            testSettings.appLanguage = before === 1 ? 0 : 1
            compare(child("timeLabel").text, "12.12.2026 19:00")
            testSettings.appLanguage = before
            vm.timeLabelText = "12:00:00"
        }

        function test_saveButtons_data() {
            return [
                { tag: "recording off", record: false, save: true, recording: false, shown: false, start: true, stop: false },
                { tag: "nothing selected", record: true, save: false, recording: false, shown: true, start: false, stop: false },
                { tag: "ready to record", record: true, save: true, recording: false, shown: true, start: true, stop: false },
                { tag: "recording", record: true, save: true, recording: true, shown: true, start: false, stop: true }
            ]
        }

        function test_saveButtons(data) {
            verify(rootQmlWindow.load("measurements.qml"))
            testSettings.record_enable = data.record
            testSettings.save_ain3_enable = data.save
            rootQmlWindow.vm.isRecordingInProgress = data.recording
            var start = child("saveToFileButton")
            var stop = child("stopSavingButton")
            compare(start.visible, data.shown)
            compare(stop.visible, data.shown)
            compare(start.enabled, data.start)
            compare(stop.enabled, data.stop)
            compare(child("saveLamp").color, data.recording ? Qt.color("red") : Qt.color("#4D0000"))
        }

        function test_notesAndRecordingCalls() {
            verify(rootQmlWindow.load("measurements.qml"))
            rootQmlWindow.vm.isDeviceConnected = true
            testSettings.save_temperature_enable = true
            var notes = child("notesArea")
            notes.text = "x".repeat(200)
            compare(notes.text.length, 140)
            mouseClick(child("saveToFileButton"))
            compare(callsNamed("requestToSaveToFile"), [["x".repeat(140)]])
            rootQmlWindow.vm.isRecordingInProgress = true
            mouseClick(child("stopSavingButton"))
            compare(callsNamed("requestToStopSavingToFile").length, 1)
            compare(notes.text, "")
        }

        // Notes keep their first 140 UTF-16 units and never end in part of a character: what
        // does not fit whole is left out.
        function test_notesCutBetweenCharacters_data() {
            var letters = "x".repeat(139)
            var face = "\uD83D\uDE00"
            return [
                { tag: "an emoji in the last place", before: letters, inserted: face, at: 139,
                  kept: letters },
                { tag: "an emoji that just fits", before: "x".repeat(138), inserted: face, at: 138,
                  kept: "x".repeat(138) + face },
                { tag: "typed at the start of notes ending in an emoji",
                  before: "x".repeat(138) + face, inserted: "a", at: 0,
                  kept: "a" + "x".repeat(138) },
                { tag: "an accent after the last letter", before: letters, inserted: "e\u0301", at: 139,
                  kept: letters },
                { tag: "a skin tone after the last emoji", before: "x".repeat(137),
                  inserted: "\uD83D\uDC4D\uD83C\uDFFD", at: 137, kept: "x".repeat(137) },
                { tag: "a joined emoji across the limit", before: "x".repeat(136),
                  inserted: "\uD83D\uDC68\u200D\uD83D\uDCBB", at: 136, kept: "x".repeat(136) }
            ]
        }

        function test_notesCutBetweenCharacters(data) {
            verify(rootQmlWindow.load("measurements.qml"))
            var notes = child("notesArea")
            notes.text = data.before
            notes.insert(data.at, data.inserted)
            compare(notes.text, data.kept)
            verify(notes.length <= rootQmlWindow.page.notesLimit)
        }


        function test_pauseAndSlider() {
            verify(rootQmlWindow.load("measurements.qml"))
            rootQmlWindow.vm.isDeviceConnected = true
            rootQmlWindow.vm.stopTime = 5000
            var slider = child("timeSlider")
            verify(!slider.enabled)
            compare(slider.opacity, 0.35)
            verify(!child("saveGraphicButton").enabled)
            mouseClick(child("playPauseButton"))
            compare(rootQmlWindow.vm.isPlottingActive, false)
            compare(callsNamed("set_shouldRefreshPlot"), [[false]])
            verify(slider.enabled)
            compare(slider.from, 4872)
            compare(slider.to, 5000)
            compare(slider.value, 5000)
            verify(child("saveGraphicButton").enabled)
            verify(child("zoomX").enabled)
            slider.value = 4900
            mouseClick(child("playPauseButton"))
            compare(callsNamed("set_shouldRefreshPlot"), [[false], [true]])
            verify(!slider.enabled)
            compare(slider.value, 5000)
        }

        function test_playZoomsOnYOnly_data() {
            return [
                { tag: "X-Y as at start", choice: "" },
                { tag: "X chosen while paused", choice: "zoomX" },
                { tag: "Y chosen while paused", choice: "zoomY" }
            ]
        }

        // The zoom-axis choice is the paused plots': playing again zooms on Y only, since the
        // following window holds the x range.
        function test_playZoomsOnYOnly(data) {
            verify(rootQmlWindow.load("measurements.qml"))
            rootQmlWindow.vm.isDeviceConnected = true
            mouseClick(child("playPauseButton"))
            compare(rootQmlWindow.vm.isPlottingActive, false)
            if (data.choice !== "") {
                mouseClick(child(data.choice))
                verify(child(data.choice).checked)
            }
            mouseClick(child("playPauseButton"))
            compare(rootQmlWindow.vm.isPlottingActive, true)
            for (const name of ["zoomY", "zoomX", "zoomXY"])
                compare(child(name).checked, name === "zoomY", name)
            // Whatever made the page play again, not only the button.
            mouseClick(child("playPauseButton"))
            mouseClick(child("zoomXY"))
            rootQmlWindow.vm.isPlottingActive = true
            verify(child("zoomY").checked)
        }

        // The notes a recording started with stay as they are while it runs, and the field
        // shows that it takes no typing; after Stop Saving it is empty and editable again.
        function test_notesFrozenWhileRecording() {
            verify(rootQmlWindow.load("measurements.qml"))
            rootQmlWindow.vm.isDeviceConnected = true
            testSettings.save_ain1_enable = true
            var notes = child("notesArea")
            notes.text = "run 1"
            var editableColour = String(notes.background.color)
            mouseClick(child("saveToFileButton"))
            compare(callsNamed("requestToSaveToFile"), [["run 1"]])
            rootQmlWindow.vm.isRecordingInProgress = true
            verify(notes.readOnly)
            verify(!notes.activeFocusOnTab)
            verify(!Qt.colorEqual(notes.background.color, editableColour))
            mouseClick(notes)
            keyClick(Qt.Key_X)
            compare(notes.text, "run 1")
            mouseClick(child("stopSavingButton"))
            rootQmlWindow.vm.isRecordingInProgress = false
            compare(notes.text, "")
            verify(!notes.readOnly)
            verify(Qt.colorEqual(notes.background.color, editableColour))
            mouseClick(notes)
            keyClick(Qt.Key_X)
            compare(notes.text, "x")
        }

        function test_statisticsBoxes() {
            verify(rootQmlWindow.load("measurements.qml"))
            rootQmlWindow.vm.channelValues = ["1.0", "2.0", "3.0", "4.0"]
            rootQmlWindow.vm.channelMeans = ["a", "b", "c", "d"]
            testSettings.an_in2_name = ""
            var box2 = child("statisticsBox2")
            compare(box2.textValueField, "2.0")
            compare(box2.textMeanField, "b")
            compare(box2.boxName, "Ch2")
            compare(child("statisticsBox1").boxName, "Channel 1")
            testSettings.ain_enable_3 = false
            verify(!child("statisticsBox3").visible)
            rootQmlWindow.vm.isDeviceConnected = true
            mouseClick(child("resetStatisticsButton"))
            compare(callsNamed("resetStatistics").length, 1)
        }

        // At 4 sps every filter falls back to "Disable" and the device hears it.
        function test_filtersAtSlowestRate() {
            verify(rootQmlWindow.load("measurements.qml"))
            testSettings.digital_filter_1 = 2
            testSettings.digital_filter_4 = 3
            compare(callsNamed("notifyDeviceAboutFilterComboBoxCurrentIndexChange"), [[1, 2], [4, 3]])
            rootQmlWindow.vm.clearCalls()
            testSettings.freq_sel = 6
            var list = findChild(child("statisticsBox1"), "filterList")
            verify(!list.enabled)
            compare(list.currentIndex, 0)
            compare(testSettings.digital_filter_1, 0)
            compare(testSettings.digital_filter_4, 0)
            compare(callsNamed("notifyDeviceAboutFilterComboBoxCurrentIndexChange"), [[1, 0], [4, 0]])
            testSettings.freq_sel = 5
            verify(list.enabled)
        }

        function test_infoBox() {
            verify(rootQmlWindow.load("measurements.qml"))
            compare(child("sampleRateText").text, "20 sps")
            testSettings.enable_10V = true
            compare(child("enable10VText").text, "enabled")
            testSettings.enable_10V = false
            compare(child("enable10VText").text, "disabled")
            compare(child("firmwareLabel").text, "4.04")
            verify(child("connectCover").visible)
            // While the link gets the device back the measurement goes on, uncovered.
            rootQmlWindow.vm.isReconnecting = true
            verify(!child("connectCover").visible)
            rootQmlWindow.vm.isReconnecting = false
            rootQmlWindow.vm.isDeviceConnected = true
            verify(!child("connectCover").visible)
        }

        function test_liveFeedReachesPlots() {
            verify(rootQmlWindow.load("measurements.qml"))
            rootQmlWindow.vm.newUpdateTimeAvailable(100.0)
            for (var i = 0; i < 10; ++i)
                rootQmlWindow.vm.newPlotSignalData({ timeOfMeasurement: 99 + i * 0.1, analogData: [1, 2, 3, 4] })
            verify(child("plotCh1").checkIfDataExistsInGraph())
            verify(child("plotAll").checkIfDataExistsInGraph())
            compare(child("plotCh3").graphName, "ch3")
            compare(child("plotCh1").precision, testSettings.significant_digit)
        }

        function test_hoverInformation() {
            verify(rootQmlWindow.load("measurements.qml"))
            rootQmlWindow.vm.isDeviceConnected = true
            testSettings.an_in2_name = ""
            var hover = child("hoverInfo")
            child("plotCh2").labelPositionChanged(Qt.point(30, 40), "ch2", "12:00:01.250", "3.5", true)
            verify(hover.visible)
            var texts = [hover.children[0].children[0].text, hover.children[0].children[1].text,
                         hover.children[0].children[2].text]
            compare(texts, ["Channel 2", "Time: 12:00:01.250", "Value: 3.5"])
            child("plotCh2").labelPositionChanged(Qt.point(30, 40), "ch2", "", "", false)
            verify(!hover.visible)
            // The four-channel plot never shows it.
            child("plotAll").labelPositionChanged(Qt.point(30, 40), "allFour", "12:00:01.250", "3.5", true)
            verify(!hover.visible)
        }

        function test_hoverInformationStaysInsideThePlot_data() {
            return [
                { tag: "middle", x: 0.5, y: 0.5, right: true, below: true },
                { tag: "right edge", x: 0.99, y: 0.5, right: false, below: true },
                { tag: "bottom edge", x: 0.5, y: 0.99, right: true, below: false },
                { tag: "lower right corner", x: 0.99, y: 0.99, right: false, below: false }
            ]
        }

        // Near the plot's right or bottom edge the box shows on the other side of the cursor.
        function test_hoverInformationStaysInsideThePlot(data) {
            verify(rootQmlWindow.load("measurements.qml"))
            rootQmlWindow.vm.isDeviceConnected = true
            testSettings.an_in1_name = "Sıcaklık 10"
            var plot = child("plotCh1")
            var hover = child("hoverInfo")
            var point = Qt.point(Math.round(plot.width * data.x), Math.round(plot.height * data.y))
            plot.labelPositionChanged(point, "ch1", "12:00:01.250", "-1234.567", true)
            verify(hover.visible)
            var cursor = plot.mapToItem(hover.parent, point.x, point.y)
            var bounds = plot.mapToItem(hover.parent, 0, 0, plot.width, plot.height)
            verify(hover.x >= bounds.x && hover.x + hover.width <= bounds.x + bounds.width,
                   "x " + hover.x + "+" + hover.width + " in " + bounds.x + "+" + bounds.width)
            verify(hover.y >= bounds.y && hover.y + hover.height <= bounds.y + bounds.height,
                   "y " + hover.y + "+" + hover.height + " in " + bounds.y + "+" + bounds.height)
            compare(hover.x > cursor.x, data.right)
            compare(hover.y > cursor.y, data.below)
        }

        function test_recordingSelection() {
            verify(rootQmlWindow.load("recordZEB.qml"))
            var group = child("saveSignalSelection")
            var box3 = child("saveCh3")
            testSettings.record_enable = false
            verify(!group.visible)
            mouseClick(child("enableRecordingBox"))
            compare(testSettings.record_enable, true)
            verify(group.visible)
            verify(!box3.checked)
            mouseClick(box3)
            compare(testSettings.save_ain3_enable, true)
            verify(box3.checked)
            // A channel switched off takes its recording selection with it.
            testSettings.ain_enable_3 = false
            verify(!box3.enabled)
            verify(!box3.checked)
            compare(testSettings.save_ain3_enable, false)
            testSettings.ain_enable_3 = true
            verify(!box3.checked)
        }

        function test_hiddenRecordingChoicesFollowTheirGates() {
            verify(rootQmlWindow.load("recordZEB.qml"))
            testSettings.digital_in_enable = true
            testSettings.save_din_enable = true
            testSettings.encoder_enable = true
            testSettings.save_encoder_enable = true
            testSettings.digital_in_enable = false
            compare(testSettings.save_din_enable, false)
            compare(testSettings.save_encoder_enable, true)
            testSettings.encoder_enable = false
            compare(testSettings.save_encoder_enable, false)
        }

        function test_postProcessingFollowsTheWindow() {
            verify(rootQmlWindow.load("postProcessing.qml"))
            var plot = child("postProcessingPlot")
            compare(plot.graphName, "postProcessing")
            verify(!plot.checkIfDataExistsInGraph())
            rootQmlWindow.customSignal(0, 1000.0, 2.5)
            rootQmlWindow.customSignal(0, 1001.0, 3.5)
            verify(plot.checkIfDataExistsInGraph())
            rootQmlWindow.clearPreviousDataOfPostProcessing()
            verify(!plot.checkIfDataExistsInGraph())
        }

        // After a language change the signal list is filled again and keeps the user's choice.
        function test_postProcessingSignalListFollowsItsPlot() {
            verify(rootQmlWindow.load("postProcessing.qml"))
            var plot = child("postProcessingPlot")
            var list = child("signalList")
            rootQmlWindow.notifyPostProcessingAboutSelectedChannels(true, false, true, false, false)
            compare(list.count, 3)
            list.currentIndex = 2
            plot.signalNamesModelChanged()
            compare(list.count, 3)
            compare(list.currentIndex, 2)
            plot.setGraphVisibility(true, false, false, false, false)
            plot.signalNamesModelChanged()
            compare(list.count, 1)
        }
    }
}
