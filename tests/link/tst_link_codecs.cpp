#include "link/crc16.h"
#include "link/device_command.h"
#include "link/link_timing.h"
#include "link/serial_port.h"
#include "link/serial_reader.h"
#include "support/records.h"

#include <QTest>

using namespace kolix::link;

class TestLinkCodecs : public QObject
{
    Q_OBJECT
private slots:
    void crcMatchesTheReferenceValues();
    void workedRecordIsByteExact();
    void commandConstantsAndBuilders();
    void commandLogNames_data();
    void commandLogNames();
    void rateCodesAndChunks_data();
    void rateCodesAndChunks();
    void durationsAreTheProtocolValues();
};

void TestLinkCodecs::crcMatchesTheReferenceValues()
{
    const QByteArray check("123456789");
    QCOMPARE(crc16X25(reinterpret_cast<const std::uint8_t*>(check.constData()), check.size()),
             0x906E);
    QCOMPARE(SerialReader::crc16X25(reinterpret_cast<const uchar*>(check.constData()),
                                    int(check.size())),
             quint16(0x906E));
    QCOMPARE(s_crc16X25Tbl[1], quint16(0x1189));
    QCOMPARE(crc16X25(nullptr, 0), 0);
}

void TestLinkCodecs::workedRecordIsByteExact()
{
    linktest::RecordFields s;
    s.values = {1.0f, 2.0f, 3.0f, 4.0f};
    s.timeMs = 1000;
    s.seq = 7;
    const QByteArray expected = QByteArray::fromHex(
        "0000803f00000040000040400000804019000000000000000003e80700f99f00000000000000aa55");
    QCOMPARE(linktest::makeRecord(s), expected);
}

void TestLinkCodecs::commandConstantsAndBuilders()
{
    QCOMPARE(serial_port::CMD_STOP, QByteArray::fromHex("010000000000"));
    QCOMPARE(serial_port::CMD_SETTINGS, QByteArray::fromHex("000000000000"));
    QCOMPARE(serial_port::CMD_DOWNLOAD, QByteArray::fromHex("310000000000"));
    QCOMPARE(serial_port::CMD_WAKE, QByteArray::fromHex("340000000000"));
    QCOMPARE(serial_port::CMD_NORMAL, QByteArray::fromHex("000000000001"));
    QCOMPARE(serial_port::CMD_START, QByteArray::fromHex("010000000001"));
    QCOMPARE(DeviceCommand::makeFloat(0x14, 0x02, 2.0f), QByteArray::fromHex("140200000040"));
    QCOMPARE(DeviceCommand::statusDump(), QByteArray::fromHex("430000000055"));
    QCOMPARE(DeviceCommand::calibrationRead(), QByteArray::fromHex("400000000000"));
}

void TestLinkCodecs::commandLogNames_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("entry");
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
    QTest::newRow("7 bytes") << QByteArray::fromHex("01020304050607")
                             << "RAW_TX len=7 data=01 02 03 04 05 06 07";
}

void TestLinkCodecs::commandLogNames()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, entry);
    QCOMPARE(commandLogEntry(data), entry);
}

void TestLinkCodecs::rateCodesAndChunks_data()
{
    QTest::addColumn<int>("hz");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("records");
    QTest::newRow("1000") << 1000 << 0 << 20;
    QTest::newRow("500") << 500 << 1 << 10;
    QTest::newRow("200") << 200 << 2 << 4;
    QTest::newRow("100") << 100 << 3 << 2;
    QTest::newRow("50") << 50 << 4 << 1;
    QTest::newRow("20") << 20 << 5 << 1;
    QTest::newRow("4") << 4 << 6 << 1;
    QTest::newRow("unknown") << 7 << 0 << 1;
}

void TestLinkCodecs::rateCodesAndChunks()
{
    QFETCH(int, hz);
    QFETCH(int, code);
    QFETCH(int, records);
    QCOMPARE(int(rateCodeForFrequency(hz)), code);
    QCOMPARE(recordsPerChunk(hz), records);
}

void TestLinkCodecs::durationsAreTheProtocolValues()
{
    using namespace timing;
    QCOMPARE(kPumpIntervalMs, 10);
    QCOMPARE(kHeartbeatIntervalMs, 5000);
    QCOMPARE(kWatchdogIntervalMs, 1000);
    QCOMPARE(kSystemMonitorIntervalMs, 10000);
    QCOMPARE(kShutdownPauseMs, 100);
    QCOMPARE(kReplySettleMs, 300);
    QCOMPARE(kFlushQuietMs, 400);
    QCOMPARE(kFlushMaxMs, 2500);
    QCOMPARE(kWatchdogWarnGapMs, 5000);
    QCOMPARE(kWatchdogErrorGapMs, 15000);
    QCOMPARE(kFirstPacketDeadlineMs, 5000);
    QCOMPARE(kSoftMeasToStartMs, 100);
    QCOMPARE(kDrainMs, 500);
    QCOMPARE(kAfterDrainMs, 500);
    QCOMPARE(kAfterWakeMs, 200);
    QCOMPARE(kAfterStopMs, 100);
    QCOMPARE(kAfterNormalMs, 200);
    QCOMPARE(kAfterCloseMs, 300);
    QCOMPARE(kAfterOpenMs, 300);
    QCOMPARE(kAfterHardResetMs, 500);
    QCOMPARE(kInitStepMs, 100);
    QCOMPARE(kInitLastStepMs, 200);
    QCOMPARE(kReopenFoundToOpenMs, 300);
    QCOMPARE(kReopenOpenCheckMs, 500);
    QCOMPARE(kReopenWaitOpenRetryMs, 300);
    QCOMPARE(kReopenInitialBackoffMs, 1000);
    QCOMPARE(kReopenMaxBackoffMs, 30000);
    QCOMPARE(kPortCheckIntervalMs, 10000);
    QCOMPARE(kStallThresholdMs, 5000);
    QCOMPARE(kCalibrationTimeoutMs, 5000);
    QCOMPARE(kStatusTimeoutMs, 2000);
    QCOMPARE(kHardResetLowMs, 100);
    QCOMPARE(kDefaultDrainMs, 500);
    QCOMPARE(kCrcGateShutOffStreakMs, 2000);
    QCOMPARE(kReadErrorStormCount, 3);
    QCOMPARE(kReadErrorStormWindowMs, 1000);
}

QTEST_GUILESS_MAIN(TestLinkCodecs)
#include "tst_link_codecs.moc"
