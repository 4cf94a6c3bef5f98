pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import ThemeModule 1.0

// One channel's statistics on the measurement page, with its filter choice.
Item {
    id: box

    property string boxName: "Channel"
    property color channelColor: "transparent"
    property string textValueField: ""
    property string textMaxField: ""
    property string textMinField: ""
    property string textMeanField: ""
    property int filterCurrentIndex: 0
    property bool isFilterComboBoxEnabled: true

    // A choice of the user, or the fall-back to "Disable" when the list becomes disabled; an
    // index reset by a rebuilt list is not relayed.
    signal relayCurrentIndexChanged(int newCurrentIndex)

    function rebindFilterList() {
        filterList.currentIndex = Qt.binding(function() {
            return box.isFilterComboBoxEnabled ? box.filterCurrentIndex : 0
        })
    }

    // Set once the box is complete: the values it starts with are not changes (a box built
    // while the list is disabled has not seen it become disabled).
    property bool built: false
    Component.onCompleted: built = true
    onIsFilterComboBoxEnabledChanged: {
        if (built && !isFilterComboBoxEnabled && filterCurrentIndex !== 0)
            relayCurrentIndexChanged(0)
    }

    // The fields take what the labels leave; a narrow box (a small window, long Turkish labels)
    // still keeps fields wide enough for a value.
    readonly property int minimumFieldWidth: Theme.scaled(64)
    readonly property int fieldHeight: Theme.scaled(30)
    readonly property int minimumWidth: Math.ceil(grid.implicitWidth) + 8

    implicitWidth: Theme.scaled(200)
    implicitHeight: Theme.scaled(220)

    Rectangle {
        anchors.fill: parent
        color: Theme.cardBackground
        border.color: Theme.borderColor
        radius: 4
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 4
        spacing: 4

        Row {
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                color: box.channelColor
                visible: box.channelColor.a > 0
            }
            Text {
                text: box.boxName
                color: Theme.textColor
                font.bold: true
            }
        }

        GridLayout {
            id: grid
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 4
            rowSpacing: 4

            Text { text: qsTr("Value:"); color: Theme.textColor }
            TextFieldZEB {
                objectName: "valueField"
                readOnly: true
                maximumLength: 14
                text: box.textValueField
                Layout.fillWidth: true
                Layout.preferredWidth: box.minimumFieldWidth
                Layout.preferredHeight: box.fieldHeight
            }
            Text { text: qsTr("Max:"); color: Theme.textColor }
            TextFieldZEB {
                objectName: "maxField"
                readOnly: true
                maximumLength: 14
                text: box.textMaxField
                Layout.fillWidth: true
                Layout.preferredWidth: box.minimumFieldWidth
                Layout.preferredHeight: box.fieldHeight
            }
            Text { text: qsTr("Mean:"); color: Theme.textColor }
            TextFieldZEB {
                objectName: "meanField"
                readOnly: true
                maximumLength: 14
                text: box.textMeanField
                Layout.fillWidth: true
                Layout.preferredWidth: box.minimumFieldWidth
                Layout.preferredHeight: box.fieldHeight
            }
            Text { text: qsTr("Min:"); color: Theme.textColor }
            TextFieldZEB {
                objectName: "minField"
                readOnly: true
                maximumLength: 14
                text: box.textMinField
                Layout.fillWidth: true
                Layout.preferredWidth: box.minimumFieldWidth
                Layout.preferredHeight: box.fieldHeight
            }
            // The list on a row of its own: the longest filter name beside a label would make
            // every box, and so the page, wider than a small window.
            Text { text: qsTr("Filter:"); color: Theme.textColor; Layout.columnSpan: 2 }
            ComboBoxZEB {
                id: filterList
                objectName: "filterList"
                buttonWidth: box.minimumFieldWidth
                Layout.columnSpan: 2
                Layout.fillWidth: true
                // The shown choice is never cut short.
                Layout.minimumWidth: Math.ceil(contentItem.implicitWidth) + leftPadding + rightPadding
                enabled: box.isFilterComboBoxEnabled
                model: [qsTr("Disable"), qsTr("50 Hz Rejection"), qsTr("FIR Low Pass"), qsTr("Moving Average")]
                // The slowest rate has no filters: a disabled list shows "Disable".
                currentIndex: box.isFilterComboBoxEnabled ? box.filterCurrentIndex : 0
                onActivated: function(index) {
                    box.relayCurrentIndexChanged(index)
                    box.rebindFilterList()
                }
                // A language change rebuilds the list, which resets its index.
                onModelChanged: box.rebindFilterList()
            }
        }
    }
}
