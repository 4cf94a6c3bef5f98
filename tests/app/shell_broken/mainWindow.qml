// A main window that cannot be created: the program must end with -1 and still tear down.
import QtQuick
import QtQuick.Window

Window {
    NoSuchType {}
}
