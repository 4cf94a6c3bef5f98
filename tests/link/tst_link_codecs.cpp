/*
 * Pins the reader's CRC, the byte layout of a built record and the serial command constants to
 * fixed literal values, so a change to any of them fails here.
 */
#include "link/serial_port.h"
#include "link/serial_reader.h"
#include "support/records.h"

#include <QTest>

using namespace kolix::link;

class TestLinkCodecs : public QObject
{
    Q_OBJECT
private slots:
    void readerCrcMatchesTheReferenceValue();
    void workedRecordIsByteExact();
    void commandConstants();
};

void TestLinkCodecs::readerCrcMatchesTheReferenceValue()
{
    // Uses the usual nine-digit check string, whose result must equal the fixed CRC-16/X-25 check
    // value.
    const QByteArray check("123456789");
    QCOMPARE(SerialReader::crc16X25(reinterpret_cast<const uchar*>(check.constData()),
                                    int(check.size())),
             quint16(0x906E));
}

void TestLinkCodecs::workedRecordIsByteExact()
{
    linktest::RecordFields s;
    s.values = {1.0f, 2.0f, 3.0f, 4.0f};
    s.timeMs = 1000;
    s.seq = 7;
    // The expected bytes are written out in full, so the builder and its CRC are both checked
    // against one fixed record rather than against each other.
    const QByteArray expected = QByteArray::fromHex(
        "0000803f00000040000040400000804019000000000000000003e80700f99f00000000000000aa55");
    QCOMPARE(linktest::makeRecord(s), expected);
}

void TestLinkCodecs::commandConstants()
{
    // Each command is six bytes, and a change of even one bit in a constant fails here.
    QCOMPARE(serial_port::CMD_STOP, QByteArray::fromHex("010000000000"));
    QCOMPARE(serial_port::CMD_SETTINGS, QByteArray::fromHex("000000000000"));
    QCOMPARE(serial_port::CMD_DOWNLOAD, QByteArray::fromHex("310000000000"));
    QCOMPARE(serial_port::CMD_WAKE, QByteArray::fromHex("340000000000"));
    QCOMPARE(serial_port::CMD_NORMAL, QByteArray::fromHex("000000000001"));
    QCOMPARE(serial_port::CMD_START, QByteArray::fromHex("010000000001"));
}

QTEST_GUILESS_MAIN(TestLinkCodecs)
#include "tst_link_codecs.moc"
