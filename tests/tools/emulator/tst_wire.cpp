/*
 * Pins the wire formats down to exact bytes. It covers the CRC-16/X-25 routine, a worked record
 * with and without CRC, the configuration block layout, the host's acceptance rules for default
 * images, which slots survive adoption, the calibration checksum and frame, and the status frame
 * for two firmware ids. A constants test collects the fixed sizes, offsets, rates and timeouts
 * that the other formats and the host parser build on, so that a change to any of them fails in
 * one place.
 */
#include "tools/emulator/device_emulator.h"
#include "tools/emulator/host_parser.h"
#include "tools/emulator/wire.h"

#include <QTest>

using namespace kolix::emu;

class TestWire : public QObject
{
    Q_OBJECT
private slots:
    void crcCheckValue()
    {
        const char text[] = "123456789";
        // 0x906E is the standard check value of CRC-16/X-25 over "123456789", and zero bytes give
        // 0.
        QCOMPARE(crc16x25(text, 9), quint16(0x906E));
        QCOMPARE(crc16x25(text, 0), quint16(0));
    }

    void workedRecordBytes_data()
    {
        QTest::addColumn<bool>("withCrc");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray withCrc =
            QByteArray::fromHex("0000803f000000400000404000008040190000000000000000"
                                "03e80700f99f00000000000000aa55");
        QByteArray without = withCrc;
        // Firmware without CRC leaves bytes 29 and 30 at zero, and the rest of the 40-byte record
        // is unchanged.
        without[29] = 0;
        without[30] = 0;
        QTest::newRow("crc") << true << withCrc;
        QTest::newRow("firmware without crc") << false << without;
    }
    void workedRecordBytes()
    {
        QFETCH(bool, withCrc);
        QFETCH(QByteArray, expected);
        const QByteArray record = buildRecord({1.0f, 2.0f, 3.0f, 4.0f}, 1000, 7, withCrc, 25.0f);
        QCOMPARE(record.toHex(' '), expected.toHex(' '));

        RecordFields back;
        quint16 crc = 0;
        QVERIFY(readRecord(record, &back, &crc));
        QCOMPARE(back.deviceTimeMs, quint32(1000));
        QCOMPARE(back.sequence, quint16(7));
        QCOMPARE(back.temperature, 25.0f);
        // readRecord returns the stored CRC field: crc16x25 of bytes 0..28, or 0 without CRC.
        QCOMPARE(crc, withCrc ? crc16x25(record.constData(), 29) : quint16(0));
    }

    void configurationLayout()
    {
        ConfigurationImage image;
        // Int slots are 4-byte little-endian at 4 * slot: slot 33 is at 132, and slot 149 at 596,
        // the last before the floats.
        image.setIntSlot(0, 10);
        image.setIntSlot(33, 6);
        image.setIntSlot(149, -2);
        // Float slots start at 600: slot 64 is at 600 + 256 = 856.
        image.setFloatSlot(0, 1.5f);
        image.setFloatSlot(64, -3.25f);
        // Text slots start at 860 and take 20 bytes, 10 UTF-16 code units each: slot 16 is at 1180
        // and ends the 1200-byte block. A shorter text ends with a zero unit.
        image.setText(0, QStringLiteral("Kuvvet"));
        image.setText(16, QStringLiteral("ABCDEFGHIJKL")); // cut to 10 code units
        const QByteArray& b = image.bytes();
        QCOMPARE(b.size(), 1200);
        QCOMPARE(b.mid(0, 4), QByteArray::fromHex("0a000000"));
        QCOMPARE(b.mid(132, 4), QByteArray::fromHex("06000000"));
        QCOMPARE(b.mid(596, 4), QByteArray::fromHex("feffffff"));
        QCOMPARE(b.mid(600, 4), QByteArray::fromHex("0000c03f"));
        QCOMPARE(b.mid(856, 4), QByteArray::fromHex("000050c0"));
        QCOMPARE(b.mid(860, 14), QByteArray::fromHex("4b0075007600760065007400"
                                                     "0000"));
        QCOMPARE(b.mid(1180, 20), QByteArray::fromHex("4100420043004400450046004700480049004a00"));
        const ConfigurationImage back = ConfigurationImage::fromBytes(b);
        QCOMPARE(back.text(0), QStringLiteral("Kuvvet"));
        QCOMPARE(back.text(16), QStringLiteral("ABCDEFGHIJ"));
        // An untouched text slot reads back as an empty string.
        QCOMPARE(back.text(5), QString());
        QCOMPARE(back.floatSlot(64), -3.25f);
    }

    // The host accepts a block only when slot 82 lies in 200..600, slot 33 <= 6, slot 0 <= 10;
    // the device's power-up image must pass, for every firmware id the device may report.
    void defaultsPassHostChecks_data()
    {
        QTest::addColumn<int>("firmwareId");
        // The list includes both ends of the host's 200..600 range for slot 82.
        for (int id : {200, 401, 402, 403, 404, 600})
            QTest::addRow("%d", id) << id;
    }
    void defaultsPassHostChecks()
    {
        QFETCH(int, firmwareId);
        const ConfigurationImage image = ConfigurationImage::defaults(firmwareId, 77);
        QCOMPARE(image.intSlot(82), firmwareId);
        QCOMPARE(image.intSlot(78), 77);
        QVERIFY(image.intSlot(33) >= 0 && image.intSlot(33) <= 6);
        QCOMPARE(image.intSlot(33), 5);
        // The unsigned cast makes one check reject both negative values and values above 10.
        QVERIFY(quint32(image.intSlot(0)) <= 10);
    }

    // A block from the host replaces the settings but never the device's identity or the
    // slots it owns; a rate the device cannot run keeps the old one.
    void adoptKeepsDeviceOwnedSlots()
    {
        ConfigurationImage device = ConfigurationImage::defaults(404, 4242);
        device.setIntSlot(100, 12345);
        ConfigurationImage host;
        host.setIntSlot(0, 2);
        // 9 lies outside the host's 0..6 rule for slot 33, and 78, 82 and 100 are slots the device
        // keeps.
        host.setIntSlot(33, 9);
        host.setIntSlot(78, 1);
        host.setIntSlot(82, 250);
        host.setIntSlot(100, 1);
        host.setFloatSlot(24, 2.1f);
        host.setText(4, QStringLiteral("mV/V"));
        device.adoptFromHost(host.bytes());
        QCOMPARE(device.intSlot(0), 2);
        // The out-of-range rate 9 is rejected and the default 5 kept.
        QCOMPARE(device.intSlot(33), 5);
        QCOMPARE(device.intSlot(78), 4242);
        QCOMPARE(device.intSlot(82), 404);
        QCOMPARE(device.intSlot(100), 12345);
        QCOMPARE(device.floatSlot(24), 2.1f);
        QCOMPARE(device.text(4), QStringLiteral("mV/V"));
    }

    void calibrationChecksum()
    {
        CalibrationTable zeros{};
        const QByteArray zeroPayload = buildCalibrationUploadPayload(zeros);
        // 2116 bytes of table plus a 2-byte sum, and a table of zeros sums to 0.
        QCOMPARE(zeroPayload.size(), 2118);
        QCOMPARE(zeroPayload.right(2), QByteArray::fromHex("0000"));
        QVERIFY(calibrationPayloadValid(zeroPayload));

        // Bytes summing to exactly 65536 wrap to 00 00.
        QByteArray block(2116, '\0');
        for (int i = 0; i < 257; ++i)
            block[i] = char(0xFF);
        // The 16-bit sum wraps modulo 65536, so this block sums to exactly 0.
        block[257] = char(0x01); // 257 * 255 + 1 = 65536
        QCOMPARE(calibrationByteSum(block.constData(), 2116), quint16(0));

        const QByteArray payload = buildCalibrationUploadPayload(defaultCalibrationTable());
        const quint16 sum = calibrationByteSum(payload.constData(), 2116);
        // The sum is stored low byte first, at offsets 2116 and 2117.
        QCOMPARE(quint8(payload[2116]), quint8(sum & 0xFF));
        QCOMPARE(quint8(payload[2117]), quint8(sum >> 8));
        QVERIFY(calibrationPayloadValid(payload));
        QByteArray wrong = payload;
        wrong[2117] = char(wrong[2117] ^ 1);
        QVERIFY(!calibrationPayloadValid(wrong));
        // A payload one byte short fails, as does one with a wrong checksum.
        QVERIFY(!calibrationPayloadValid(payload.left(2117)));

        const QByteArray frame = buildCalibrationFrame(defaultCalibrationTable());
        // The frame is the 2116-byte table between two-byte start and end markers.
        QCOMPARE(frame.size(), 2120);
        QVERIFY(frame.startsWith(QByteArray::fromHex("aaaa")));
        QVERIFY(frame.endsWith(QByteArray::fromHex("5555")));
        QCOMPARE(calibrationTableFromBytes(frame.mid(2, 2116)), defaultCalibrationTable());
    }

    void statusFrame_data()
    {
        QTest::addColumn<int>("firmwareId");
        QTest::addColumn<QByteArray>("expected");
        // The counters are written big-endian, as the 256 spelled out below shows, in the order
        // the fields are set.
        const QByteArray common = QByteArray::fromHex("00000008" // reset cause
                                                      "00000100" // SPI resync = 256
                                                      "00000002"
                                                      "00000003"
                                                      "00000004"
                                                      "00000005"
                                                      "02" // last op
                                                      "1234");
        QTest::newRow("403: 34 bytes")
            << 403 << QByteArray::fromHex("aaaa430193") + common + QByteArray::fromHex("5555");
        // Firmware 404 adds the build byte (7) before the trailer, which makes 35 bytes instead of
        // 34.
        QTest::newRow("404: 35 bytes with build")
            << 404 << QByteArray::fromHex("aaaa430194") + common + QByteArray::fromHex("075555");
    }
    void statusFrame()
    {
        QFETCH(int, firmwareId);
        QFETCH(QByteArray, expected);
        StatusCounters c;
        c.resetCause = 8;
        c.spiResync = 256;
        c.spiReadTimeout = 2;
        c.txSoftTimeout = 3;
        c.swallowedSsi = 4;
        c.calibrationRefusals = 5;
        c.lastCalibrationOp = 2;
        c.frameSequence = 0x1234;
        c.build = 7;
        QCOMPARE(buildStatusFrame(firmwareId, c).toHex(' '), expected.toHex(' '));
    }

    // The fixed facts of the line and the formats, in one place.
    void constants()
    {
        // At 921600 baud with eight data bits, no parity and one stop bit, ten bits carry one
        // byte: 92160 bytes per second.
        QCOMPARE(DeviceEmulator::kLineBytesPerSecond, 921600 / 10); // 8N1: ten bits a byte
        QCOMPARE(DeviceEmulator::kMaxBurstMs, 10);
        for (int code = 0; code < 7; ++code)
            QCOMPARE(rateHzForCode(code),
                     (std::array<int, 7>{1000, 500, 200, 100, 50, 20, 4}[code]));
        // A code outside 0..6 maps to 0 Hz.
        QCOMPARE(rateHzForCode(7), 0);
        QCOMPARE(kDefaultRateCode, 5);
        QCOMPARE(kFrameSize, 6);
        QCOMPARE(kRecordSize, 40);
        QCOMPARE(kConfigurationBlockSize, 1200);
        // The 1200-byte block is exactly 200 six-byte frames, and the 2118-byte payload is 353, so
        // uploads split into whole frames.
        QCOMPARE(kConfigurationBlockSize % kFrameSize, 0);
        QCOMPARE(kCalibrationBlockSize, 2116);
        QCOMPARE(kCalibrationPayloadSize, 2118);
        QCOMPARE(kCalibrationPayloadSize % kFrameSize, 0);
        QCOMPARE(kCalibrationFrameSize, 2120);
        QCOMPARE(kLastFirmwareWithoutCrc, 402);
        QCOMPARE(kFirstFirmwareWithBuildByte, 404);
        QCOMPARE(ConfigurationImage::kFloatBase, 600);
        QCOMPARE(ConfigurationImage::kTextBase, 860);
        QCOMPARE(kCalGainBase, 252);
        QCOMPARE(kCalCurrentSourceBase, 504);
        QCOMPARE(kCalDacBase, 512);
        QCOMPARE(kCalStateIndex, 528);
        // The host sends a frame in one write and payload pieces every 10 ms: the device's
        // resync limits must be far above both.
        QVERIFY(HostFrameParser::kPartialFrameTimeoutMs >= 100);
        QVERIFY(HostFrameParser::kPayloadIdleTimeoutMs >= 1000);
    }
};

QTEST_GUILESS_MAIN(TestWire)
#include "tst_wire.moc"
