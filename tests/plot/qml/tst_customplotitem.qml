import QtQuick
import QtTest
import Module_customPlot 1.0

Item {
    id: root
    width: 400
    height: 200

    CustomPlotItem {
        id: single
        width: 200
        height: 200
        graphName: "ch1"
        themeIndex: 1
        axisUnit: "V"
    }

    CustomPlotItem {
        id: four
        x: 200
        width: 200
        height: 200
        graphName: "allFour"
        isAutoScaleEnabled: false
    }

    SignalSpy {
        id: labelSpy
        target: single
        signalName: "labelPositionChanged"
    }

    TestCase {
        name: "CustomPlotItemInQml"
        when: windowShown

        // The message handler in main() does not see warnings while a test function runs.
        function init() {
            failOnWarning(/.?/)
        }

        function sameColour(image, x, y, r, g, b) {
            return image.red(x, y) === r && image.green(x, y) === g && image.blue(x, y) === b
        }

        function columnHas(image, x, r, g, b) {
            for (var y = 0; y < image.height; ++y) {
                if (sameColour(image, x, y, r, g, b))
                    return true
            }
            return false
        }

        function test_propertiesFromQml() {
            single.precision = 25
            compare(single.precision, 10)
            single.graphName = "ch2"
            compare(single.graphName, "ch1")
            compare(four.themeIndex, 0)
        }

        function test_liveSetsAreDrawn() {
            single.updateTime(100.0)
            four.updateTime(100.0)
            for (var i = 0; i <= 100; ++i) {
                single.addDataPoint(92.0 + i * 0.08, 7.5)
                four.addDataPointToAll(92.0 + i * 0.08, -10, -4, 4, 10)
            }
            // Light single-channel plot: white background, its dark-yellow signal.
            tryVerify(function() {
                var image = grabImage(single)
                return sameColour(image, 2, 2, 255, 255, 255) && columnHas(image, 120, 181, 137, 0)
            }, 20000, "light ch1 plot with its signal")
            // Dark four-channel plot: each channel in its own colour, right of the legend.
            tryVerify(function() {
                var image = grabImage(four)
                return sameColour(image, 2, 2, 49, 54, 59)
                        && columnHas(image, 175, 255, 255, 0) && columnHas(image, 175, 255, 0, 0)
                        && columnHas(image, 175, 0, 255, 0) && columnHas(image, 175, 0, 255, 255)
            }, 20000, "dark allFour plot with four signals")
        }

        // Pointer moves reach the item as hover events through the window.
        function test_hoverReadout() {
            single.precision = 2
            single.updateTime(200.0)
            for (var i = 0; i <= 100; ++i)
                single.addDataPoint(192.0 + i * 0.08, 3.25)
            tryVerify(function() { return single.checkIfDataExistsInGraph() }, 20000)
            labelSpy.clear()
            mouseMove(single, 100, 100)
            tryVerify(function() { return labelSpy.count > 0 }, 20000, "read-out on hover")
            var last = labelSpy.signalArguments[labelSpy.count - 1]
            compare(last[1], "ch1")
            compare(last[3], "3.25")
            compare(last[4], true)
            verify(single.shouldLabelBeVisible)
            mouseMove(four, 100, 100)
            tryVerify(function() { return !single.shouldLabelBeVisible }, 20000, "left the item")
            last = labelSpy.signalArguments[labelSpy.count - 1]
            compare(last[4], false)
        }

        function test_themeSwitchRedraws() {
            single.themeIndex = 0
            tryVerify(function() { return sameColour(grabImage(single), 2, 2, 49, 54, 59) }, 20000)
            single.themeIndex = 1
            tryVerify(function() { return sameColour(grabImage(single), 2, 2, 255, 255, 255) }, 20000)
        }
    }
}
