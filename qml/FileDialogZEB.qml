import QtQuick
import Qt.labs.platform as Platform

// Every file dialog of the program. Qt's own QML file dialog, which Qt Quick falls back to
// where the desktop offers no native one (a plain X server, no desktop session), cannot save:
// it ignores the save mode and drops a typed name. This one hands over to the desktop's native
// dialog where there is one and to Qt's widget dialog otherwise, both of which save. A new
// dialog is made for every opening: the widget dialog, shown a second time, keeps the previous
// choice selected and takes no typed name. The names are those of Qt Quick's FileDialog.
QtObject {
    id: fileDialog

    enum FileMode { OpenFile, OpenFiles, SaveFile }

    property string title
    property int fileMode: FileDialogZEB.OpenFile
    property var nameFilters: []
    property url currentFolder
    property url selectedFile
    // Read once a dialog was accepted.
    readonly property var selectedNameFilter: ({ index: -1 })

    signal accepted
    signal rejected

    property Component platformDialog: Component {
        Platform.FileDialog {}
    }

    // An extension the user typed decides the file type, else the type chosen in the list.
    function filterIndexFor(file, reportedIndex) {
        const name = String(file).toLowerCase()
        for (let i = 0; i < nameFilters.length; ++i) {
            const pattern = /\(\*(\.[^)\s]+)\)/.exec(nameFilters[i])
            if (pattern && name.endsWith(pattern[1].toLowerCase()))
                return i
        }
        return reportedIndex >= 0 ? reportedIndex : 0
    }

    function open() {
        const dialog = platformDialog.createObject(fileDialog, {
            title: fileDialog.title,
            fileMode: fileDialog.fileMode,
            nameFilters: fileDialog.nameFilters,
            folder: fileDialog.currentFolder
        })
        dialog.accepted.connect(function() {
            fileDialog.selectedFile = dialog.file
            fileDialog.selectedNameFilter.index = fileDialog.filterIndexFor(dialog.file,
                                                                           dialog.selectedNameFilter.index)
            dialog.destroy()
            fileDialog.accepted()
        })
        dialog.rejected.connect(function() {
            dialog.destroy()
            fileDialog.rejected()
        })
        // The dialog follows the file type chosen in its list only when its filter object
        // exists before it opens (it is made on first use); the first type is the one shown.
        dialog.selectedNameFilter.index = 0
        dialog.open()
    }
}
