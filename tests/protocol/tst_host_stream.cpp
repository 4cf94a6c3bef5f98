/*
 * Checks HostStreamPosition, which follows the bytes the host has sent and tells whether the last
 * one leaves the device inside a payload. Writes are fed to sent() in order and may split frames
 * anywhere. A configuration frame with argument 01 opens a 1200-byte payload, and a calibration
 * upload frame opens one of 2118 bytes. restart() clears the position.
 */
#include "protocol/host_stream.h"

#include <QTest>

using kolix::protocol::HostStreamPosition;

namespace {

QByteArray bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

class TestHostStream : public QObject
{
    Q_OBJECT

private slots:
    // Writes in the order they leave, in whatever pieces: whether the last byte sent leaves
    // the device inside a payload.
    void insidePayload_data()
    {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<bool>("inside");
        const QByteArray block(1200, '\x31');
        // Argument 01 announces a block; argument 02 stores and announces nothing.
        const QByteArray announce = bytes("310000000001");
        QTest::newRow("frames only")
            << QList<QByteArray>{bytes("010000000000"), bytes("34")} << false;
        QTest::newRow("the announce frame alone") << QList<QByteArray>{announce} << true;
        QTest::newRow("the announce frame in two pieces")
            << QList<QByteArray>{bytes("310000"), bytes("000001")} << true;
        QTest::newRow("half of the block") << QList<QByteArray>{announce, block.left(600)} << true;
        QTest::newRow("one byte short of the block")
            << QList<QByteArray>{announce, block.left(1199)} << true;
        // Frame and block in one write end exactly at the payload's end.
        QTest::newRow("the whole block") << QList<QByteArray>{announce + block} << false;
        // Inside the payload its bytes are no frames, even where they read like an announce.
        QTest::newRow("a block that holds an announce frame, then a frame")
            << QList<QByteArray>{announce, announce + block.left(1194), bytes("340000000000")}
            << false;
        // 2117 bytes is one short of the 2118-byte calibration payload.
        QTest::newRow("a calibration upload cut short")
            << QList<QByteArray>{bytes("4100000000a5"), QByteArray(2117, '\0')} << true;
        QTest::newRow("a calibration upload whole")
            << QList<QByteArray>{bytes("4100000000a5"), QByteArray(2118, '\0')} << false;
        QTest::newRow("a store command announces nothing")
            << QList<QByteArray>{bytes("310000000002")} << false;
    }

    void insidePayload()
    {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(bool, inside);
        HostStreamPosition stream;
        for (const QByteArray& write : writes)
            stream.sent(write);
        QCOMPARE(stream.insidePayload(), inside);
        // After restart the position is outside any payload, whatever was sent before.
        stream.restart();
        QVERIFY(!stream.insidePayload());
    }
};

QTEST_GUILESS_MAIN(TestHostStream)
#include "tst_host_stream.moc"
