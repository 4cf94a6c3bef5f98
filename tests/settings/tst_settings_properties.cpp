/*
 * Checks that SettingsManager's own Qt properties match the table from expectedSettings() in
 * order, type, default value and notify signal, and that each setter notifies only on a real
 * change. Some writes are clamped to a range, and some are compared as text. Each test builds a
 * fresh SettingsManager with an empty path and a null parent. The data-driven tests add one row
 * per table entry, named after the setting, so a failure names the setting.
 */
#include "expected_settings.h"
#include "settings/settingsmanager.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

namespace {

// An unknown name gives index -1 and so an invalid QMetaProperty, which defaults() rejects through
// isValid().
QMetaProperty propertyOf(const QObject& object, const QString& name)
{
    const QMetaObject* meta = object.metaObject();
    return meta->property(meta->indexOfProperty(name.toLatin1().constData()));
}

} // namespace

class TestSettingsProperties : public QObject
{
    Q_OBJECT

private slots:
    void declarationOrderAndSignals()
    {
        SettingsManager settings(QString(), nullptr);
        const QMetaObject* meta = settings.metaObject();
        QStringList names;
        // Starting at propertyOffset skips inherited QObject properties such as objectName.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            names << QString::fromLatin1(property.name());
            // Property i is notified by signal i: consumers that walk the meta-object rely on it.
            QCOMPARE(property.notifySignal().name(), QByteArray(property.name()) + "Changed");
            // Subtracting methodOffset also requires the first own property's signal to be the
            // first own method.
            QCOMPARE(property.notifySignalIndex() - meta->methodOffset(),
                     i - meta->propertyOffset());
            QVERIFY(property.isWritable());
        }
        QStringList expected;
        for (const ExpectedSetting& s : expectedSettings())
            expected << s.name;
        // Compared after the loop, so both the order and the count of properties must match the
        // table.
        QCOMPARE(names, expected);
    }

    void defaults_data()
    {
        QTest::addColumn<QString>("name");
        for (const ExpectedSetting& s : expectedSettings())
            QTest::newRow(qPrintable(s.name)) << s.name;
    }

    void defaults()
    {
        QFETCH(QString, name);
        // The rows come from the same table, so the search always finds an entry and the
        // dereference is valid.
        const ExpectedSetting& expected =
            *std::find_if(expectedSettings().begin(), expectedSettings().end(),
                          [&](const ExpectedSetting& s) { return s.name == name; });
        SettingsManager settings(QString(), nullptr);
        const QMetaProperty property = propertyOf(settings, name);
        QVERIFY(property.isValid());
        // The property's declared type must be the table's type, not just convertible to it.
        QCOMPARE(property.metaType().id(), int(expected.type));
        const QVariant value = property.read(&settings);
        QCOMPARE(value, expected.defaultValue);
    }

    // Every setter: writing what is stored does nothing, a new value is stored and notified
    // once, writing it again does nothing.
    void notifiesOnlyOnChange_data() { defaults_data(); }

    void notifiesOnlyOnChange()
    {
        QFETCH(QString, name);
        const ExpectedSetting& expected =
            *std::find_if(expectedSettings().begin(), expectedSettings().end(),
                          [&](const ExpectedSetting& s) { return s.name == name; });
        SettingsManager settings(QString(), nullptr);
        const QMetaProperty property = propertyOf(settings, name);
        QSignalSpy spy(&settings, property.notifySignal());

        // Writing the stored default must succeed yet emit nothing.
        QVERIFY(property.write(&settings, expected.defaultValue));
        QCOMPARE(spy.count(), 0);

        // Taken from the table entry so that it differs from the default and a change is observed.
        const QVariant changed = nonDefaultValue(expected);
        QVERIFY(property.write(&settings, changed));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(property.read(&settings), changed);

        QVERIFY(property.write(&settings, changed));
        QCOMPARE(spy.count(), 1);
    }

    // An invalid "before" leaves the default in place. Notifications are counted only for the
    // "written" write.
    void adjustedAndUnrangedWrites_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("notifications");

        // The font multiplier is clamped to 80..150; "80 kept" notifying once shows the default is
        // neither bound.
        QTest::newRow("font 79 -> 80")
            << "ui_fontSizeMultiplier" << QVariant() << QVariant(79) << QVariant(80) << 1;
        QTest::newRow("font 151 -> 150")
            << "ui_fontSizeMultiplier" << QVariant() << QVariant(151) << QVariant(150) << 1;
        QTest::newRow("font 80 kept")
            << "ui_fontSizeMultiplier" << QVariant() << QVariant(80) << QVariant(80) << 1;
        QTest::newRow("font 150 kept")
            << "ui_fontSizeMultiplier" << QVariant() << QVariant(150) << QVariant(150) << 1;
        // 200 clamps to 150, which equals the stored value, so equality is judged after clamping
        // and nothing is emitted.
        QTest::newRow("font 200 over 150")
            << "ui_fontSizeMultiplier" << QVariant(150) << QVariant(200) << QVariant(150) << 0;
        // The lowest int still lands on 80, with no overflow in the clamp.
        QTest::newRow("font min int")
            << "ui_fontSizeMultiplier" << QVariant() << QVariant(std::numeric_limits<int>::min())
            << QVariant(80) << 1;
        // The theme index is clamped to 0..1.
        QTest::newRow("theme 5 -> 1")
            << "ui_themeIndex" << QVariant() << QVariant(5) << QVariant(1) << 1;
        QTest::newRow("theme -3 -> 0")
            << "ui_themeIndex" << QVariant(1) << QVariant(-3) << QVariant(0) << 1;
        QTest::newRow("theme 2 over 1")
            << "ui_themeIndex" << QVariant(1) << QVariant(2) << QVariant(1) << 0;
        // Writing the default name emits nothing; the comparison is case-sensitive, so "channel 1"
        // counts as a change.
        QTest::newRow("name unchanged")
            << "an_in1_name" << QVariant() << QVariant("Channel 1") << QVariant("Channel 1") << 0;
        QTest::newRow("name case differs")
            << "an_in1_name" << QVariant() << QVariant("channel 1") << QVariant("channel 1") << 1;
        // Empty and null strings count as equal, in either direction.
        QTest::newRow("empty over empty font")
            << "ui_fontFamily" << QVariant() << QVariant(QString("")) << QVariant(QString()) << 0;
        QTest::newRow("null over empty unit") << "an_in2_unit" << QVariant(QString(""))
                                              << QVariant(QString()) << QVariant(QString()) << 0;
        // These codes are stored as written, with no range applied.
        QTest::newRow("rate code not limited")
            << "freq_sel" << QVariant() << QVariant(9) << QVariant(9) << 1;
        QTest::newRow("range code not limited")
            << "ain_range_3" << QVariant() << QVariant(-1) << QVariant(-1) << 1;
    }

    void adjustedAndUnrangedWrites()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, before);
        QFETCH(QVariant, written);
        QFETCH(QVariant, stored);
        QFETCH(int, notifications);

        SettingsManager settings(QString(), nullptr);
        const QMetaProperty property = propertyOf(settings, name);
        // Written before the spy exists, so this write is not counted.
        if (before.isValid())
            QVERIFY(property.write(&settings, before));
        QSignalSpy spy(&settings, property.notifySignal());
        QVERIFY(property.write(&settings, written));
        QCOMPARE(spy.count(), notifications);
        // Compared as text, so a null and an empty string match.
        QCOMPARE(property.read(&settings).toString(), stored.toString());
    }

    // The controller's one C++ listener: the notification arrives synchronously, after the store.
    void notificationSeesTheNewValue()
    {
        SettingsManager settings(QString(), nullptr);
        int seen = -1;
        // The setter calls the getter synchronously from inside the signal, so the new value must
        // already be stored.
        connect(&settings, &SettingsManager::significant_digitChanged, this,
                [&] { seen = settings.significant_digit(); });
        settings.set_significant_digit(6);
        QCOMPARE(seen, 6);
    }
};

QTEST_GUILESS_MAIN(TestSettingsProperties)
#include "tst_settings_properties.moc"
