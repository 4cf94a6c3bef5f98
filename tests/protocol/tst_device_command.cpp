/*
 * Checks the host-side command layer: the frames the builders produce, compared byte for byte as
 * hex, the names and log entries given to outgoing writes, the rate table in both directions, the
 * channel masks and the CRC-16/X-25 routine. Every frame in the tables is six bytes. The first
 * byte is the opcode and the second the channel mask. The last four hold either three zero bytes
 * and an 8-bit argument, or a little-endian IEEE 754 float. Each data-driven slot pairs with a
 * *_data table that it fetches one row from and compares.
 */
#include "protocol/crc16.h"
#include "protocol/device_command.h"

#include <QTest>

using namespace kolix::protocol;

// The host's side of the wire: every frame it builds, the names the command log gives them,
// the rate table both ways and the channel masks.
class TestDeviceCommand : public QObject
{
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
    void writeReusesTheBuffer();
    void commandLogNames_data();
    void commandLogNames();
    void longWritesAreNamedBySize();
    void rates_data();
    void rates();
    void ratesOffTheTable();
    void masks_data();
    void masks();
    void masksOfNoSingleChannel_data();
    void masksOfNoSingleChannel();
    void crcMatchesTheReferenceValues();
};

void TestDeviceCommand::frames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("hex");

    // Start and stop share opcode 01 and differ only in the last byte; settings and measure mode
    // do the same with opcode 00.
    QTest::newRow("stop") << DeviceCommand::stop() << QByteArray("010000000000");
    QTest::newRow("start") << DeviceCommand::start() << QByteArray("010000000001");
    QTest::newRow("settings mode") << DeviceCommand::settingsMode() << QByteArray("000000000000");
    QTest::newRow("measure mode") << DeviceCommand::measureMode() << QByteArray("000000000001");
    QTest::newRow("configuration request")
        << DeviceCommand::configurationRequest() << QByteArray("310000000000");
    QTest::newRow("wake") << DeviceCommand::wake() << QByteArray("340000000000");
    QTest::newRow("status dump") << DeviceCommand::statusDump() << QByteArray("430000000055");
    QTest::newRow("calibration read")
        << DeviceCommand::calibrationRead() << QByteArray("400000000000");
    QTest::newRow("rate code 5") << DeviceCommand::rate(5) << QByteArray("040000000005");
    QTest::newRow("range ch2 code 3")
        << DeviceCommand::make(Opcode::Range, channelMask(2), 3) << QByteArray("020200000003");
    // channelMask(4) puts 08 in byte 1, and the argument lands in the last byte as ff.
    QTest::newRow("argument keeps low 8 bits")
        << DeviceCommand::make(Opcode::SubType, channelMask(4), quint8(0x1FF))
        << QByteArray("0c08000000ff");
    QTest::newRow("store in flash")
        << DeviceCommand::make(Opcode::Configuration, 0, configuration_argument::kStoreInFlash)
        << QByteArray("310000000002");
    QTest::newRow("calibration upload")
        << DeviceCommand::make(Opcode::CalibrationUpload, 0, kCalibrationGuardByte)
        << QByteArray("4100000000a5");
    // makeFloat stores the float little-endian in bytes 2 to 5: 2.0f is 0x40000000, written 00 00
    // 00 40.
    QTest::newRow("gauge 2.0 mask 02")
        << DeviceCommand::makeFloat(Opcode::GaugeFactor, 0x02, 2.0f) << QByteArray("140200000040");
    // 2.1f is 0x40066666, written 66 66 06 40; the mask of channel 3 is 04.
    QTest::newRow("gauge 2.1 ch3")
        << DeviceCommand::makeFloat(Opcode::GaugeFactor, channelMask(3), 2.1f)
        << QByteArray("140466660640");
    QTest::newRow("shunt 100 ch1")
        << DeviceCommand::makeFloat(Opcode::ShuntResistor, channelMask(1), 100.f)
        << QByteArray("1b010000c842");
    // The sign lands in the top byte: -0.5f is 0xBF000000, written 00 00 00 bf.
    QTest::newRow("negative float")
        << DeviceCommand::makeFloat(Opcode::TransverseRatio, channelMask(2), -0.5f)
        << QByteArray("1502000000bf");
}

void TestDeviceCommand::frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, hex);
    // Checked first so that a frame of the wrong length fails as a size mismatch before the hex
    // comparison.
    QCOMPARE(frame.size(), kCommandSize);
    QCOMPARE(frame.toHex(), hex);
}

void TestDeviceCommand::writeReusesTheBuffer()
{
    // Prefilled with ff so that any byte the write leaves untouched would show.
    QByteArray buffer = QByteArray::fromHex("ffffffffffff");
    DeviceCommand::write(buffer, Opcode::Tare, channelMask(2), 1);
    QCOMPARE(buffer.toHex(), QByteArray("120200000001"));

    QByteArray shortBuffer;
    // An empty buffer is grown to a full frame identical to what rate() returns for the same code.
    DeviceCommand::write(shortBuffer, Opcode::Rate, 0, kIdleRateIndex);
    QCOMPARE(shortBuffer, DeviceCommand::rate(kIdleRateIndex));
}

void TestDeviceCommand::commandLogNames_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("entry");
    // Six-byte frames are named by opcode, and for opcodes 01 and 00 also by the last byte.
    // Opcodes without a name log as CMD_0x followed by the opcode in upper-case hex. Each entry
    // adds the length and the bytes in lower-case hex.
    QTest::newRow("heartbeat") << QByteArray::fromHex("340000000000")
                               << "WAKE len=6 data=34 00 00 00 00 00";
    QTest::newRow("start") << QByteArray::fromHex("010000000001")
                           << "START len=6 data=01 00 00 00 00 01";
    QTest::newRow("stop") << QByteArray::fromHex("010000000000")
                          << "STOP len=6 data=01 00 00 00 00 00";
    QTest::newRow("measure") << QByteArray::fromHex("000000000001")
                             << "MEASURE_MODE len=6 data=00 00 00 00 00 01";
    QTest::newRow("settings") << QByteArray::fromHex("000000000000")
                              << "SETTINGS_MODE len=6 data=00 00 00 00 00 00";
    QTest::newRow("range") << QByteArray::fromHex("020400000003")
                           << "RANGE_SELECT len=6 data=02 04 00 00 00 03";
    QTest::newRow("rate") << QByteArray::fromHex("040000000005")
                          << "RATE_SELECT len=6 data=04 00 00 00 00 05";
    QTest::newRow("excitation") << QByteArray::fromHex("0b0000000001")
                                << "EXCITATION_10V len=6 data=0b 00 00 00 00 01";
    QTest::newRow("bridge") << QByteArray::fromHex("160100000002")
                            << "BRIDGE_TYPE len=6 data=16 01 00 00 00 02";
    QTest::newRow("calib step") << QByteArray::fromHex("2a0100000201")
                                << "CALIB_CMD len=6 data=2a 01 00 00 02 01";
    QTest::newRow("back") << QByteArray::fromHex("2e0000000000")
                          << "BACK len=6 data=2e 00 00 00 00 00";
    QTest::newRow("led") << QByteArray::fromHex("300000000001")
                         << "LED_CTRL len=6 data=30 00 00 00 00 01";
    QTest::newRow("download") << QByteArray::fromHex("310000000000")
                              << "DOWNLOAD_CONFIG len=6 data=31 00 00 00 00 00";
    QTest::newRow("calibration read")
        << QByteArray::fromHex("400000000000") << "CMD_0x40 len=6 data=40 00 00 00 00 00";
    QTest::newRow("boot loader") << QByteArray::fromHex("2f0000000055")
                                 << "CMD_0x2F len=6 data=2f 00 00 00 00 55";
    QTest::newRow("status") << QByteArray::fromHex("430000000055")
                            << "CMD_0x43 len=6 data=43 00 00 00 00 55";
    QTest::newRow("gauge") << QByteArray::fromHex("1402000000aa")
                           << "CMD_0x14 len=6 data=14 02 00 00 00 aa";
    // A write that is not six bytes long is named RAW_TX, whatever its bytes.
    QTest::newRow("7 bytes") << QByteArray::fromHex("01020304050607")
                             << "RAW_TX len=7 data=01 02 03 04 05 06 07";
}

void TestDeviceCommand::commandLogNames()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, entry);
    QCOMPARE(commandLogEntry(data), entry);
}

void TestDeviceCommand::longWritesAreNamedBySize()
{
    // Sizes below 1200 are RAW_TX. 1200 and longer, up to at least the 2118 bytes of a calibration
    // upload, are UPLOAD_CONFIG_BLOCK.
    QCOMPARE(commandLogName(QByteArray(5, '\0')), QStringLiteral("RAW_TX"));
    QCOMPARE(commandLogName(QByteArray(1199, '\0')), QStringLiteral("RAW_TX"));
    QCOMPARE(commandLogName(QByteArray(1200, '\0')), QStringLiteral("UPLOAD_CONFIG_BLOCK"));
    QCOMPARE(commandLogName(QByteArray(2118, '\0')), QStringLiteral("UPLOAD_CONFIG_BLOCK"));
}

void TestDeviceCommand::rates_data()
{
    QTest::addColumn<int>("hz");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("records");
    // Codes count up as the rate falls. Records per chunk are the rate divided by 50, never below
    // 1: 200 Hz gives 4 and 20 Hz gives 1.
    QTest::newRow("1000") << 1000 << 0 << 20;
    QTest::newRow("500") << 500 << 1 << 10;
    QTest::newRow("200") << 200 << 2 << 4;
    QTest::newRow("100") << 100 << 3 << 2;
    QTest::newRow("50") << 50 << 4 << 1;
    QTest::newRow("20") << 20 << 5 << 1;
    QTest::newRow("4") << 4 << 6 << 1;
}

void TestDeviceCommand::rates()
{
    QFETCH(int, hz);
    QFETCH(int, code);
    QFETCH(int, records);
    QCOMPARE(int(rateCodeForFrequency(hz)), code);
    QCOMPARE(int(rateForIndex(code)), hz);
    QCOMPARE(recordsPerChunk(hz), records);
}

void TestDeviceCommand::ratesOffTheTable()
{
    // A frequency missing from the table maps to code 0, the 1000 Hz code, with one record per
    // chunk. Indices outside 0..6 give rate 0.
    QCOMPARE(int(rateCodeForFrequency(7)), 0);
    QCOMPARE(recordsPerChunk(7), 1);
    QCOMPARE(int(rateForIndex(-1)), 0);
    QCOMPARE(int(rateForIndex(7)), 0);
}

void TestDeviceCommand::masks_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("mask");
    // Channels 1 to 4 map to one bit each, 1 << (channel - 1); any other channel yields mask 0.
    QTest::newRow("channel 1") << 1 << 0x01;
    QTest::newRow("channel 2") << 2 << 0x02;
    QTest::newRow("channel 3") << 3 << 0x04;
    QTest::newRow("channel 4") << 4 << 0x08;
    QTest::newRow("channel -1") << -1 << 0;
    QTest::newRow("channel 0") << 0 << 0;
    QTest::newRow("channel 5") << 5 << 0;
    QTest::newRow("channel 6") << 6 << 0;
}

void TestDeviceCommand::masks()
{
    QFETCH(int, channel);
    QFETCH(int, mask);
    QCOMPARE(int(channelMask(channel)), mask);
    // The reverse is checked only where a mask exists, since 0 is also channelFromMask's answer
    // for no single channel.
    if (mask != 0)
        QCOMPARE(channelFromMask(quint8(mask)), channel);
}

void TestDeviceCommand::masksOfNoSingleChannel_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("none") << 0x00;
    QTest::newRow("two channels") << 0x03;
    QTest::newRow("beyond channel 4") << 0x10;
    QTest::newRow("all bits") << 0xFF;
}

void TestDeviceCommand::masksOfNoSingleChannel()
{
    QFETCH(int, mask);
    // No bit, several bits or a bit above channel 4 all give channel 0.
    QCOMPARE(channelFromMask(quint8(mask)), 0);
}

void TestDeviceCommand::crcMatchesTheReferenceValues()
{
    // "123456789" is the standard check input, and its CRC-16/X-25 is 0x906E.
    const QByteArray check("123456789");
    QCOMPARE(crc16X25(reinterpret_cast<const std::uint8_t*>(check.constData()), check.size()),
             0x906E);
    // Pins one entry of the lookup table directly.
    QCOMPARE(s_crc16X25Tbl[1], quint16(0x1189));
    // With no bytes, the initial value and the final XOR cancel out, giving 0.
    QCOMPARE(crc16X25(nullptr, 0), 0);
}

QTEST_GUILESS_MAIN(TestDeviceCommand)
#include "tst_device_command.moc"
