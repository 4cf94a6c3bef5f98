pragma ComponentBehavior: Bound
import QtQuick
import ThemeModule 1.0

Item {
    id: aboutPage
    objectName: "about.qml"

    Flickable {
        anchors.fill: parent
        anchors.margins: 20
        contentHeight: content.height
        clip: true

        Column {
            id: content
            width: parent.width
            spacing: 12

            Image {
                source: "qrc:/My_resource/Files/kolix_logo_2.svg"
                width: 240
                height: 120
                sourceSize.width: 240
                sourceSize.height: 120
                fillMode: Image.PreserveAspectFit
            }

            Row {
                spacing: 8
                Text {
                    text: qsTr("GUI Version:")
                    color: Theme.textColor
                    font.bold: true
                }
                Text {
                    objectName: "guiVersionText"
                    text: rootQmlWindow.appGUIVersion // qmllint disable unqualified
                    color: Theme.textColor
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.borderColor
            }

            Text {
                objectName: "descriptionText"
                width: parent.width
                wrapMode: Text.WordWrap
                // Styled text draws links in linkColor; rich text would keep them pure blue.
                textFormat: Text.StyledText
                color: Theme.textColor
                linkColor: Theme.linkText
                onLinkActivated: function(link) { Qt.openUrlExternally(link) }
                text: "<p><b>KOLIX-9RX</b> dört kanallı hassas veri toplama cihazıdır: kanal başına "
                      + "±10 V giriş aralığı, 32 bit çözünürlük ve saniyede 1000 örneğe kadar örnekleme. "
                      + "DC gerilim, bilinen bir şönt direnç üzerinden akım, PT100/PT1000 sıcaklık "
                      + "sensörleri ve tam köprü yük hücreleri ölçülebilir; kalibrasyon cihazın "
                      + "üzerinde saklanır.</p>"
                      + "<p>Bu program canlı izleme, sürekli yüksek hızlı kayıt, uçtan uca veri "
                      + "bütünlüğü doğrulaması ve kalibrasyon yönetimi sunar.</p>"
                      + "<p><b>KOLIX-9RX</b> is a four-channel precision data-acquisition device: "
                      + "±10 V input range, 32-bit resolution per channel and up to 1000 samples per "
                      + "second. It measures DC voltage, current over a known shunt resistor, "
                      + "PT100/PT1000 temperature sensors and full-bridge load cells; its calibration "
                      + "is stored on the device.</p>"
                      + "<p>This program offers live monitoring, continuous high-speed recording, "
                      + "end-to-end data-integrity verification and calibration management.</p>"
                      + "<p>" + qsTr("© Dunvarik Measurement Technologies. This program is provided "
                                     + "under the terms of its licence agreement; see %1 for the Qt "
                                     + "libraries it uses.")
                                .arg("<a href=\"https://www.qt.io/licensing/\">"
                                     + qsTr("the licence notice") + "</a>") + "</p>"
            }
        }
    }

    Component.onDestruction: console.log("!!!Destroyed --> about.qml")
}
