// A device port that cannot be opened is reported with the system's reason; when the reason is
// a refused permission, the report also says what the user can do about it.
#include "tests/controller/fixture/controller_rig.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using kolix::test::ControllerRig;

namespace {

constexpr int kDownload = 1;
// The user that stands for another user of the machine.
constexpr uid_t kNobody = 65534;

} // namespace

class PortAccessTest : public QObject
{
    Q_OBJECT

private slots:
    // A port the system refuses for lack of permission: the hint names the group to join only
    // where joining it gives access, and otherwise the device node to ask the administrator
    // for. A node that is not there is reported with the system's text alone.
    void refusedPortIsExplained_data()
    {
        QTest::addColumn<bool>("permission"); // refused for lack of permission, else missing
        QTest::addColumn<int>("mode");        // of the node, owned by another user
        QTest::addColumn<QString>("group");   // of the node
        QTest::addColumn<bool>("joinGroup");  // the hint names the group, else the node
        QTest::newRow("group may read and write") << true << 0660 << "dialout" << true;
        QTest::newRow("group may only read") << true << 0640 << "dialout" << false;
        QTest::newRow("group may not use it") << true << 0600 << "dialout" << false;
        QTest::newRow("administrative group") << true << 0660 << "sudo" << false;
        QTest::newRow("no such device") << false << 0 << QString() << false;
    }

    void refusedPortIsExplained()
    {
        QFETCH(bool, permission);
        QFETCH(int, mode);
        QFETCH(QString, group);
        QFETCH(bool, joinGroup);
        ControllerRig rig;
        QVERIFY(rig.start());
        const QString port = rig.emulator.portPath();
        const QString node = QFileInfo(port).canonicalFilePath();
        struct stat before
        {
        };
        QVERIFY(::stat(QFile::encodeName(node).constData(), &before) == 0);
        const auto restore = qScopeGuard([&] {
            ::chown(QFile::encodeName(node).constData(), before.st_uid, before.st_gid);
            ::chmod(QFile::encodeName(node).constData(), before.st_mode & 07777);
        });
        if (permission) {
            // Owned by another user, so that only the group's and others' bits apply to this
            // process, which is in none of these groups.
            const struct group* entry = ::getgrnam(group.toLocal8Bit().constData());
            if (!entry)
                QSKIP("the group is not on this system");
            QVERIFY(::chown(QFile::encodeName(node).constData(), kNobody, entry->gr_gid) == 0);
            QVERIFY(::chmod(QFile::encodeName(node).constData(), mode) == 0);
            QFile probe(node);
            QVERIFY2(!probe.open(QIODevice::ReadWrite),
                     "file permissions do not apply to this test process");
        } else {
            qputenv("KOLIX_PORT", QFile::encodeName(port + QStringLiteral("-gone")));
        }

        rig.controller->onConnectToDeviceButtonClicked(kDownload);
        QCOMPARE(rig.warnings->size(), 1);
        QCOMPARE(rig.warnings->first().at(0).toString(), QStringLiteral("Warning"));
        if (!permission) {
            QCOMPARE(rig.lastWarningText(), "The device port " + port +
                                                "-gone could not be opened:\nNo such file or "
                                                "directory");
        } else if (joinGroup) {
            QCOMPARE(rig.lastWarningText(),
                     "The device port " + port +
                         " could not be opened:\nPermission denied\n\nYour user account may not "
                         "use this port: on Linux it must belong to the group that owns the "
                         "serial device (dialout on Debian; here \"" +
                         group + "\"). Add it, for example with\n    sudo usermod -aG " + group +
                         " $USER\nthen log out and log in again.");
        } else {
            QCOMPARE(rig.lastWarningText(),
                     "The device port " + port +
                         " could not be opened:\nPermission denied\n\nYour user account may not "
                         "use this port. Ask the administrator of this computer for read and "
                         "write access to " +
                         node + ".");
        }
        QVERIFY(rig.busy->isEmpty());
        QVERIFY(!rig.controller->isDeviceConnected());
    }
};

QTEST_GUILESS_MAIN(PortAccessTest)
#include "tst_port_access.moc"
