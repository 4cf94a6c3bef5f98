// The controller's construction, flags, language switch and closing, without a device.
#include "controller/mainwindow.h"
#include "controller/program_locale.h"
#include "platform/timescale.h"
#include "settings/settingsmanager.h"
#include "tests/controller/fixture/link_sync.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

// Each test gets a fresh MainWindow from init(), built with no device, and loses it in cleanup().
// A test that needs other conditions resets the controller and builds its own.
class LifetimeTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_controller;

    // The program's folder under the user's documents location. The folder-tree check and the
    // settings-file check both look beneath it.
    static QString base()
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
               "/Dunvarik_Measurement_Technologies";
    }

private slots:
    void init()
    {
        // Set before the controller exists, at 0.05. timeDisplayTicksEvery15Ms resets the
        // controller, switches to 1.0 and builds another, so its 15 ms interval can be held
        // against the wall clock.
        kolix::platform::setTimeScale(0.05);
        // Every by-name connection to the link and the timers must find its signal and slot.
        QTest::failOnWarning(QRegularExpression("QObject::connect"));
        m_controller = std::make_unique<MainWindow>(nullptr);
        kolix::test::syncWithLinkThread(*m_controller);
    }

    // A test that already reset the controller leaves it null here; reset() on an empty unique_ptr
    // does nothing.
    void cleanup() { m_controller.reset(); }

    // The time display ticks every 15 ms from construction on, with no device.
    void timeDisplayTicksEvery15Ms()
    {
        m_controller.reset();
        kolix::platform::setTimeScale(1.0);
        m_controller = std::make_unique<MainWindow>(nullptr);
        kolix::test::syncWithLinkThread(*m_controller);
        // Only the controller's direct children are searched. At least one must be an active,
        // repeating timer of exactly 15 ms.
        const auto timers = m_controller->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
        QVERIFY(std::any_of(timers.begin(), timers.end(), [](const QTimer* t) {
            return t->isActive() && !t->isSingleShot() && t->interval() == 15;
        }));
        QSignalSpy tick(m_controller.get(), &MainWindow::send_m_zaman_toNewGUI);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(300);
        const qint64 ms = clock.elapsed();
        QVERIFY(!tick.isEmpty());
        // An upper bound of one tick per 15 ms, with 10% slack and one extra. For example, 300 ms
        // elapsed allows 300 * 1.1 / 15 + 1 = 23 ticks; more would mean a shorter period or
        // duplicate emissions.
        QVERIFY2(tick.size() <= ms * 1.1 / 15 + 1, qPrintable(QString::number(tick.size())));
    }

    void constructionMakesTheFolderTree()
    {
        for (const char* sub : {"", "/Data", "/Configuration", "/Graph"}) {
            QVERIFY2(QDir(base() + sub).exists(), sub);
        }
        // The values a controller reports before any device has connected.
        QCOMPARE(m_controller->getGUIVersion(), QStringLiteral("4.02"));
        QCOMPARE(m_controller->getCardVersion(), QStringLiteral("0.00"));
        QCOMPARE(m_controller->getFrequency(), quint16(20));
        QVERIFY(m_controller->shouldRefreshPlot());
        QVERIFY(!m_controller->isDeviceConnected());
        QVERIFY(!m_controller->isMeasurementBackendActive());
        QCOMPARE(m_controller->getLocale().decimalPoint(), QStringLiteral("."));
    }

    void tickCarriesTheTimebase()
    {
        QSignalSpy tick(m_controller.get(), &MainWindow::send_m_zaman_toNewGUI);
        // tickCarriesTheTimebase only checks that at least one tick arrives within 5 s under the
        // 0.05 time scale.
        QVERIFY(tick.wait(5000));
    }

    void flagsNotifyOnlyOnChange()
    {
        MainWindow& c = *m_controller;
        QSignalSpy connected(&c, &MainWindow::isDeviceConnectedChanged);
        QSignalSpy plotting(&c, &MainWindow::isPlottingActiveChanged);
        QSignalSpy refresh(&c, &MainWindow::shouldRefreshPlotChanged);
        QSignalSpy recording(&c, &MainWindow::isRecordingInProgressChanged);
        // Each flag is set to the value it already holds. No spy may count a signal, so a setter
        // emits only on an actual change.
        c.set_isDeviceConnected(false);
        c.set_isPlottingActive(false);
        c.set_shouldRefreshPlot(true);
        c.setIsRecordingInProgress(false);
        QCOMPARE(connected.size() + plotting.size() + refresh.size() + recording.size(), 0);
        c.setProperty("isDeviceConnected", true);
        // The same value twice through the property system leaves the connected spy at 1. The
        // second call is no change.
        c.setProperty("isDeviceConnected", true);
        c.set_shouldRefreshPlot(false);
        c.setIsRecordingInProgress(true);
        QCOMPARE(connected.size(), 1);
        QCOMPARE(refresh.size(), 1);
        QCOMPARE(recording.size(), 1);
        // True with the device flagged connected and a recording in progress.
        QVERIFY(c.isMeasurementBackendActive());
    }

    // The start time above the plot is written the way the program's language writes it.
    void startTimeFollowsTheProgramLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << 0 << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("Turkish") << 1 << QLocale(QLocale::Turkish, QLocale::Turkey);
    }

    void startTimeFollowsTheProgramLanguage()
    {
        QFETCH(int, language);
        QFETCH(QLocale, locale);
        const QDateTime start(QDate(2026, 12, 12), QTime(18, 30));
        // Languages 0 and 1 must format the fixed date and time exactly as the listed locale's
        // short format does.
        const QString text = kolix::controller::programLanguageLocale(language).toString(
            start, QLocale::ShortFormat);
        QCOMPARE(text, locale.toString(start, QLocale::ShortFormat));
    }

    // Qt's own dialogs (the file dialog the program opens) speak the program's language too,
    // and English again after switching back.
    void qtDialogsFollowTheProgramLanguage()
    {
        const char* context = "QFileDialog";
        const char* source = "Look in:";
        m_controller->getSettingsManager()->set_appLanguage(1);
        // ignoreMessage also fails the test if the message never comes. Switching to language 1
        // must therefore warn that the package failed to load and report the null QML engine.
        QTest::ignoreMessage(QtWarningMsg, "Failed to load language package!");
        QTest::ignoreMessage(QtCriticalMsg,
                             "Translation update failed due to qml engine being null.");
        m_controller->onRequestToChangeLanguage();
        // Qt's own strings change language even though the program's package failed to load.
        QVERIFY(QCoreApplication::translate(context, source) != QLatin1String(source));
        m_controller->getSettingsManager()->set_appLanguage(0);
        // Back to English, only the QML engine message is expected, not the package warning.
        QTest::ignoreMessage(QtCriticalMsg,
                             "Translation update failed due to qml engine being null.");
        m_controller->onRequestToChangeLanguage();
        QCOMPARE(QCoreApplication::translate(context, source), QLatin1String(source));
    }

    void missingTranslationKeepsEnglish()
    {
        m_controller->getSettingsManager()->set_appLanguage(1);
        QTest::ignoreMessage(QtWarningMsg, "Failed to load language package!");
        QTest::ignoreMessage(QtCriticalMsg,
                             "Translation update failed due to qml engine being null.");
        // The only checks are the two expected messages. The switch must neither fail nor raise
        // any "QObject::connect" warning.
        m_controller->onRequestToChangeLanguage();
    }

    void closingBeforeAnyConnection()
    {
        QSignalSpy written(m_controller.get(), &MainWindow::serial_write_buffer);
        QSignalSpy closed(m_controller.get(), &MainWindow::serial_close);
        m_controller->getSettingsManager()->set_an_in2_name(QStringLiteral("kept"));
        // With no connection ever made, exiting writes nothing to the port but still asks once for
        // it to be closed.
        m_controller->onExitGUIHandler();
        QVERIFY(written.isEmpty());
        QCOMPARE(closed.size(), 1);

        // The settings reach the working file and come back with the next controller.
        m_controller.reset();
        // The settings file exists once the controller is destroyed. The next controller reads the
        // channel name "kept" back from it.
        QVERIFY(QFile::exists(base() + "/Configuration/KOLIX-9RX.ini"));
        m_controller = std::make_unique<MainWindow>(nullptr);
        kolix::test::syncWithLinkThread(*m_controller);
        QCOMPARE(m_controller->getSettingsManager()->an_in2_name(), QStringLiteral("kept"));
        // The default name is restored and saved again, so later tests start without "kept" in the
        // working file.
        m_controller->getSettingsManager()->set_an_in2_name(QStringLiteral("Channel 2"));
        m_controller->onExitGUIHandler();
    }

    void trailingNulls()
    {
        QString text = QStringLiteral("AI1") + QChar(u'\0') + QChar(u'\0');
        m_controller->removeTrailingNullChars(text);
        QCOMPARE(text, QStringLiteral("AI1"));
        // A string made only of nulls ends up empty.
        text = QString(3, QChar(u'\0'));
        m_controller->removeTrailingNullChars(text);
        QVERIFY(text.isEmpty());
    }
};

QTEST_GUILESS_MAIN(LifetimeTest)
#include "tst_lifetime.moc"
