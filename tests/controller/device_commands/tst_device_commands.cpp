// The frames each settings command of the controller emits, without a device.
#include "controller/mainwindow.h"
#include "platform/timescale.h"
#include "protocol/configuration_block.h"
#include "settings/settingsmanager.h"
#include "tests/controller/fixture/link_sync.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

using Call = std::function<void(MainWindow&, SettingsManager&)>;
// Registers the std::function type with Qt's meta-type system, which QTest::addColumn<Call> and
// QFETCH(Call, ...) need to store and read a callable per data row.
Q_DECLARE_METATYPE(Call)

class DeviceCommandsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_controller;

    // Collects every frame the controller emits on serial_write_buffer while `call` runs, in
    // emission order; only frames emitted before `call` returns are captured, since the spy is
    // never waited on.
    QList<QByteArray> run(const Call& call)
    {
        // The spy exists before the call and dies at return, so each run sees only its own frames
        // and nothing sent by an earlier run.
        QSignalSpy written(m_controller.get(), &MainWindow::serial_write_buffer);
        // The lambda gets the controller and the settings manager the controller itself reads, so
        // settings set here are the ones the command sees.
        call(*m_controller, *m_controller->getSettingsManager());
        QList<QByteArray> frames;
        for (const auto& args : written) {
            // The signal's first argument is the raw frame; any further arguments are ignored.
            frames << args.at(0).toByteArray();
        }
        return frames;
    }

private slots:
    // Runs before every data row, so each row gets a fresh controller and default settings.
    void init()
    {
        // The time scale is set before the controller is constructed, so it is already in force
        // when the controller is built.
        kolix::platform::setTimeScale(0.05);
        m_controller = std::make_unique<MainWindow>(nullptr);
        // The test waits on the controller's link thread before any row sends a command.
        kolix::test::syncWithLinkThread(*m_controller);
    }

    // Destroying the controller after each row keeps settings changed by one row out of the next.
    void cleanup() { m_controller.reset(); }

    // Each frame is 6 bytes: a command byte, a channel mask (channel 1 is 01, 2 is 02, 3 is 04, 4
    // is 08), then a 4-byte value; integer codes end the frame, so code 3 reads 00000003.
    void frames_data()
    {
        QTest::addColumn<Call>("call");
        // With the column empty, the expected joined text is empty, so a row asserts that no frame
        // was sent at all.
        QTest::addColumn<QByteArray>("hex"); // frames joined by blanks; empty: nothing sent

        // onRangeComboBoxCurrentIndexChanged takes the index first and the channel second: index 3
        // on channel 2 gives mask 02 and value 3.
        QTest::newRow("range ch2 code 3") << Call([](MainWindow& c, SettingsManager&) {
            c.onRangeComboBoxCurrentIndexChanged(3, 2);
        }) << QByteArray("020200000003");
        // A negative index, as a combo box reports when it has no selection, sends no frame.
        QTest::newRow("range negative index") << Call([](MainWindow& c, SettingsManager&) {
            c.onRangeComboBoxCurrentIndexChanged(-1, 2);
        }) << QByteArray();
        // Here the channel comes first: (4, 1) is channel 4, mask 08, with value 1.
        QTest::newRow("bridge type, channel first") << Call([](MainWindow& c, SettingsManager&) {
            c.onBridgeTypeComboBoxCurrentIndexChanged(4, 1);
        }) << QByteArray("160800000001");
        QTest::newRow("strain type ch1") << Call([](MainWindow& c, SettingsManager&) {
            c.onStrainTypeComboBoxCurrentIndexChanged(6, 1);
        }) << QByteArray("130100000006");
        // Channel 3 maps to mask 04, not 03: the mask is one bit per channel.
        QTest::newRow("sub-type ch3") << Call([](MainWindow& c, SettingsManager&) {
            c.onTypeComboboxCurrentIndexChanged(2, 3);
        }) << QByteArray("0c0400000002");
        // The second argument is already the mask, so 8 is passed through as 08 rather than read
        // as a channel number.
        QTest::newRow("filter takes the mask") << Call([](MainWindow& c, SettingsManager&) {
            c.onFilterComboBoxCurrentIndexChanged(3, 8);
        }) << QByteArray("060800000003");
        QTest::newRow("input type ch4") << Call([](MainWindow& c, SettingsManager&) {
            c.sendCommandToDevice_SetAnalogInput4InputType(2);
        }) << QByteArray("050800000002");
        QTest::newRow("input type ch1") << Call([](MainWindow& c, SettingsManager&) {
            c.sendCommandToDevice_SetAnalogInput1InputType(4);
        }) << QByteArray("050100000004");
        // Float values go low byte first: 2.1 as an IEEE single is 0x40066666, sent as 66 66 06 40
        // after the 14 04 header.
        QTest::newRow("gauge 2.1 ch3")
            << Call([](MainWindow& c, SettingsManager&) { c.onGaugeLineEditTextChanged("2.1", 3); })
            << QByteArray("140466660640");
        // Empty text is sent as 0.0, not suppressed, so the device setting is cleared.
        QTest::newRow("gauge empty text")
            << Call([](MainWindow& c, SettingsManager&) { c.onGaugeLineEditTextChanged("", 3); })
            << QByteArray("140400000000");
        // A decimal comma is not read as a decimal point, so "0,3" does not parse and goes out as
        // 0.0.
        QTest::newRow("transverse comma is not a number")
            << Call([](MainWindow& c, SettingsManager&) {
                   c.onTraverseLineEditTextChanged("0,3", 2);
               })
            << QByteArray("150200000000");
        // 100.0 is 0x42C80000 as a single, sent low byte first as 00 00 c8 42.
        QTest::newRow("shunt 100 ch1") << Call([](MainWindow& c, SettingsManager&) {
            c.onResistorLineEditTextChanged("100", 1);
        }) << QByteArray("1b010000c842");
        // The C locale takes these for numbers; the device gets them as text that is none.
        QTest::newRow("gauge nan")
            << Call([](MainWindow& c, SettingsManager&) { c.onGaugeLineEditTextChanged("nan", 3); })
            << QByteArray("140400000000");
        // Same rule as the row above: infinity is sent as 0.0 rather than as its float bit
        // pattern.
        QTest::newRow("transverse inf") << Call([](MainWindow& c, SettingsManager&) {
            c.onTraverseLineEditTextChanged("inf", 2);
        }) << QByteArray("150200000000");
        // The check ignores sign and letter case; "-INF" also goes out as zero.
        QTest::newRow("shunt -INF") << Call([](MainWindow& c, SettingsManager&) {
            c.onResistorLineEditTextChanged("-INF", 1);
        }) << QByteArray("1b0100000000");
        // These commands read their value from the settings manager, not from an argument, so the
        // setting is written first; the mask byte stays 00.
        QTest::newRow("sensor supply") << Call([](MainWindow& c, SettingsManager& s) {
            s.set_sensor_V(1);
            c.onSensorVoltageChanged();
        }) << QByteArray("090000000001");
        // Same pattern as the sensor supply: the setting is written first, and true goes out as 1.
        QTest::newRow("10 V output on") << Call([](MainWindow& c, SettingsManager& s) {
            s.set_enable_10V(true);
            c.onEnable10VChanged();
        }) << QByteArray("0b0000000001");
        // Index 9 lies past the rate table, which frequencyBookkeeping shows ending at 6, yet the
        // frame carries 9 unchanged.
        QTest::newRow("rate index sent unchecked") << Call([](MainWindow& c, SettingsManager& s) {
            s.set_freq_sel(9);
            c.onFrequencyChanged();
        }) << QByteArray("040000000009");
        // sendRateCommandToDevice sends the same 04 frame as onFrequencyChanged, again read from
        // freq_sel.
        QTest::newRow("rate command") << Call([](MainWindow& c, SettingsManager& s) {
            s.set_freq_sel(6);
            c.sendRateCommandToDevice();
        }) << QByteArray("040000000006");
        // Five fixed frames in call order; stop and start share command 01 and differ only in the
        // value, 0 or 1.
        QTest::newRow("fixed frames") << Call([](MainWindow& c, SettingsManager&) {
            c.setDeviceModeToSettingsMode();
            c.sendCommandToDevice_StopCommunication();
            c.sendCommandToDevice_StartCommunication();
            c.sendCommandToDevice_RequestConfigurationFromDevice();
            c.sendCommandToDevice_WakeUp();
        }) << QByteArray("000000000000 010000000000 010000000001 310000000000 340000000000");

        // A range or sub-type kept from the type the channel had goes out as the entry the
        // page shows for the new one; the setting keeps it.
        QTest::newRow("voltage 10 V made a bridge") << Call([](MainWindow& c, SettingsManager& s) {
            // The range is set before the type so that the stored range is one taken over from the
            // type the channel had before.
            s.set_ain_range_2(8);
            s.set_ain_type_2(2);
            // The input-type frame is followed by a range frame carrying 4, the entry the bridge
            // list shows, while the stored range stays 8.
            c.sendCommandToDevice_SetAnalogInput2InputType(2);
        }) << QByteArray("050200000002 020200000004");
        // Same case made an RTD: range 8 goes out as 2, after the type frame.
        QTest::newRow("voltage 10 V made an RTD") << Call([](MainWindow& c, SettingsManager& s) {
            s.set_ain_range_1(8);
            s.set_ain_type_1(4);
            c.sendCommandToDevice_SetAnalogInput1InputType(4);
        }) << QByteArray("050100000004 020100000002");
        // Three frames: the type, then sub-type 0 in place of thermocouple T's 3, then range 2 in
        // place of 4.
        QTest::newRow("thermocouple T made an RTD") << Call([](MainWindow& c, SettingsManager& s) {
            s.set_rtd_type_3(3);
            s.set_ain_range_3(4);
            s.set_ain_type_3(4);
            c.sendCommandToDevice_SetAnalogInput3InputType(4);
        }) << QByteArray("050400000004 0c0400000000 020400000002");
        // Range 4 is inside the bridge list, so only the type frame is sent and no range frame
        // follows.
        QTest::newRow("a range within the new list") << Call([](MainWindow& c, SettingsManager& s) {
            s.set_ain_range_4(4);
            s.set_ain_type_4(2);
            c.sendCommandToDevice_SetAnalogInput4InputType(2);
        }) << QByteArray("050800000002");
        // Sub-type 3 chosen while the channel is an RTD goes out as 0.
        QTest::newRow("thermocouple T's sub-type on an RTD")
            << Call([](MainWindow& c, SettingsManager& s) {
                   s.set_ain_type_2(4);
                   c.onTypeComboboxCurrentIndexChanged(3, 2);
               })
            << QByteArray("0c0200000000");
        // Sub-type 0 on an RTD with stored range 8 sends the sub-type, then the range as shown, 2.
        QTest::newRow("resistor range 8 made PT 100")
            << Call([](MainWindow& c, SettingsManager& s) {
                   s.set_ain_type_1(4);
                   s.set_ain_range_1(8);
                   c.onTypeComboboxCurrentIndexChanged(0, 1);
               })
            << QByteArray("0c0100000000 020100000002");
        // On a thermocouple channel sub-type 3 is valid and is sent as given.
        QTest::newRow("thermocouple T's sub-type on a thermocouple")
            << Call([](MainWindow& c, SettingsManager& s) {
                   s.set_ain_type_2(3);
                   c.onTypeComboboxCurrentIndexChanged(3, 2);
               })
            << QByteArray("0c0200000003");

        // A channel that does not exist sends nothing rather than a frame with a stale mask
        // or a short float frame.
        QTest::newRow("range channel 0 after a valid one")
            << Call([](MainWindow& c, SettingsManager&) {
                   c.onRangeComboBoxCurrentIndexChanged(3, 2);
                   c.onRangeComboBoxCurrentIndexChanged(5, 0);
               })
            << QByteArray("020200000003");
        // Channel 5 is past the four channels and sends nothing.
        QTest::newRow("bridge type channel 5") << Call([](MainWindow& c, SettingsManager&) {
            c.onBridgeTypeComboBoxCurrentIndexChanged(5, 1);
        }) << QByteArray();
        // Float commands also drop an out-of-range channel rather than send a shorter frame.
        QTest::newRow("gauge channel 5")
            << Call([](MainWindow& c, SettingsManager&) { c.onGaugeLineEditTextChanged("2", 5); })
            << QByteArray();
        // A negative channel is dropped the same way.
        QTest::newRow("shunt channel -1") << Call([](MainWindow& c, SettingsManager&) {
            c.onResistorLineEditTextChanged("2", -1);
        }) << QByteArray();
    }

    // Checks every frame's length first, so a short frame fails on its own rather than only
    // through the hex text.
    void frames()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, hex);

        const QList<QByteArray> sent = run(call);
        QStringList got;
        for (const QByteArray& frame : sent) {
            // Each frame must be exactly 6 bytes, whatever its command.
            QCOMPARE(frame.size(), 6);
            // Lower-case hex, to match the spelling of the data rows.
            got << QString::fromLatin1(frame.toHex());
        }
        // Frames are joined by single spaces; a row expecting nothing compares an empty string.
        QCOMPARE(got.join(' '), QString::fromLatin1(hex));
    }

    // Maps freq_sel to the rate in hertz: index 0 is 1000, 6 is 4, and anything outside 0..6 falls
    // back to 20.
    void frequencyBookkeeping_data()
    {
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<int>("hz");
        QTest::newRow("1000") << 0 << 1000;
        QTest::newRow("4") << 6 << 4;
        QTest::newRow("out of table falls back to 20") << 9 << 20;
        QTest::newRow("negative falls back to 20") << -1 << 20;
    }

    // applyFrequencyFromSettings sets the frequency, tells the link, and signals a change only
    // when the value really changed.
    void frequencyBookkeeping()
    {
        QFETCH(int, rateIndex);
        QFETCH(int, hz);

        // Never 0 before the first change: the data path divides by it.
        QCOMPARE(m_controller->getFrequency(), quint16(20));
        m_controller->getSettingsManager()->set_freq_sel(rateIndex);
        QSignalSpy changed(m_controller.get(), &MainWindow::frequencyChanged);
        QSignalSpy toLink(m_controller.get(), &MainWindow::serial_frekans);
        // The fallback rows expect a warning; QTest fails the row if an ignored message never
        // arrives, so the warning is asserted too.
        if (hz == 20) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^applyFrequencyFromSettings: Invalid"));
        }
        // Reads freq_sel and turns it into the rate the controller uses.
        m_controller->applyFrequencyFromSettings();
        QCOMPARE(m_controller->getFrequency(), quint16(hz));
        // The start value is 20, so a fallback to 20 changes nothing and emits no
        // frequencyChanged; any other row emits exactly one.
        QCOMPARE(changed.size(), hz == 20 ? 0 : 1);
        // The link gets the rate on every apply, even when it equals the previous one.
        QCOMPARE(toLink.size(), 1);
        // The value passed to the link is the rate in hertz, not the index.
        QCOMPARE(toLink.at(0).at(0).value<quint16>(), quint16(hz));

        // Setting the same value again must not emit a second change signal.
        m_controller->setFrequency(quint16(hz));
        QCOMPARE(changed.size(), hz == 20 ? 0 : 1);
    }

    // Number settings that read as numbers that are not finite go into the configuration block
    // as 0, whichever way they came into the settings.
    void configurationBlockHoldsOnlyFiniteNumbers()
    {
        using namespace kolix::protocol;
        // Each channel's number settings are stored as text, so non-finite spellings can be set
        // directly.
        SettingsManager& s = *m_controller->getSettingsManager();
        s.set_xmin_range_1("nan");
        s.set_ymax_range_2("inf");
        s.set_gauge_3("-inf");
        // A leading blank and mixed case must still be caught as not finite.
        s.set_traverse_3(" NaN");
        s.set_resistor_4("+Inf");
        // A finite control value, to show that only non-finite values are zeroed.
        s.set_ymin_range_4("2.5");
        // send_configuration is called by name through the meta-object, so it need not be public.
        const QList<QByteArray> sent = run([](MainWindow& c, SettingsManager&) {
            QMetaObject::invokeMethod(&c, "send_configuration");
        });
        // Exactly two frames: a lead frame, then the configuration block.
        QCOMPARE(sent.size(), 2);
        // Only the second frame is the block; decodeConfigurationBlock splits it into integer and
        // float slots.
        const ConfigurationImage image = decodeConfigurationBlock(sent.at(1));
        for (const float value : image.floats)
            QVERIFY(std::isfinite(value));
        // The per-channel slots follow each other, so the base slot is channel 1.
        QCOMPARE(image.floats[float_slot::kXmin], 0.0f);
        // Slot kYmax + 1 is channel 2's, the channel set to "inf".
        QCOMPARE(image.floats[float_slot::kYmax + 1], 0.0f);
        QCOMPARE(image.floats[float_slot::kGaugeFactor + 2], 0.0f);
        QCOMPARE(image.floats[float_slot::kTransverseRatio + 2], 0.0f);
        QCOMPARE(image.floats[float_slot::kShuntResistor + 3], 0.0f);
        // 2.5 is kept as it is, which tells a zeroed value apart from one that never reached the
        // block.
        QCOMPARE(image.floats[float_slot::kYmin + 3], 2.5f);
    }

    // The block carries the entry each channel's page shows; the settings keep the codes kept
    // from another type, except a bridge's, which is written back as the page shows it.
    void configurationBlockCarriesTheShownEntries_data()
    {
        // type, subType and range are stored for channel 3; the sent columns are what the block
        // must carry, and keptRange is what the setting must hold afterwards.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("subType");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("sentSubType");
        QTest::addColumn<int>("sentRange");
        QTest::addColumn<int>("keptRange");

        QTest::newRow("voltage 10 V") << 0 << 0 << 8 << 0 << 8 << 8;
        // An RTD with a kept range of 8 sends range 2 but keeps 8 in the settings.
        QTest::newRow("voltage 10 V kept on an RTD") << 4 << 0 << 8 << 0 << 2 << 8;
        // A resistor range of 7 on thermocouple T sends 4 and keeps 7.
        QTest::newRow("resistor range kept on a thermocouple T") << 3 << 3 << 7 << 3 << 4 << 7;
        // Sub-type 3 kept on an RTD goes out as 0, and its range as 2.
        QTest::newRow("thermocouple T kept on an RTD") << 4 << 3 << 8 << 0 << 2 << 8;
        // Unlike the others, a bridge's kept range is written back: 8 becomes 4 in the settings
        // too.
        QTest::newRow("voltage 10 V kept on a bridge") << 2 << 0 << 8 << 0 << 4 << 4;
        // A negative sub-type goes out as 0.
        QTest::newRow("negative sub-type") << 3 << -1 << 0 << 0 << 0 << 0;
    }

    void configurationBlockCarriesTheShownEntries()
    {
        QFETCH(int, type);
        QFETCH(int, subType);
        QFETCH(int, range);
        QFETCH(int, sentSubType);
        QFETCH(int, sentRange);
        QFETCH(int, keptRange);
        using namespace kolix::protocol;

        SettingsManager& s = *m_controller->getSettingsManager();
        // Range and sub-type are stored before the type.
        s.set_ain_range_3(range);
        s.set_rtd_type_3(subType);
        s.set_ain_type_3(type);
        const QList<QByteArray> sent = run([](MainWindow& c, SettingsManager&) {
            QMetaObject::invokeMethod(&c, "send_configuration");
        });
        QCOMPARE(sent.size(), 2);
        const ConfigurationImage image = decodeConfigurationBlock(sent.at(1));
        // Index + 2 is channel 3's slot; the type itself is always sent as stored.
        QCOMPARE(image.ints[int_slot::kInputType + 2], type);
        QCOMPARE(image.ints[int_slot::kRtdType + 2], sentSubType);
        QCOMPARE(image.ints[int_slot::kRange + 2], sentRange);
        // Only the bridge row expects a changed setting; the others keep the taken-over range.
        QCOMPARE(s.ain_range_3(), keptRange);
        // The sub-type setting is never rewritten, even where 0 was sent.
        QCOMPARE(s.rtd_type_3(), subType);
    }

    // Range labels and automatic range choice are computed from the live settings, so changing a
    // setting changes them on the next call.
    void rangeLabelsFollowSettings()
    {
        SettingsManager& s = *m_controller->getSettingsManager();
        s.set_resistor_2("100");
        // With resistor_2 set to "100" the result for these arguments is range index 7.
        QCOMPARE(m_controller->autoRangeIndexFor(2, 1, 20.f), 7);
        s.set_resistor_2("abc");
        // A resistor text that is not a number gives -1 rather than an index.
        QCOMPARE(m_controller->autoRangeIndexFor(2, 1, 20.f), -1);
        QCOMPARE(m_controller->autoRangeIndexFor(9, 0, 0.015f), 1);

        s.set_xmin_range_3("0");
        s.set_ymin_range_3("0");
        s.set_xmax_range_3("10");
        s.set_ymax_range_3("100");
        s.set_an_in3_unit("bar");
        // Channel 3's labels come from its scaling settings (x 0..10, y 0..100) and carry the unit
        // it has.
        const QStringList labels = m_controller->set_range_newGUI(3, 0);
        // Nine labels, one per range code 0..8.
        QCOMPARE(labels.size(), 9);
        QCOMPARE(labels.first(), QStringLiteral("[-0.010 ... 0.010] bar"));

        s.set_bridge_type_1(1);
        s.set_strain_type_1(2);
        s.set_gauge_1("1");
        s.set_an_in1_unit("uE");
        // A bridge channel with gauge factor 1 labels its last range in the strain unit with a
        // plus-minus sign.
        QCOMPARE(m_controller->set_range_newGUI(1, 2).last(), QString(QChar(0x00B1)) + " 60000 uE");
        // A thermocouple T's sub-type kept on an RTD channel shows as PT 100, with its bands.
        s.set_rtd_type_4(3);
        // The bands are PT 100's, not those of the thermocouple T sub-type stored.
        QCOMPARE(m_controller->set_range_newGUI(4, 4).last(),
                 QString("[-200 ... 850] ") + QChar(0x2103));
        // Channels 0 and 5 do not exist and give empty lists rather than fail.
        QVERIFY(m_controller->set_range_newGUI(0, 0).isEmpty());
        QVERIFY(m_controller->set_range_newGUI(5, 0).isEmpty());
        // set_range gives nothing here either, for channel 1 at code 0.
        QVERIFY(m_controller->set_range(1, 0).isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so the controller is built with no GUI.
QTEST_GUILESS_MAIN(DeviceCommandsTest)
#include "tst_device_commands.moc"
