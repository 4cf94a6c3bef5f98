// Stands in for the program's main window: uses both static modules, the Theme singleton and
// the factory, then closes the program the way the real window does.
import QtQuick
import QtQuick.Window
import Module_viewModelsUtility
import Module_customPlot
import ThemeModule

Window {
    id: root

    property MainWindowVM viewModel: appVMProvider.newMainWindowVM()
    property AnalogInputsVM inputs: appVMProvider.newAnalogInputsVM()

    width: 320
    height: 240
    visible: true
    color: Theme.backgroundColor

    CustomPlotItem {
        anchors.fill: parent
    }

    Timer {
        interval: 1
        running: true
        onTriggered: root.viewModel.initiateClosing()
    }
}
