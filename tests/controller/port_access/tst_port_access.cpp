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

} // namespace

class PortAccessTest : public QObject
{
    Q_OBJECT

private slots:
    void refusedPortIsExplained_data()
    {
        QTest::addColumn<bool>("permission"); // refused for lack of permission, else missing
        QTest::newRow("permission denied") << true;
        QTest::newRow("no such device") << false;
    }

    void refusedPortIsExplained()
    {
        QFETCH(bool, permission);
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
        QString owner = QStringLiteral("dialout");
        if (permission) {
            // In the group a USB serial adapter's node has, and closed to this process (which
            // owns the pty, so no mode short of none keeps it out).
            const struct group* dialout = ::getgrnam("dialout");
            if (dialout) {
                QVERIFY(::chown(QFile::encodeName(node).constData(), before.st_uid,
                                dialout->gr_gid) == 0);
            } else {
                owner = QFileInfo(node).group();
            }
            QVERIFY(::chmod(QFile::encodeName(node).constData(), 0) == 0);
            QFile probe(node);
            QVERIFY2(!probe.open(QIODevice::ReadWrite),
                     "file permissions do not apply to this test process");
        } else {
            qputenv("KOLIX_PORT", QFile::encodeName(port + QStringLiteral("-gone")));
        }

        rig.controller->onConnectToDeviceButtonClicked(kDownload);
        QCOMPARE(rig.warnings->size(), 1);
        QCOMPARE(rig.warnings->first().at(0).toString(), QStringLiteral("Warning"));
        if (permission) {
            QCOMPARE(rig.lastWarningText(),
                     "The device port " + port +
                         " could not be opened:\nPermission denied\n\nYour user account may not "
                         "use this port: on Linux it must belong to the group that owns the "
                         "serial device (dialout on Debian; here \"" +
                         owner + "\"). Add it, for example with\n    sudo usermod -aG " + owner +
                         " $USER\nthen log out and log in again.");
        } else {
            QCOMPARE(rig.lastWarningText(), "The device port " + port +
                                                "-gone could not be opened:\nNo such file or "
                                                "directory");
        }
        QVERIFY(rig.busy->isEmpty());
        QVERIFY(!rig.controller->isDeviceConnected());
    }
};

QTEST_GUILESS_MAIN(PortAccessTest)
#include "tst_port_access.moc"
