/*
 * Checks that command frames come out as the expected bytes, and that channel masks and the
 * sample-rate table map as expected. Each frame row is built in frames_data, and frames compares
 * its size with kCommandFrameSize and its hex text. masks walks channels -1 to 6 and rates walks
 * every table index plus one past each end.
 */
#include "controller/device_commands.h"

#include <QTest>

using namespace kolix::controller;

class CommandFramesTest : public QObject
{
    Q_OBJECT

private slots:
    void frames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("hex");

        QTest::newRow("range ch2 code 3")
            << commandFrame(opcode::kRange, channelMask(2), 3) << QByteArray("020200000003");
        // quint8(0x1FF) is already 0xFF before commandFrame sees it, so this row shows the byte
        // argument lands unchanged in the last frame byte.
        QTest::newRow("argument keeps low 8 bits")
            << commandFrame(opcode::kSubType, channelMask(4), quint8(0x1FF))
            << QByteArray("0c08000000ff");
        // 2.1f as an IEEE 754 single is 0x40066666, stored least significant byte first as 66 66
        // 06 40; channel 3 gives mask 04.
        QTest::newRow("gauge 2.1 ch3")
            << floatCommandFrame(opcode::kGaugeFactor, channelMask(3), 2.1f)
            << QByteArray("140466660640");
        QTest::newRow("shunt 100 ch1")
            << floatCommandFrame(opcode::kShuntResistor, channelMask(1), 100.f)
            << QByteArray("1b010000c842");
        QTest::newRow("negative float")
            << floatCommandFrame(opcode::kTransverseRatio, channelMask(2), -0.5f)
            << QByteArray("1502000000bf");
    }

    void frames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, hex);
        QCOMPARE(frame.size(), kCommandFrameSize);
        QCOMPARE(frame.toHex(), hex);
    }

    void masks()
    {
        for (int ch = -1; ch <= 6; ++ch) {
            const quint8 mask = channelMask(ch);
            if (ch >= 1 && ch <= 4) {
                QCOMPARE(mask, quint8(1u << (ch - 1)));
                QCOMPARE(channelFromMask(mask), ch);
            } else {
                QCOMPARE(mask, quint8(0));
            }
        }
        // Mask 3 sets two channel bits and 0x10 lies past channel 4; both map back to 0.
        QCOMPARE(channelFromMask(3), 0);
        QCOMPARE(channelFromMask(0x10), 0);
    }

    void rates()
    {
        const QList<quint16> expected{1000, 500, 200, 100, 50, 20, 4};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(rateForIndex(i), expected[i]);
        }
        // Indexes on either side of the seven-entry table give 0.
        QCOMPARE(rateForIndex(-1), quint16(0));
        QCOMPARE(rateForIndex(7), quint16(0));
    }
};

QTEST_GUILESS_MAIN(CommandFramesTest)
#include "tst_command_frames.moc"
