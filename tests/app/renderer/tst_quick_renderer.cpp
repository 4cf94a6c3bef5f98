// Which renderer Qt Quick draws the program's windows with, in a real window: the software
// renderer unless the user asked Qt for another one through Qt's own environment variables.
#include <QProcess>
#include <QProcessEnvironment>
#include <QSGRendererInterface>
#include <QTest>

namespace {

constexpr int kRunTimeoutMs = 120000;

} // namespace

class QuickRendererTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "needs an X server"); }

    void windowDrawsWith_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("api");
        QTest::newRow("as the program starts")
            << QString() << QString() << int(QSGRendererInterface::Software);
        QTest::newRow("OpenGL asked for") << "QSG_RHI_BACKEND"
                                          << "opengl" << int(QSGRendererInterface::OpenGL);
        QTest::newRow("Qt's default adaptation asked for")
            << "QT_QUICK_BACKEND"
            << "rhi" << int(QSGRendererInterface::OpenGL);
    }

    void windowDrawsWith()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(int, api);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* own : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"}) {
            env.remove(QString::fromLatin1(own));
        }
        if (!variable.isEmpty()) {
            env.insert(variable, value);
        }
        if (api != int(QSGRendererInterface::Software)) {
            // The GL driver, unloaded at exit, leaves an allocation behind with no frame left
            // that a suppression could name; the software path is checked for leaks.
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        }
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(KOLIX_RENDERER_PROBE), {});
        QVERIFY(probe.waitForFinished(kRunTimeoutMs));
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
                 probe.readAllStandardError().constData());
        QCOMPARE(probe.readAllStandardOutput().trimmed().toInt(), api);
    }
};

QTEST_GUILESS_MAIN(QuickRendererTest)
#include "tst_quick_renderer.moc"
