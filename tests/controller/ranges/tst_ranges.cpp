/*
 * Checks the channel range helpers with data-driven Qt tests: each _data slot builds rows of a
 * channel type code, a ChannelRangeInputs and the expected result, and the slot of the same name
 * fetches a row and compares. rangeLabels is checked by list length and end labels, and by scaled
 * ranges whose two ends print alike. autoRangeIndex is checked by the index chosen for a reference
 * value, and parseDeviceNumber by the float read from text. Type codes are plain ints, told apart
 * only by the row titles.
 */
#include "controller/input_ranges.h"

#include <QRegularExpression>
#include <QTest>

using namespace kolix::controller;

// Needed for the struct to be a data column stored in a QVariant and read back by QFETCH.
Q_DECLARE_METATYPE(ChannelRangeInputs)

namespace {

// The unit signs are built from single code points, so the expected labels do not depend on the
// source file's encoding.
const QString kPm(QChar(0x00B1));
const QString kDegC(QChar(0x2103));
const QString kOhm(QChar(0x2126));

ChannelRangeInputs unscaled(const QString& unit = QStringLiteral("V"))
{
    // Both x ends are zero; rows built this way expect plain labels without a scaled span.
    ChannelRangeInputs c;
    c.xmin = 0;
    c.xmax = 0;
    c.ymin = 0;
    c.ymax = 1;
    c.unit = unit;
    return c;
}

// Maps x1 to y1 and x2 to y2; the argument order differs from the field order. scaled(0, 0, 10,
// 100) gives a slope of 10 per unit.
ChannelRangeInputs scaled(float x1, float y1, float x2, float y2, const QString& unit)
{
    ChannelRangeInputs c;
    c.xmin = x1;
    c.ymin = y1;
    c.xmax = x2;
    c.ymax = y2;
    c.unit = unit;
    return c;
}

} // namespace

class RangesTest : public QObject
{
    Q_OBJECT

private slots:
    // Checks the first and the last entry and the length of each list.
    void labels_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<ChannelRangeInputs>("channel");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");

        // Nine dc ranges from 0.001 to 10 V; with slope 10, 0.001 becomes [-0.010 ... 0.010] and
        // 10 becomes [-100.000 ... 100.000].
        QTest::newRow("dc unscaled") << 0 << unscaled() << 9 << kPm + " 0.001 V" << kPm + " 10 V";
        QTest::newRow("dc scaled") << 0 << scaled(0, 0, 10, 100, "V") << 9 << "[-0.010 ... 0.010] V"
                                   << "[-100.000 ... 100.000] V";
        // Slope -10: the image of -0.001 is 0.010, and it stays on the left.
        QTest::newRow("dc falling slope keeps negative end first")
            << 0 << scaled(0, 0, 10, -100, "bar") << 9 << "[0.010 ... -0.010] bar"
            << "[100.000 ... -100.000] bar";

        ChannelRangeInputs shunt = unscaled();
        shunt.shuntOhm = 100;
        QTest::newRow("current mA") << 1 << shunt << 9 << kPm + " 0.01 mA" << kPm + " 100 mA";
        ChannelRangeInputs noShunt = scaled(0, 0, 10, 100, "A");
        noShunt.shuntOhm = 0;
        // With no shunt the scaling is ignored and the dc ranges are given in mV: 0.001 V is 1 mV,
        // and 10 V is 10000 mV.
        QTest::newRow("current without shunt ignores scaling")
            << 1 << noShunt << 9 << kPm + " 1 mV" << kPm + " 10000 mV";
        ChannelRangeInputs scaledShunt = scaled(0, 0, 20, 100, "%");
        scaledShunt.shuntOhm = 100;
        // Slope 5 applies to the mA values: 0.01 mA gives 0.050 and 100 mA gives 500.000.
        QTest::newRow("current scaled") << 1 << scaledShunt << 9 << "[-0.050 ... 0.050] %"
                                        << "[-500.000 ... 500.000] %";

        QTest::newRow("ratiometric unscaled")
            << 2 << unscaled() << 5 << kPm + "0.2 mV/V" << kPm + "30 mV/V";
        QTest::newRow("ratiometric scaled")
            << 2 << scaled(0, 0, 2, 50, "V") << 5 << kPm + "0.2 mV/V [-5.00 ... 5.00] V"
            << kPm + "30 mV/V [-750 ... 750] V";
        QTest::newRow("ratiometric small scaled")
            << 2 << scaled(0, 0, 30, 0.5f, "kN") << 5 << kPm + "0.2 mV/V [-0.003 ... 0.003] kN"
            << kPm + "30 mV/V [-0.500 ... 0.500] kN";

        ChannelRangeInputs strain = unscaled("uE");
        strain.bridgeType = 1;
        strain.strainType = 2; // N = 2
        strain.gaugeFactor = 1;
        QTest::newRow("strain k=400000")
            << 2 << strain << 5 << kPm + " 400 uE" << kPm + " 60000 uE";
        strain.strainType = 5; // N = 2 (1 + 0.3)
        strain.transverseRatio = 0.3f;
        strain.gaugeFactor = 2;
        QTest::newRow("strain with transverse ratio")
            << 2 << strain << 5 << kPm + " 153.846 uE" << kPm + " 23076.9 uE";
        strain.strainType = 9;
        QTest::newRow("strain configuration without factor")
            << 2 << strain << 5 << kPm + " 800 uE" << kPm + " 120000 uE";

        ChannelRangeInputs tc = unscaled();
        tc.rtdType = 1;
        QTest::newRow("thermocouple J")
            << 3 << tc << 6 << "[-210 ... 0] " + kDegC << "Full [-210 ... 1200] " + kDegC;
        tc.rtdType = 3;
        QTest::newRow("thermocouple T")
            << 3 << tc << 5 << "[-250 ... -150] " + kDegC << "Full [-250 ... 400] " + kDegC;
        tc.rtdType = 7;
        // A thermocouple code with no table gives an empty list, and so does the unhandled channel
        // type 5.
        QTest::newRow("thermocouple unknown") << 3 << tc << 0 << QString() << QString();

        ChannelRangeInputs rtd = unscaled();
        rtd.rtdType = 2;
        QTest::newRow("resistor") << 4 << rtd << 9 << "10 " + kOhm << "100000 " + kOhm;
        rtd.rtdType = 1;
        QTest::newRow("pt1000") << 4 << rtd << 3 << "[-200 ... -130] " + kDegC
                                << "[-200 ... 850] " + kDegC;
        QTest::newRow("type 5") << 5 << unscaled() << 0 << QString() << QString();
    }

    void labels()
    {
        QFETCH(int, type);
        QFETCH(ChannelRangeInputs, channel);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);

        const QStringList labels = rangeLabels(type, channel);
        QCOMPARE(labels.size(), count);
        // Ends are read only from a non-empty list; the empty rows check the length alone.
        if (count > 0) {
            QCOMPARE(labels.first(), first);
            QCOMPARE(labels.last(), last);
        }
    }

    // A scaling that squeezes ranges into one printed value never lists an empty range: such
    // an entry keeps its unscaled label.
    void noEmptyRange_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<ChannelRangeInputs>("channel");
        QTest::addColumn<QString>("first");
        // A flat line maps every range to 5, so each scaled label would print equal ends and must
        // fall back to its unscaled text.
        QTest::newRow("dc flat line") << 0 << scaled(0, 5, 10, 5, "V") << kPm + " 0.001 V";
        // Slope 10/123000 maps ±0.001 to within about 1e-7 of 10, too close to print apart.
        QTest::newRow("dc points far out")
            << 0 << scaled(-1.23e5f, 0, 0, 10, "V") << kPm + " 0.001 V";
        ChannelRangeInputs current = scaled(0, 7, 20, 7, "%");
        current.shuntOhm = 100;
        QTest::newRow("current flat line") << 1 << current << kPm + " 0.01 mA";
        QTest::newRow("ratiometric flat line") << 2 << scaled(0, 3, 2, 3, "V") << kPm + "0.2 mV/V";
    }

    void noEmptyRange()
    {
        QFETCH(int, type);
        QFETCH(ChannelRangeInputs, channel);
        QFETCH(QString, first);
        const QStringList labels = rangeLabels(type, channel);
        QVERIFY(!labels.isEmpty());
        QCOMPARE(labels.first(), first);
        // Takes the two non-blank ends of a "[a ... b]" span; labels without a span pass, and
        // equal ends fail and print the label.
        static const QRegularExpression ends(QStringLiteral("\\[(\\S+) \\.\\.\\. (\\S+)\\]"));
        for (const QString& label : labels) {
            const QRegularExpressionMatch match = ends.match(label);
            QVERIFY2(!match.hasMatch() || match.captured(1) != match.captured(2),
                     qPrintable(label));
        }
    }

    void autoRange_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<float>("vref");
        QTest::addColumn<float>("shunt");
        QTest::addColumn<int>("code");

        // A value equal to a range's full scale stays in that range, and one slightly above moves
        // to the next.
        QTest::newRow("exact full scale fits") << 0 << 0.015f << 0.f << 1;
        QTest::newRow("just above") << 0 << 0.0151f << 0.f << 2;
        // Above every range, the top index is given: 8 of the nine dc ranges here, and 4 of the
        // five bridge ranges below.
        QTest::newRow("above every range") << 0 << 12.f << 0.f << 8;
        // Zero, negative, NaN and infinite values give -1, as do current without a shunt and
        // thermocouples.
        QTest::newRow("zero") << 0 << 0.f << 0.f << -1;
        QTest::newRow("negative") << 0 << -1.f << 0.f << -1;
        QTest::newRow("nan") << 0 << std::numeric_limits<float>::quiet_NaN() << 0.f << -1;
        QTest::newRow("infinite") << 0 << std::numeric_limits<float>::infinity() << 0.f << -1;
        QTest::newRow("current 20 mA over 100 ohm") << 1 << 20.f << 100.f << 7;
        QTest::newRow("current without shunt") << 1 << 20.f << 0.f << -1;
        QTest::newRow("bridge") << 2 << 3.5f << 0.f << 2;
        QTest::newRow("bridge above") << 2 << 100.f << 0.f << 4;
        QTest::newRow("thermocouple") << 3 << 5.f << 0.f << -1;
    }

    void autoRange()
    {
        QFETCH(int, type);
        QFETCH(float, vref);
        QFETCH(float, shunt);
        QFETCH(int, code);
        QCOMPARE(autoRangeIndex(type, vref, shunt), code);
    }

    void parseDeviceNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("value");
        QTest::newRow("dot") << "2.5" << 2.5f;
        // Only a dot is read as a decimal point; any text that is rejected, or out of float range
        // as 1e39 is, reads as 0.
        QTest::newRow("comma is not a decimal separator") << "2,5" << 0.f;
        QTest::newRow("letters") << "abc" << 0.f;
        QTest::newRow("empty") << "" << 0.f;
        QTest::newRow("exponent") << "1e3" << 1000.f;
        QTest::newRow("nan") << "nan" << 0.f;
        QTest::newRow("NaN with blanks") << " NaN " << 0.f;
        QTest::newRow("inf") << "inf" << 0.f;
        QTest::newRow("-inf") << "-inf" << 0.f;
        QTest::newRow("beyond a float") << "1e39" << 0.f;
        // A comma is a decimal sign to whoever types one, never a group separator.
        QTest::newRow("reads only with a group separator") << "1,500" << 0.f;
        QTest::newRow("a fraction after a group separator") << "1,000.5" << 0.f;
        QTest::newRow("two groups") << "12,345" << 0.f;
        // Both forms the program writes, a minus sign and an e-05 exponent, must read back.
        QTest::newRow("negative, as the program writes it") << "-10" << -10.f;
        QTest::newRow("small, as the program writes it") << "1e-05" << 1e-05f;
        QTest::newRow("a half") << "0.5" << 0.5f;
    }

    void parseDeviceNumber()
    {
        QFETCH(QString, text);
        QFETCH(float, value);
        // A rejected text and a real zero both give 0, so the expected value alone is compared.
        QCOMPARE(kolix::controller::parseDeviceNumber(text), value);
    }
};

QTEST_GUILESS_MAIN(RangesTest)
#include "tst_ranges.moc"
