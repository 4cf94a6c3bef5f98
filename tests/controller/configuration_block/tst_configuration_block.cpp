/*
 * Tests for the configuration block codec: which 1200-byte blocks the checker accepts, an image
 * encoded and decoded back slot for slot, how text fields are cut at whole UTF-16 characters, and
 * how a stored scale value is shown. Each data function builds rows from `blockWith` or `texts`,
 * and its paired test function runs one codec call per row and compares the result. Byte offsets
 * are checked directly against the little-endian layout, so a change to the layout shows up here
 * before any round trip.
 */
#include "controller/input_ranges.h"
#include "protocol/configuration_block.h"

#include <QTest>
#include <QtEndian>

using namespace kolix::controller;
using namespace kolix::protocol;

namespace {

// Builds a valid-looking block: all zeros, a firmware id of 402 (inside the 200..600 range the
// rows accept), then each pair written as a little-endian 32-bit value at byte 4 × slot. Pairs are
// applied in order after the id, so a pair on the id slot replaces 402 and a later duplicate wins.
QByteArray blockWith(std::initializer_list<std::pair<int, quint32>> values)
{
    QByteArray block(kConfigurationBlockSize, '\0');
    qToLittleEndian<quint32>(402, block.data() + 4 * int_slot::kFirmwareId);
    for (auto [slot, value] : values) {
        qToLittleEndian<quint32>(value, block.data() + 4 * slot);
    }
    return block;
}

// Eight fields: four channel names, then four units; the sixth field is left empty on purpose so
// an empty text is always in the block.
std::array<QString, kNameAndUnitFields> texts(const QString& firstName)
{
    return {firstName, "Channel 2", "Channel 3", "Channel 4", "V", "", "mV/V", "kg"};
}

} // namespace

class ConfigurationBlockTest : public QObject
{
    Q_OBJECT

private slots:
    void checks_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("result");

        // The enum values are stored as int because that is the column type the rows are compared
        // with.
        const auto ok = int(BlockCheck::Accepted);
        const auto shift = int(BlockCheck::ByteShift);
        const auto suspicious = int(BlockCheck::SuspiciousFirstValue);
        const auto size = int(BlockCheck::InvalidSize);
        QTest::newRow("plain") << blockWith({}) << ok;
        // Firmware ids 200 and 600 are the inclusive ends of the accepted range; one past either
        // end is reported as a byte shift, not as a bad value.
        QTest::newRow("firmware 200") << blockWith({{82, 200}}) << ok;
        QTest::newRow("firmware 600") << blockWith({{82, 600}}) << ok;
        QTest::newRow("firmware 199") << blockWith({{82, 199}}) << shift;
        QTest::newRow("firmware 601") << blockWith({{82, 601}}) << shift;
        // Read as unsigned, this is far above 600, so the row expects a byte shift.
        QTest::newRow("firmware read as unsigned") << blockWith({{82, 0xFFFFFF00u}}) << shift;
        // Slot 33 accepts up to 6; 7 already counts as a shift.
        QTest::newRow("rate 6") << blockWith({{33, 6}}) << ok;
        QTest::newRow("rate 7") << blockWith({{33, 7}}) << shift;
        QTest::newRow("first slot 10") << blockWith({{0, 10}}) << ok;
        // Slot 0 above 10 is only suspicious, a weaker result than a shift.
        QTest::newRow("first slot 11") << blockWith({{0, 11}}) << suspicious;
        // When both faults are present the shift is reported, so the checks have a fixed
        // precedence.
        QTest::newRow("shift wins over first slot") << blockWith({{0, 11}, {33, 9}}) << shift;
        // Only the exact size passes: one byte short, one byte long and empty input all give
        // InvalidSize before any slot is read.
        QTest::newRow("1199 bytes") << blockWith({}).left(1199) << size;
        QTest::newRow("1201 bytes") << blockWith({}) + '\0' << size;
        QTest::newRow("empty") << QByteArray() << size;
    }

    void checks()
    {
        QFETCH(QByteArray, block);
        QFETCH(int, result);
        QCOMPARE(int(checkConfigurationBlock(block)), result);
    }

    void imagesRoundTrip()
    {
        ConfigurationImage image;
        for (int i = 0; i < kIntSlotCount; ++i) {
            // Values start negative (slot 0 is -300) so a signed slot read back as unsigned would
            // fail the round trip.
            image.ints[size_t(i)] = i * 7 - 300;
        }
        for (int k = 0; k < kFloatSlotCount; ++k) {
            image.floats[size_t(k)] = float(k) * -0.125f;
        }
        // A tiny value checks that floats are stored bit for bit, not rounded through text.
        image.floats[20] = 1.5e-7f;
        const QByteArray block = encodeConfigurationBlock(image, texts("Load cell"));
        QCOMPARE(block.size(), kConfigurationBlockSize);

        // Layout: slot 1 at byte 4, float slot 1 at byte 604, text field 1 at byte 880.
        QCOMPARE(qFromLittleEndian<qint32>(block.constData() + 4), -293);
        QCOMPARE(qFromLittleEndian<quint32>(block.constData() + 604), 0xBE000000u); // -0.125f
        QCOMPARE(block.mid(880, 4), QByteArray("C\0h\0", 4));

        // Exact equality of both arrays shows that decoding inverts encoding without loss.
        const ConfigurationImage back = decodeConfigurationBlock(block);
        QVERIFY(back.ints == image.ints);
        QVERIFY(back.floats == image.floats);
        QCOMPARE(readTextField(block, 0), QStringLiteral("Load cell"));
        // Field 5 was written empty and reads back as a null QString, not as padding characters.
        QCOMPARE(readTextField(block, 5), QString());
        QCOMPARE(readTextField(block, 7), QStringLiteral("kg"));
        // Eight 20-byte fields start at kTextRegionOffset; the 180 bytes after them must stay
        // zero.
        QCOMPARE(block.mid(kTextRegionOffset + 8 * kTextFieldBytes), QByteArray(180, '\0'));
    }

    void textFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readBack");

        // U+1D11E needs a surrogate pair, so it takes two of the ten UTF-16 units a field holds.
        const QString clef = QString::fromUcs4(U"\U0001D11E"); // two UTF-16 units
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("exactly ten") << "0123456789"
                                     << "0123456789";
        QTest::newRow("eleven cut to ten") << "0123456789X"
                                           << "0123456789";
        QTest::newRow("turkish") << "Sıcaklık"
                                 << "Sıcaklık";
        // 8 + 2 = 10 units: the pair ends exactly at the limit and is kept.
        QTest::newRow("pair fits at the end") << "01234567" + clef << "01234567" + clef;
        // 9 + 2 = 11 units: the cut would fall between the two halves, so the whole pair is
        // dropped and 9 units remain.
        QTest::newRow("pair would be split") << "012345678" + clef << "012345678";
    }

    void textFields()
    {
        QFETCH(QString, text);
        QFETCH(QString, readBack);

        const QByteArray field = textFieldBytes(text);
        // The field has the same byte length whatever the input length.
        QCOMPARE(field.size(), kTextFieldBytes);
        const QByteArray block = encodeConfigurationBlock({}, texts(text));
        QCOMPARE(block.size(), kConfigurationBlockSize);
        QCOMPARE(readTextField(block, 0), readBack);
        // An overlong first field must not spill into the next field's bytes.
        QCOMPARE(readTextField(block, 1), QStringLiteral("Channel 2")); // later fields in place
    }

    // Names and units as the program keeps them from a block: what the pages could have
    // taken, a pair of surrogates whole or not at all.
    void channelTexts_data()
    {
        // Field indexes 0..3 are names (ten units kept), 4..7 are units (four units kept).
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("kept");
        const QString clef = QString::fromUcs4(U"\U0001D11E");
        QTest::newRow("name of ten") << 0 << "0123456789"
                                     << "0123456789";
        QTest::newRow("unit cut to four") << 4 << "0123456789"
                                          << "0123";
        // 'ab' + pair + 'c' is 5 units; cutting to 4 keeps the pair whole.
        QTest::newRow("pair fits the unit") << 7 << "ab" + clef + "c"
                                            << "ab" + clef;
        // 'abc' + pair is 5 units; cutting at 4 would split the pair, so only 'abc' is kept.
        QTest::newRow("pair would be split") << 7 << "abc" + clef << "abc";
        // Four control characters plus 'kN/m' is 8 units; they are removed before the cut, so the
        // four visible units fit the unit limit.
        QTest::newRow("controls out before the cut")
            << 5 << QStringLiteral(u"\0\1\2\3kN/m") << "kN/m";
        QTest::newRow("unpaired low surrogate") << 3 << QString(QChar(0xDC00)) + "T"
                                                << "T";
        QTest::newRow("non-character") << 2 << QString(QChar(0xFFFF)) + "T"
                                       << "T";
    }
    void channelTexts()
    {
        QFETCH(int, field);
        QFETCH(QString, stored);
        QFETCH(QString, kept);
        std::array<QString, kNameAndUnitFields> fields = texts("Channel 1");
        fields[size_t(field)] = stored;
        // Only the tested field differs; the other seven come from `texts`.
        const QByteArray block = encodeConfigurationBlock({}, fields);
        QCOMPARE(readChannelText(block, field), kept);
    }

    void scalingDisplay_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("skipped");

        // Type 2 (bridge) values are multiplied by 1000 for display: 0.015 gives 15 and -0.002
        // gives -2.
        QTest::newRow("bridge V/V shown as mV/V") << 2u << 0.015f << "15" << false;
        // 0.1 is still inside the scaled range (shown as 100); 0.5 is outside, so it is shown
        // unchanged and flagged as skipped.
        QTest::newRow("bridge at the limit") << 2u << 0.1f << "100" << false;
        QTest::newRow("bridge negative") << 2u << -0.002f << "-2" << false;
        QTest::newRow("bridge out of field") << 2u << 0.5f << "0.5" << true;
        QTest::newRow("dc voltage unchanged") << 0u << 0.015f << "0.015" << false;
        // Display keeps six significant digits, so 1234567 is shown in exponent form.
        QTest::newRow("six digits") << 0u << 1234567.f << "1.23457e+06" << false;
    }

    void scalingDisplay()
    {
        QFETCH(uint, type);
        QFETCH(float, value);
        QFETCH(QString, text);
        QFETCH(bool, skipped);
        // Starts as the opposite of the expected value so the test fails unless the call writes
        // the flag.
        bool wasSkipped = !skipped;
        QCOMPARE(scalingDisplayText(type, value, &wasSkipped), text);
        QCOMPARE(wasSkipped, skipped);
    }
};

QTEST_GUILESS_MAIN(ConfigurationBlockTest)
#include "tst_configuration_block.moc"
