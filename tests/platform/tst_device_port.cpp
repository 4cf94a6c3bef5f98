/*
 * Tests how the device port is found and checked, using a plain file in a temporary directory as
 * the port that the KOLIX_PORT variable names. init creates that file before each test, and
 * cleanup removes it and unsets KOLIX_PORT and KOLIX_PORT_SERIAL, so no value leaks into the next
 * test. The override cases check that findDevicePort reports the trimmed path with the serial from
 * KOLIX_PORT_SERIAL, and that isPortEnumerated holds only while the path exists. The group cases
 * drive isGroupWorthJoining from mode bits alone.
 */
#include "platform/device_port.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kolix::platform;

class TestDevicePort : public QObject
{
    Q_OBJECT
private slots:
    // m_dir lives as long as the test object, so every test shares one directory; only the file
    // inside it is made anew.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_port = m_dir.filePath(QStringLiteral("kolix-emulator"));
        QFile file(m_port);
        // The file stays empty; only its existence stands for the port being present.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    void cleanup()
    {
        qunsetenv("KOLIX_PORT");
        qunsetenv("KOLIX_PORT_SERIAL");
        QFile::remove(m_port);
    }

    void overrideIsTheOneDeviceFound_data()
    {
        QTest::addColumn<QString>("portValue");
        QTest::addColumn<QByteArray>("serialValue"); // null: variable unset
        QTest::addColumn<quint16>("productId");
        QTest::addColumn<QString>("expectedSerial");

        // The %1 in each row is replaced by m_port in the test, so a row can add blanks around the
        // path.
        QTest::newRow("path and serial")
            << "%1" << QByteArray("FT5XK9RX") << kDeviceProductId << "FT5XK9RX";
        QTest::newRow("serial unset") << "%1" << QByteArray() << kDeviceProductId << "";
        // The leading blanks and newline must be trimmed before the path is reported.
        QTest::newRow("surrounding blanks") << "  %1\n"
                                            << QByteArray("A1") << kDeviceProductId << "A1";
        // 0x6001 differs from kDeviceProductId, yet the override is still returned, so the product
        // id is not checked against an override.
        QTest::newRow("whatever product is asked for")
            << "%1" << QByteArray("A1") << quint16(0x6001) << "A1";
    }
    void overrideIsTheOneDeviceFound()
    {
        QFETCH(QString, portValue);
        QFETCH(QByteArray, serialValue);
        QFETCH(quint16, productId);
        QFETCH(QString, expectedSerial);
        qputenv("KOLIX_PORT", portValue.arg(m_port).toLocal8Bit());
        if (!serialValue.isNull())
            qputenv("KOLIX_PORT_SERIAL", serialValue);

        const std::optional<DevicePort> port = findDevicePort(productId);
        QVERIFY(port.has_value());
        QCOMPARE(port->portName, m_port);
        QCOMPARE(port->systemPath, m_port);
        QCOMPARE(port->serialNumber, expectedSerial);
    }

    void blankOverrideIsNoOverride()
    {
        // Only a blank and a tab: the override must be ignored even with a serial set.
        qputenv("KOLIX_PORT", " \t");
        qputenv("KOLIX_PORT_SERIAL", "A1");
        const std::optional<DevicePort> port = findDevicePort();
        if (port) // only a real adapter may be found, never the blank
            QVERIFY(!port->portName.trimmed().isEmpty());
        QVERIFY(!isPortEnumerated(QStringLiteral(" \t")));
    }

    void overrideIsEnumeratedWhileItsPathExists()
    {
        qputenv("KOLIX_PORT", m_port.toLocal8Bit());
        QVERIFY(isPortEnumerated(m_port));
        QVERIFY(isPortEnumerated(QLatin1Char(' ') + m_port + QLatin1Char('\n')));
        // Uppercasing the whole path still matches, so the name is compared with the override
        // ignoring case.
        QVERIFY(isPortEnumerated(m_port.toUpper()));

        // Removing the file makes the same name unknown; recreating it below brings it back.
        QVERIFY(QFile::remove(m_port));
        QVERIFY(!isPortEnumerated(m_port));

        QFile again(m_port);
        QVERIFY(again.open(QIODevice::WriteOnly));
        QVERIFY(isPortEnumerated(m_port));
        QVERIFY(!isPortEnumerated(m_dir.filePath(QStringLiteral("another-port"))));
        QVERIFY(!isPortEnumerated(QString()));
    }

    // The emulator is reached through a stable symlink to its current pty; when the pty
    // goes, the link stays behind, dangling.
    void danglingSymlinkIsNotEnumerated()
    {
        const QString link = m_dir.filePath(QStringLiteral("stable-name"));
        QVERIFY(QFile::link(m_port, link));
        qputenv("KOLIX_PORT", link.toLocal8Bit());
        QVERIFY(isPortEnumerated(link));
        QVERIFY(QFile::remove(m_port));
        // The link itself remains but points at nothing, so it no longer counts as a port.
        QVERIFY(!isPortEnumerated(link));
        QVERIFY(QFile::remove(link));
    }

    // A user refused a device node is sent to join its group only where that gives access and
    // gives no more than the port.
    void groupWorthJoining_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("alreadyMember");
        QTest::addColumn<bool>("worthJoining");
        // Worked example: 0660 gives the group read and write (0060) and others nothing, so
        // joining helps; 0640 lacks group write, and 0666 already lets anyone in.
        QTest::newRow("group reads and writes") << 0660u << "dialout" << false << true;
        QTest::newRow("owner alone") << 0600u << "dialout" << false << false;
        QTest::newRow("group reads only") << 0640u << "dialout" << false << false;
        QTest::newRow("group writes only") << 0620u << "dialout" << false << false;
        QTest::newRow("others already may") << 0666u << "dialout" << false << false;
        // 0664 lets others only read, so the group still adds write access.
        QTest::newRow("others read, group writes too") << 0664u << "uucp" << false << true;
        QTest::newRow("already a member") << 0660u << "dialout" << true << false;
        QTest::newRow("no group name") << 0660u << QString() << false << false;
        // 020660 carries the character device type bits above the permissions; they must not
        // change the answer.
        QTest::newRow("character device type bits") << 020660u << "dialout" << false << true;
        // These groups are refused even with group read and write, since membership gives more
        // than the port.
        for (const char* administrative : {"root", "wheel", "sudo", "admin", "adm", "tty", "disk"})
            QTest::addRow("%s", administrative) << 0660u << administrative << false << false;
    }

    void groupWorthJoining()
    {
        QFETCH(uint, mode);
        QFETCH(QString, group);
        QFETCH(bool, alreadyMember);
        QFETCH(bool, worthJoining);
        QCOMPARE(isGroupWorthJoining(mode, group, alreadyMember), worthJoining);
    }

private:
    QTemporaryDir m_dir;
    QString m_port;
};

QTEST_GUILESS_MAIN(TestDevicePort)
#include "tst_device_port.moc"
