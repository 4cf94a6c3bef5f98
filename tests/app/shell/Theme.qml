pragma Singleton
import QtQuick

QtObject {
    property color backgroundColor: "#1e1e1e"
}
