/*
 * Tests classifyPort, which sorts a port into UsbSerial, PseudoTerminal or OtherTty by the device
 * node it names. It also tests setLowLatency, which is given a port name, an open descriptor or
 * -1, and a sysfs root, and reports whether the latency timer was set, skipped for a
 * pseudo-terminal, or failed. initTestCase opens a real pseudo-terminal pair and a regular file to
 * serve as descriptors and adds symlinks to the pty slave. Each row of the setLowLatency table
 * builds its own fake sysfs tree. A message handler installed for the whole run collects the
 * "Latency timer of" warnings, which the last test counts across every earlier failure.
 */
#include "platform/latency_timer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace kolix::platform;

// Registered so table columns can hold these types.
Q_DECLARE_METATYPE(kolix::platform::PortKind)
Q_DECLARE_METATYPE(kolix::platform::LatencyResult)

namespace {

// What the fake sysfs tree holds for ttyUSB0's latency_timer.
enum class Attribute
{
    // Value16 writes "16\n" and AlreadyOne writes "1\n"; Missing makes no file; Unwritable puts a
    // directory in the file's place.
    Value16,
    AlreadyOne,
    Missing,
    Unwritable
};
// What the caller passes as the open port's descriptor.
enum class Descriptor
{
    // None passes -1; PtySlave and RegularFile pass descriptors opened in initTestCase.
    None,
    PtySlave,
    RegularFile
};

// Relative to the fake sysfs root; only ttyUSB0 has an attribute, so rows naming another adapter
// find none.
const QString kAttributePath = QStringLiteral("bus/usb-serial/devices/ttyUSB0/latency_timer");

// Globals because a message handler is a plain function; they live for the whole run, as the last
// test relies on.
QStringList g_latencyWarnings;
QtMessageHandler g_previousHandler = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Only warnings starting with this prefix are counted; every message, counted or not, still
    // goes on to the previous handler.
    if (type == QtWarningMsg && text.startsWith(QLatin1String("Latency timer of")))
        g_latencyWarnings << text;
    g_previousHandler(type, context, text);
}

} // namespace

Q_DECLARE_METATYPE(Attribute)
Q_DECLARE_METATYPE(Descriptor)

class TestLatencyTimer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Installed before anything else so no latency warning of the run is missed.
        g_previousHandler = qInstallMessageHandler(recordWarnings);
        QVERIFY(m_dir.isValid());
        // posix_openpt, grantpt and unlockpt must succeed in this order before the slave can be
        // opened; O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
        m_ptyMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(m_ptyMaster >= 0);
        QVERIFY(::grantpt(m_ptyMaster) == 0 && ::unlockpt(m_ptyMaster) == 0);
        // The slave's path, so rows can name the open pty directly and links can point at it.
        m_ptySlavePath = QString::fromLocal8Bit(::ptsname(m_ptyMaster));
        m_ptySlave = ::open(::ptsname(m_ptyMaster), O_RDWR | O_NOCTTY);
        QVERIFY(m_ptySlave >= 0);
        // The emulator's stable name, and a link whose own name looks like an adapter's.
        QVERIFY(QFile::link(m_ptySlavePath, m_dir.filePath(QStringLiteral("kolix-emulator"))));
        QVERIFY(QFile::link(m_ptySlavePath, m_dir.filePath(QStringLiteral("ttyUSB0"))));
        // A descriptor that is not a terminal, so serial ioctls on it fail.
        m_regularFile =
            ::open(QFile::encodeName(m_dir.filePath(QStringLiteral("plain"))).constData(),
                   O_RDWR | O_CREAT, 0600);
        QVERIFY(m_regularFile >= 0);
    }

    void cleanupTestCase()
    {
        // Descriptors still at -1 were never opened and are skipped.
        for (int fd : {m_regularFile, m_ptySlave, m_ptyMaster})
            if (fd >= 0)
                ::close(fd);
        qInstallMessageHandler(g_previousHandler);
    }

    void classifiesPortsByTheirDeviceNode_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<PortKind>("expected");
        QTest::newRow("adapter path") << "/dev/ttyUSB0" << PortKind::UsbSerial;
        // A bare name without /dev/ also counts as an adapter.
        QTest::newRow("adapter name") << "ttyUSB12" << PortKind::UsbSerial;
        QTest::newRow("pty slave") << "/dev/pts/7" << PortKind::PseudoTerminal;
        QTest::newRow("pty multiplexer") << "/dev/ptmx" << PortKind::PseudoTerminal;
        // A real pty's path is found as a pseudo-terminal.
        QTest::newRow("open pty") << m_ptySlavePath << PortKind::PseudoTerminal;
        QTest::newRow("symlink to a pty")
            << m_dir.filePath(QStringLiteral("kolix-emulator")) << PortKind::PseudoTerminal;
        // Links are followed: the node they lead to decides, not the link's own name.
        QTest::newRow("pty behind an adapter-like name")
            << m_dir.filePath(QStringLiteral("ttyUSB0")) << PortKind::PseudoTerminal;
        QTest::newRow("on-board UART") << "/dev/ttyS0" << PortKind::OtherTty;
        QTest::newRow("CDC ACM") << "/dev/ttyACM0" << PortKind::OtherTty;
        // The number must end the name; a trailing letter makes it OtherTty.
        QTest::newRow("adapter-like prefix only") << "/dev/ttyUSB0x" << PortKind::OtherTty;
    }
    void classifiesPortsByTheirDeviceNode()
    {
        QFETCH(QString, port);
        QFETCH(PortKind, expected);
        QCOMPARE(classifyPort(port), expected);
    }

    void choosesTheWayToSetTheTimer_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<Attribute>("attribute");
        QTest::addColumn<Descriptor>("descriptor");
        QTest::addColumn<LatencyResult>("expected");
        QTest::addColumn<QByteArray>("attributeAfter");

        // The attribute becomes "1" with no newline, which shows it was rewritten.
        QTest::newRow("adapter, writable attribute")
            << "/dev/ttyUSB0" << Attribute::Value16 << Descriptor::None << LatencyResult::Set
            << QByteArray("1");
        // Named like an adapter, it is set through sysfs although the descriptor is a pty.
        QTest::newRow("adapter by bare name")
            << "ttyUSB0" << Attribute::Value16 << Descriptor::PtySlave << LatencyResult::Set
            << QByteArray("1");
        // Already at 1 still counts as Set, and the file is not rewritten, so it keeps its
        // newline.
        QTest::newRow("adapter already at 1 ms")
            << "/dev/ttyUSB0" << Attribute::AlreadyOne << Descriptor::None << LatencyResult::Set
            << QByteArray("1\n");
        // The link is named like the adapter but leads to a pty, so the call skips it and the fake
        // attribute stays at 16.
        QTest::newRow("pty skipped")
            << m_dir.filePath(QStringLiteral("ttyUSB0")) << Attribute::Value16
            << Descriptor::PtySlave << LatencyResult::SkippedPseudoTerminal << QByteArray("16\n");
        // ttyUSB1 has no attribute of its own, and ttyUSB0's must not be touched in its place.
        QTest::newRow("another adapter's attribute is left alone")
            << "/dev/ttyUSB1" << Attribute::Value16 << Descriptor::None << LatencyResult::Failed
            << QByteArray("16\n");
        QTest::newRow("other tty, nothing open")
            << "/dev/ttyS0" << Attribute::Value16 << Descriptor::None << LatencyResult::Failed
            << QByteArray("16\n");
        QTest::newRow("other tty, descriptor without serial ioctls")
            << "/dev/ttyS0" << Attribute::Value16 << Descriptor::RegularFile
            << LatencyResult::Failed << QByteArray("16\n");
        // With no attribute the pty descriptor does not rescue the call: the result is Failed and,
        // as checked below, no file is created.
        QTest::newRow("adapter without attribute, pty descriptor")
            << "/dev/ttyUSB0" << Attribute::Missing << Descriptor::PtySlave << LatencyResult::Failed
            << QByteArray();
        // attributeAfter stays null here because a directory has nothing to read.
        QTest::newRow("adapter with unwritable attribute")
            << "/dev/ttyUSB0" << Attribute::Unwritable << Descriptor::RegularFile
            << LatencyResult::Failed << QByteArray();
    }
    void choosesTheWayToSetTheTimer()
    {
        QFETCH(QString, port);
        QFETCH(Attribute, attribute);
        QFETCH(Descriptor, descriptor);
        QFETCH(LatencyResult, expected);
        QFETCH(QByteArray, attributeAfter);

        QTemporaryDir sysfs;
        QVERIFY(sysfs.isValid());
        const QString attributePath = sysfs.filePath(kAttributePath);
        QVERIFY(QDir().mkpath(QFileInfo(attributePath).path()));
        if (attribute == Attribute::Unwritable) {
            // Root may write any file, so only a node that is no file resists.
            QVERIFY(QDir().mkpath(attributePath));
        } else if (attribute != Attribute::Missing) {
            QFile file(attributePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(attribute == Attribute::AlreadyOne ? "1\n" : "16\n");
        }
        // -1 stands for no open descriptor.
        const int fd = descriptor == Descriptor::PtySlave      ? m_ptySlave
                       : descriptor == Descriptor::RegularFile ? m_regularFile
                                                               : -1;

        // The fake root is passed so the machine's own sysfs is never written.
        QCOMPARE(setLowLatency(port, fd, sysfs.path()), expected);

        if (attribute == Attribute::Missing)
            QVERIFY2(!QFileInfo::exists(attributePath), "a missing attribute must not be created");
        // Null means there is no file to read back.
        if (!attributeAfter.isNull()) {
            QFile file(attributePath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), attributeAfter);
        }
    }

    // Every failure of the whole run, earlier test functions included, adds up to one line.
    void failureIsLoggedOncePerProcess()
    {
        QTemporaryDir sysfs;
        // One failure without a descriptor and one with a descriptor that has no serial ioctls.
        QCOMPARE(setLowLatency(QStringLiteral("/dev/ttyS0"), -1, sysfs.path()),
                 LatencyResult::Failed);
        QCOMPARE(setLowLatency(QStringLiteral("/dev/ttyUSB4"), m_regularFile, sysfs.path()),
                 LatencyResult::Failed);
        QCOMPARE(g_latencyWarnings.size(), 1);
        // The single line must name the failed port's device path.
        QVERIFY2(g_latencyWarnings.first().contains(QLatin1String("/dev/tty")),
                 qPrintable(g_latencyWarnings.first()));
    }

private:
    QTemporaryDir m_dir;
    QString m_ptySlavePath;
    // -1 until opened; cleanupTestCase closes only those that were opened.
    int m_ptyMaster = -1;
    int m_ptySlave = -1;
    int m_regularFile = -1;
};

QTEST_GUILESS_MAIN(TestLatencyTimer)
#include "tst_latency_timer.moc"
