pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import ThemeModule 1.0

// The configuration card of one analog input channel. Every control binds one per-channel
// setting; calls that the device must hear at once go through the page's view model.
Rectangle {
    id: card

    required property int channel
    required property var settings
    required property var viewModel
    property bool isConnected: false

    // Names of this channel's settings.
    readonly property string typeName: "ain_type_" + channel
    readonly property string rangeName: "ain_range_" + channel
    readonly property string nameName: "an_in" + channel + "_name"
    readonly property string unitName: "an_in" + channel + "_unit"
    readonly property string bridgeName: "bridge_type_" + channel
    readonly property string rtdName: "rtd_type_" + channel
    readonly property string strainName: "strain_type_" + channel
    readonly property string gaugeName: "gauge_" + channel
    readonly property string traverseName: "traverse_" + channel
    readonly property string resistorName: "resistor_" + channel
    readonly property string tareName: "tare_status_" + channel
    readonly property var scalingNames: ["xmin_range_" + channel, "xmax_range_" + channel,
                                         "ymin_range_" + channel, "ymax_range_" + channel]

    readonly property int displayedType: typeList.currentIndex
    readonly property bool isStrainGage: displayedType === 2 && settings[bridgeName] === 1
    property var rangeModel: []
    // The scaling texts when a scaling field last gained focus; null until then.
    property var scalingSnapshot: null
    // Device calls for text changes start once the fields hold their first values.
    property bool ready: false

    readonly property var defaultUnits: ["V", "mA", "mV/V", "C", "C"]
    readonly property var inputUnits: ["V", "mA", "", "", ""]
    readonly property var poissonTypes: [2, 6, 8, 9]
    readonly property real sizeFactor: Theme.fontSizeMultiplier
    readonly property var numberPattern: /^-?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/

    // The width the page has for a card. Where 1066 (scaled) does not fit, the middle zone
    // moves below the other columns and the card grows in height instead.
    property real availableWidth: Math.round(1066 * sizeFactor)
    readonly property bool oneRow: availableWidth >= Math.round(1066 * sizeFactor)

    width: oneRow ? Math.round(1066 * sizeFactor) : availableWidth
    height: oneRow ? Math.round(200 * sizeFactor)
                   : Math.max(Math.round(200 * sizeFactor), Math.ceil(columns.implicitHeight) + 16)
    color: Theme.cardBackground
    border.color: Theme.borderColor
    radius: 4

    function rebuildRanges() {
        rangeModel = viewModel.getRange(channel, displayedType)
    }

    // A stored range beyond the list is shown as its last entry; nothing is written.
    function rangeFromCache() {
        var stored = settings[rangeName]
        if (rangeModel.length > 0 && stored >= rangeModel.length)
            return rangeModel.length - 1
        return stored
    }

    // A sub-type beyond the list (a thermocouple T's kept on an RTD channel) shows as the first
    // entry, PT 100, whose bands the range list shows for it.
    function sensorTypeFromCache(count) {
        var stored = settings[rtdName]
        return stored >= count ? 0 : stored
    }

    function scalingTexts() {
        return [settings[scalingNames[0]], settings[scalingNames[1]], settings[scalingNames[2]], settings[scalingNames[3]]]
    }

    function rebindScalingToCache() {
        xminField.text = Qt.binding(function() { return card.settings[card.scalingNames[0]] })
        xmaxField.text = Qt.binding(function() { return card.settings[card.scalingNames[1]] })
        yminField.text = Qt.binding(function() { return card.settings[card.scalingNames[2]] })
        ymaxField.text = Qt.binding(function() { return card.settings[card.scalingNames[3]] })
        rangeList.currentIndex = Qt.binding(function() { return card.rangeFromCache() })
    }

    function inputTypeChosen(type) {
        settings[unitName] = defaultUnits[type]
        if (type === 2)
            settings[bridgeName] = 0
        if (type !== settings[typeName]) {
            settings[scalingNames[0]] = "0"
            settings[scalingNames[1]] = "1"
            settings[scalingNames[2]] = "0"
            settings[scalingNames[3]] = "1"
            rebindScalingToCache()
        }
        settings[typeName] = type
        rebuildRanges()
        if (isConnected)
            viewModel.notifyDeviceAboutTheChange(channel, type)
        typeList.currentIndex = Qt.binding(function() { return card.settings[card.typeName] })
    }

    function rangeChosen(index) {
        settings[rangeName] = index
        if (isConnected)
            viewModel.notifyDeviceAboutRangeCurrentIndexChange(channel, index)
        rangeList.currentIndex = Qt.binding(function() { return card.rangeFromCache() })
    }

    function bridgeTypeChosen(index) {
        settings[bridgeName] = index
        settings[unitName] = index === 0 ? "V" : "uE"
        rebuildRanges()
        bridgeList.currentIndex = Qt.binding(function() { return card.settings[card.bridgeName] })
    }

    function strainTypeChosen(index) {
        settings[strainName] = index
        strainList.currentIndex = Qt.binding(function() { return card.settings[card.strainName] })
    }

    // Only the Poisson configurations use the ratio; a strain gage in any other works with 1,
    // whether its connection type was chosen here, downloaded or loaded.
    function keepUnusedRatioAtOne() {
        if (settings[typeName] === 2 && settings[bridgeName] === 1
                && poissonTypes.indexOf(settings[strainName]) < 0 && settings[traverseName] !== "1")
            settings[traverseName] = "1"
    }
    function ratioInputs() {
        return [typeName, bridgeName, strainName, traverseName]
    }

    function sensorTypeChosen(index) {
        settings[rtdName] = index
        settings[unitName] = displayedType === 4 && index === 2 ? "ohm" : "C"
    }

    // The device hears these settings whenever they change (a choice here, a new input type,
    // a loaded configuration), never when a list merely rebuilds or resets its index.
    function tellDeviceBridgeType() {
        viewModel.notifyDeviceAboutBridgeTypeChange(channel, settings[bridgeName])
    }
    function tellDeviceStrainType() {
        viewModel.notifyDeviceAboutStrainTypeCurrentIndexChange(channel, settings[strainName])
    }
    function tellDeviceSensorType() {
        viewModel.notifyDeviceAboutRTDorThermoIndexChange(channel, settings[rtdName])
    }

    function scalingFocusGained() {
        scalingSnapshot = scalingTexts()
    }

    function scalingCommitted() {
        var current = scalingTexts()
        if (scalingSnapshot !== null && current.every(function(text, i) { return text === scalingSnapshot[i] }))
            return
        scalingSnapshot = current
        autoSelectRange()
    }

    function numberOrZero(text) {
        var value = Number(text)
        return isFinite(value) && text !== "" ? value : 0
    }

    // Picks the smallest range that covers the larger of the two input values.
    function autoSelectRange() {
        var type = settings[typeName]
        if (!(type === 0 || type === 1 || (type === 2 && settings[bridgeName] === 0)))
            return
        var vref = Math.max(Math.abs(numberOrZero(settings[scalingNames[0]])),
                            Math.abs(numberOrZero(settings[scalingNames[1]])))
        var index = viewModel.autoRangeIndex(channel, type, vref)
        if (index < 0 || index === settings[rangeName])
            return
        settings[rangeName] = index
        if (isConnected)
            viewModel.notifyDeviceAboutRangeCurrentIndexChange(channel, index)
    }

    // Settings whose change rebuilds the range list: its labels depend on them.
    function rangeInputs() {
        var names = [typeName, unitName, bridgeName, rtdName, strainName, gaugeName, traverseName, resistorName]
        for (var i = 0; i < scalingNames.length; ++i)
            names.push(scalingNames[i])
        return names
    }

    Component.onCompleted: {
        var rebuilders = rangeInputs()
        for (var i = 0; i < rebuilders.length; ++i)
            settings[rebuilders[i] + "Changed"].connect(card.rebuildRanges)
        settings[bridgeName + "Changed"].connect(card.tellDeviceBridgeType)
        settings[strainName + "Changed"].connect(card.tellDeviceStrainType)
        settings[rtdName + "Changed"].connect(card.tellDeviceSensorType)
        var ratioWatch = ratioInputs()
        for (i = 0; i < ratioWatch.length; ++i)
            settings[ratioWatch[i] + "Changed"].connect(card.keepUnusedRatioAtOne)
        keepUnusedRatioAtOne()
        rebuildRanges()
        ready = true
    }
    Component.onDestruction: {
        var rebuilders = rangeInputs()
        for (var i = 0; i < rebuilders.length; ++i)
            settings[rebuilders[i] + "Changed"].disconnect(card.rebuildRanges)
        settings[bridgeName + "Changed"].disconnect(card.tellDeviceBridgeType)
        settings[strainName + "Changed"].disconnect(card.tellDeviceStrainType)
        settings[rtdName + "Changed"].disconnect(card.tellDeviceSensorType)
        var ratioWatch = ratioInputs()
        for (i = 0; i < ratioWatch.length; ++i)
            settings[ratioWatch[i] + "Changed"].disconnect(card.keepUnusedRatioAtOne)
    }

    component CardText: Text {
        color: Theme.textColor
    }

    component NumberField: TextFieldZEB {
        maximumLength: 10
        validator: RegularExpressionValidator { regularExpression: card.numberPattern }
    }

    component ScalingField: NumberField {
        id: scalingField
        required property int slot
        Layout.preferredWidth: Math.round(90 * card.sizeFactor)
        text: card.settings[card.scalingNames[slot]]
        // Only a number the range computation can use (finite in single precision) is taken;
        // a field left with anything else shows the value that was kept.
        onTextEdited: {
            if (acceptableInput && Math.abs(Number(text)) <= 3.4e38)
                card.settings[card.scalingNames[slot]] = text
        }
        onActiveFocusChanged: {
            if (activeFocus) {
                card.scalingFocusGained()
                return
            }
            if (text !== card.settings[card.scalingNames[slot]])
                text = Qt.binding(function() { return card.settings[card.scalingNames[scalingField.slot]] })
            card.scalingCommitted()
        }
        onEditingFinished: card.scalingCommitted()
    }

    GridLayout {
        id: columns
        anchors.fill: parent
        anchors.margins: 8
        columnSpacing: 10
        rowSpacing: 6

        CardText {
            text: "Ch" + card.channel
            font.bold: true
            Layout.alignment: Qt.AlignTop
            Layout.row: 0
            Layout.column: 0
        }

        // Input type and name.
        ColumnLayout {
            Layout.preferredWidth: 137
            Layout.alignment: Qt.AlignTop
            Layout.row: 0
            Layout.column: 1
            spacing: 4

            CardText { text: qsTr("Input Type:") }
            ComboBoxZEB {
                id: typeList
                objectName: "typeList"
                model: [qsTr("DC Voltage"), qsTr("Current"), qsTr("Bridge"), qsTr("Thermocouple"), qsTr("RTD - Resistor")]
                currentIndex: card.settings[card.typeName]
                onActivated: function(index) { card.inputTypeChosen(index) }
                // A language change rebuilds the list.
                onModelChanged: currentIndex = Qt.binding(function() { return card.settings[card.typeName] })
            }
            CardText { text: qsTr("Input Name:") }
            TextFieldZEB {
                objectName: "nameField"
                Layout.preferredWidth: 137
                maximumLength: 10
                text: card.settings[card.nameName]
                onTextEdited: card.settings[card.nameName] = text
            }
        }

        // Range, unit and bridge type.
        ColumnLayout {
            Layout.preferredWidth: Math.round(300 * card.sizeFactor)
            Layout.row: 0
            Layout.column: 2
            Layout.alignment: Qt.AlignTop
            spacing: 4

            CardText { text: qsTr("Range:") }
            ComboBoxZEB {
                id: rangeList
                objectName: "rangeList"
                buttonWidth: Math.round(280 * card.sizeFactor)
                model: card.rangeModel
                currentIndex: card.rangeFromCache()
                onActivated: function(index) { card.rangeChosen(index) }
                onModelChanged: currentIndex = Qt.binding(function() { return card.rangeFromCache() })
            }
            CardText { text: qsTr("Physical Unit:") }
            TextFieldZEB {
                objectName: "unitField"
                Layout.preferredWidth: 137
                maximumLength: 4
                text: card.settings[card.unitName]
                onTextEdited: card.settings[card.unitName] = text
            }
            CardText { text: qsTr("Type:"); visible: card.displayedType === 2 }
            ComboBoxZEB {
                id: bridgeList
                objectName: "bridgeList"
                visible: card.displayedType === 2
                model: [qsTr("Ratiometric"), qsTr("Strain Gage")]
                currentIndex: card.settings[card.bridgeName]
                onActivated: function(index) { card.bridgeTypeChosen(index) }
                // A language change rebuilds the list, which resets its index.
                onModelChanged: currentIndex = Qt.binding(function() { return card.settings[card.bridgeName] })
            }
        }

        // The middle zone: one of three columns by input type, always the same width.
        Item {
            Layout.preferredWidth: Math.round(370 * card.sizeFactor)
            Layout.fillHeight: true
            Layout.row: card.oneRow ? 0 : 1
            Layout.column: card.oneRow ? 3 : 1
            Layout.columnSpan: card.oneRow ? 1 : 3
            // Below the other columns it is as high as what it shows.
            Layout.preferredHeight: card.oneRow ? -1 : Math.max(
                sensorTypeZone.visible ? sensorTypeZone.implicitHeight : 0,
                strainZone.visible ? strainZone.implicitHeight : 0,
                scalingZone.visible ? scalingZone.implicitHeight : 0)

            // Thermocouple and RTD sub-type.
            ColumnLayout {
                id: sensorTypeZone
                objectName: "sensorTypeZone"
                visible: card.displayedType === 3 || card.displayedType === 4
                spacing: 4

                CardText { text: qsTr("Type:") }
                ComboBoxZEB {
                    objectName: "thermocoupleList"
                    visible: card.displayedType === 3
                    model: ["E", "J", "K", "T"]
                    currentIndex: card.settings[card.rtdName]
                    onActivated: function(index) {
                        card.sensorTypeChosen(index)
                        currentIndex = Qt.binding(function() { return card.settings[card.rtdName] })
                    }
                    onModelChanged: currentIndex = Qt.binding(function() { return card.settings[card.rtdName] })
                }
                ComboBoxZEB {
                    id: rtdList
                    objectName: "rtdList"
                    visible: card.displayedType === 4
                    model: ["PT 100", "PT 1000", "Resistor"]
                    currentIndex: card.sensorTypeFromCache(count)
                    onActivated: function(index) {
                        card.sensorTypeChosen(index)
                        currentIndex = Qt.binding(function() { return card.sensorTypeFromCache(rtdList.count) })
                    }
                    onModelChanged: currentIndex = Qt.binding(function() { return card.sensorTypeFromCache(rtdList.count) })
                }
                CustomCheckBox {
                    text: qsTr("CSJ disable")
                    visible: card.displayedType === 3
                }
            }

            // Strain gage bridge.
            GridLayout {
                id: strainZone
                objectName: "strainZone"
                visible: card.isStrainGage
                width: parent.width
                columns: 2
                rowSpacing: 4

                // The list takes the zone's whole width, and a name longer than that goes on
                // a second line: every connection must be told apart by its whole name.
                CardText { text: qsTr("Connection Type:"); Layout.columnSpan: 2 }
                ComboBoxZEB {
                    id: strainList
                    objectName: "strainList"
                    Layout.columnSpan: 2
                    Layout.fillWidth: true
                    wrapText: true
                    model: [qsTr("Quarter Bridge – Axial & Bending"),
                        qsTr("Quarter Bridge - With Dummy Gauge - Axial & Bending"),
                        qsTr("Half Bridge – Poisson – Axial & Bending"), qsTr("Half Bridge - Bending"),
                        qsTr("Half Bridge - Axial"), qsTr("Half Bridge - With Dummy Gauges - Axial"),
                        qsTr("Full Bridge – Poisson – Axial & Bending"), qsTr("Full Bridge - Bending"),
                        qsTr("Full Bridge - Poisson - Axial"), qsTr("Full Bridge – Poisson – Bending"),
                        qsTr("Full Bridge - Torsion")]
                    currentIndex: card.settings[card.strainName]
                    onActivated: function(index) { card.strainTypeChosen(index) }
                    onModelChanged: currentIndex = Qt.binding(function() { return card.settings[card.strainName] })
                }
                CardText { text: qsTr("Gauge Factor:") }
                NumberField {
                    objectName: "gaugeField"
                    maximumLength: 4
                    text: card.settings[card.gaugeName]
                    onTextEdited: card.settings[card.gaugeName] = text
                    onTextChanged: {
                        if (card.ready)
                            card.viewModel.notifyDeviceAboutGaugeFactorChange(card.channel, text)
                    }
                }
                CardText { text: qsTr("Poisson ratio:") }
                NumberField {
                    id: poissonField
                    objectName: "poissonField"
                    maximumLength: 4
                    enabled: card.poissonTypes.indexOf(card.settings[card.strainName]) >= 0
                    opacity: enabled ? 1.0 : 0.5
                    // Faded as one picture: faded apart, the text would fade over the faded
                    // field once more and be lost on the dark card.
                    layer.enabled: !enabled
                    text: card.settings[card.traverseName]
                    onTextEdited: card.settings[card.traverseName] = text
                    onTextChanged: {
                        if (card.ready)
                            card.viewModel.notifyDeviceAboutTransverseStrainChange(card.channel, text)
                    }
                }
            }

            // Two-point scaling.
            GridLayout {
                id: scalingZone
                objectName: "scalingZone"
                visible: card.displayedType <= 1 || (card.displayedType === 2 && !card.isStrainGage)
                columns: 5
                rowSpacing: 4

                CardText { text: qsTr("Scaling: 1st") }
                ScalingField { id: xminField; objectName: "xminField"; slot: 0 }
                CardText { text: card.inputUnits[card.displayedType] || "" }
                ScalingField { id: yminField; objectName: "yminField"; slot: 2 }
                CardText { text: card.settings[card.unitName] }

                CardText { text: qsTr("Scaling: 2nd") }
                ScalingField { id: xmaxField; objectName: "xmaxField"; slot: 1 }
                CardText { text: card.inputUnits[card.displayedType] || "" }
                ScalingField { id: ymaxField; objectName: "ymaxField"; slot: 3 }
                CardText { text: card.settings[card.unitName] }
            }
        }

        // Live value, tare and the current input's resistor.
        ColumnLayout {
            Layout.preferredWidth: 175
            Layout.alignment: Qt.AlignTop
            Layout.row: 0
            Layout.column: card.oneRow ? 4 : 3
            spacing: 4

            CardText { text: qsTr("Value:") }
            TextFieldZEB {
                objectName: "valueField"
                Layout.preferredWidth: 160
                readOnly: true
                text: card.viewModel["ch" + card.channel + "Value"]
            }
            ButtonZEB {
                objectName: "tareButton"
                Layout.preferredWidth: 160
                checkable: false
                checked: card.settings[card.tareName]
                text: checked ? qsTr("Cancel Tare") : qsTr("Tare")
                enabled: card.isConnected
                onClicked: {
                    card.settings[card.tareName] = !card.settings[card.tareName]
                    card.viewModel.tareButtonPressed(card.channel - 1, card.settings[card.tareName])
                }
            }
            CardText { text: qsTr("Resistor: (Ω)"); visible: card.displayedType === 1 }
            NumberField {
                objectName: "resistorField"
                visible: card.displayedType === 1
                Layout.preferredWidth: 160
                text: card.settings[card.resistorName]
                onTextEdited: card.settings[card.resistorName] = text
                onTextChanged: {
                    if (card.ready)
                        card.viewModel.notifyDeviceAboutCurrentResistorValueChange(card.channel, text)
                }
            }
        }
    }

    // Thermocouple inputs are not offered yet: everything right of the type column is covered.
    Rectangle {
        objectName: "thermocoupleCover"
        visible: card.displayedType === 3
        x: Math.round(190 * card.sizeFactor)
        width: card.width - x
        height: card.height
        color: Theme.cardBackground
        opacity: 0.97

        MouseArea { anchors.fill: parent; hoverEnabled: true }

        Text {
            anchors.centerIn: parent
            text: qsTr("Currently not available.")
            font.pixelSize: 26
            color: Theme.textColor
        }
    }
}
