// The program in a real window on a virtual X server, connected to the device emulator: every
// page and dialog in both themes, both languages, two window sizes and a larger font, checked
// from the item tree against the frame the window really rendered. A screenshot of each state
// is written beside the test for a person to look through.
#include "app/program_shell.h"
#include "page_checks.h"
#include "platform/timescale.h"
#include "plot/customplotitem.h"
#include "settings/settingsmanager.h"
#include "tests/controller/fixture/link_sync.h"
#include "tests/support/main_window_pages.h"
#include "tools/emulator/device_emulator.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>
#include <qcustomplot.h>

namespace {

using kolix::test::PageView;

constexpr double kTimeScale = 0.2;
// Generous bounds for a device exchange and a rendered frame under ASan on a loaded machine.
constexpr int kExchangeTimeoutMs = 30000;
constexpr int kFrameTimeoutMs = 5000;
constexpr int kMaxSettleFrames = 20;
// Far enough apart in luminance to be a dark box on a light page or the other way.
constexpr double kOtherTone = 0.4;

const QString kCalibrationCode = QStringLiteral("8053qpn");
// As long a channel name as a user may give: it must show whole wherever it appears.
const QString kLongChannelName = QStringLiteral("Temperatur");

const QSize kSmallest(1200, 719);
const QSize kLarge(1600, 1000);

enum class Theme
{
    Dark = 0,
    Light = 1
};
enum class Language
{
    English = 0,
    Turkish = 1
};

// Every page of the menu; the measurement page is visited while the device streams.
const char* const kPages[] = {"analogInputs.qml",   "measurements.qml", "recordZEB.qml",
                              "postProcessing.qml", "appSettings.qml",  "updates.qml",
                              "about.qml",          "calibration.qml"};
// The window's dialogs and the start page's message, opened over the start page.
const char* const kDialogs[] = {"warningDialog", "channelSelectionDialog", "connectDialog",
                                "disconnectDialog", "flashWrittenMessage"};

struct State
{
    QSize size;
    Theme theme;
    Language language;
    int fontPercent;
};

QString stateName(const State& s)
{
    return QStringLiteral("%1x%2-%3-%4-font%5")
        .arg(s.size.width())
        .arg(s.size.height())
        .arg(s.theme == Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light"))
        .arg(s.language == Language::English ? QStringLiteral("en") : QStringLiteral("tr"))
        .arg(s.fontPercent);
}

template <typename Pred> bool waitFor(Pred pred, int timeoutMs = kExchangeTimeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(State)

class TestRealWindow : public QObject
{
    Q_OBJECT

    kolix::emu::DeviceEmulator emulator;
    std::unique_ptr<kolix::app::ProgramShell> shell;
    QQuickWindow* window = nullptr;
    QFont startFont;
    QHash<QQuickItem*, QString> englishTexts;
    QString screenshotDir = QStringLiteral(KOLIX_SCREENSHOT_DIR);

    SettingsManager& settings() { return *shell->controller().getSettingsManager(); }

    QObject* shownPage() const { return kolix::test::shownPage(window); }

    // Builds the program's shell from the stored settings, as a start of the program does,
    // and connects it to the device.
    void startShell()
    {
        QApplication::setFont(startFont);
        shell = std::make_unique<kolix::app::ProgramShell>(*qApp);
        kolix::test::syncWithLinkThread(shell->controller());
        QCOMPARE(shell->engine().rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow*>(shell->engine().rootObjects().constFirst());
        QVERIFY(window);
        // No window manager maximises the window: it opens at its initial size.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->size(), kSmallest);

        QSignalSpy completed(&shell->controller(), &MainWindow::configurationProcessingCompleted);
        shell->controller().onConnectToDeviceButtonClicked(1);
        QVERIFY(waitFor([&] { return !completed.isEmpty(); }));
        QVERIFY(waitFor([&] { return window->property("isWindowEnabled").toBool(); }));
        settings().set_an_in1_name(kLongChannelName);
    }

    void apply(const State& s)
    {
        if (settings().ui_fontSizeMultiplier() != s.fontPercent) {
            // A new font size takes full effect at the next start: store it and start again.
            settings().set_ui_fontSizeMultiplier(s.fontPercent);
            settings().saveSettings();
            window = nullptr;
            shell.reset();
            englishTexts.clear();
            startShell();
            if (QTest::currentTestFailed())
                return;
        }
        if (window->size() != s.size) {
            window->resize(s.size);
            QVERIFY(waitFor([&] { return window->size() == s.size; }, kFrameTimeoutMs));
        }
        if (settings().ui_themeIndex() != int(s.theme))
            settings().set_ui_themeIndex(int(s.theme));
        if (settings().appLanguage() != int(s.language)) {
            settings().set_appLanguage(int(s.language));
            shell->controller().onRequestToChangeLanguage();
        }
    }

    // The page as the service technician sees it: unlocked, with the device's status table.
    bool unlockCalibrationWithStatus(QQuickItem* page)
    {
        QMetaObject::invokeMethod(page, "checkPassword", Q_ARG(QVariant, kCalibrationCode));
        auto* panel = page->findChild<QQuickItem*>(QStringLiteral("statusPanel"));
        auto* button = page->findChild<QObject*>(QStringLiteral("statusButton"));
        if (!panel || !button)
            return false;
        if (!panel->isVisible())
            QMetaObject::invokeMethod(button, "clicked");
        return waitFor([&] { return panel->isVisible(); });
    }

    // Two channels of a recording with "All Signals" chosen, as after opening a file. The
    // page keeps them across visits, so a language change finds the choice shown.
    bool showRecordingWithAllSignals(const QQuickItem* page)
    {
        auto* list = page->findChild<QObject*>(QStringLiteral("signalList"));
        if (!list)
            return false;
        if (list->property("count").toInt() == 0) {
            const double start = QDateTime::currentSecsSinceEpoch();
            for (int i = 0; i < 50; ++i) {
                for (int channel : {0, 1})
                    QMetaObject::invokeMethod(window, "customSignal", Q_ARG(int, channel),
                                              Q_ARG(double, start + 0.1 * i),
                                              Q_ARG(double, std::sin(0.2 * i) + channel));
            }
            QMetaObject::invokeMethod(window, "notifyPostProcessingAboutSelectedChannels",
                                      Q_ARG(bool, true), Q_ARG(bool, true), Q_ARG(bool, false),
                                      Q_ARG(bool, false), Q_ARG(bool, false));
        }
        const int count = list->property("count").toInt();
        list->setProperty("currentIndex", count - 1);
        return count == 3;
    }

    // Repeated delegates are not the QObject children of their page: search the item tree.
    static const QQuickItem* findItem(const QQuickItem* root, const QString& name)
    {
        if (root->objectName() == name)
            return root;
        const auto children = root->childItems();
        for (const QQuickItem* child : children) {
            if (const QQuickItem* found = findItem(child, name))
                return found;
        }
        return nullptr;
    }

    static void findAll(const QQuickItem* root, const char* className,
                        QList<const QQuickItem*>& out)
    {
        if (root->inherits(className))
            out << root;
        const auto children = root->childItems();
        for (const QQuickItem* child : children)
            findAll(child, className, out);
    }

    static void addGeometry(const QQuickItem* item, QList<QRectF>& out)
    {
        if (!item->isVisible())
            return;
        out << item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const auto children = item->childItems();
        for (const QQuickItem* child : children)
            addGeometry(child, out);
    }

    // The luminance of the colour that covers most of `item` in `frame`.
    static double toneOf(const QImage& frame, const QQuickItem* item)
    {
        const QRect area =
            item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
        return kolix::test::relativeLuminance(kolix::test::dominantColor(frame, area));
    }

    // Frames until the layout under `root` holds still (layouts and popups settle over a few
    // polish passes), then the frame as shown.
    QImage renderedFrame(const QQuickItem* root)
    {
        QList<QRectF> before;
        for (int i = 0; i < kMaxSettleFrames; ++i) {
            QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
            window->update();
            if (!swapped.wait(kFrameTimeoutMs))
                qWarning("no frame swapped");
            QList<QRectF> now;
            addGeometry(root, now);
            if (i > 0 && now == before)
                break;
            before = now;
        }
        return window->grabWindow();
    }

    void checkView(PageView view, const QString& name, const State& s, QStringList findings = {})
    {
        view.name = name;
        view.turkish = s.language == Language::Turkish;
        view.englishTexts = &englishTexts;
        view.userTexts = {kLongChannelName};
        QDir().mkpath(screenshotDir);
        view.frame.save(screenshotDir + QLatin1Char('/') + stateName(s) + QLatin1Char('-') +
                        QString(name).replace(QLatin1String(".qml"), QString()) +
                        QStringLiteral(".png"));
        for (const auto& check : kolix::test::pageChecks()) {
            const QStringList found = check.run(view);
            for (const QString& f : found)
                findings << QStringLiteral("[%1] %2").arg(QLatin1String(check.name), f);
        }
        if (s.language == Language::English) {
            for (const auto& t : view.texts)
                englishTexts.insert(t.item, t.text);
        }
        for (const QString& f : std::as_const(findings))
            qInfo().noquote() << "FINDING" << f;
        QVERIFY2(findings.isEmpty(),
                 qPrintable(QStringLiteral("%1 findings, listed above").arg(findings.size())));
    }

    static void addRows(const char* const* names, std::size_t count, bool dialogs)
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<State>("state");
        QList<State> states;
        for (QSize size : {kSmallest, kLarge}) {
            for (Theme theme : {Theme::Dark, Theme::Light}) {
                for (Language language : {Language::English, Language::Turkish})
                    states << State{size, theme, language, 100};
            }
        }
        for (Language language : {Language::English, Language::Turkish})
            states << State{kSmallest, Theme::Dark, language, 120};
        for (const State& s : states) {
            if (dialogs && s.size != kSmallest)
                continue;
            for (std::size_t i = 0; i < count; ++i)
                QTest::addRow("%s %s", qPrintable(stateName(s)), names[i])
                    << QString::fromLatin1(names[i]) << s;
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "runs on an X server (tests/support/with-xvfb)");
        kolix::platform::setTimeScale(kTimeScale);
        QVERIFY2(emulator.start(), qPrintable(emulator.errorString()));
        qputenv("KOLIX_PORT", emulator.portPath().toLocal8Bit());
        startFont = QApplication::font();
        startShell();
    }

    void cleanupTestCase()
    {
        shell.reset();
        emulator.stop();
        qunsetenv("KOLIX_PORT");
    }

    void everyPage_data() { addRows(kPages, std::size(kPages), false); }

    void everyPage()
    {
        QFETCH(QString, name);
        QFETCH(State, state);
        apply(state);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage", Q_ARG(QVariant, name)));
        auto* page = qobject_cast<QQuickItem*>(shownPage());
        QVERIFY(page);
        QCOMPARE(page->objectName(), name);
        if (name == QLatin1String("calibration.qml"))
            QVERIFY(unlockCalibrationWithStatus(page));
        if (name == QLatin1String("postProcessing.qml"))
            QVERIFY(showRecordingWithAllSignals(page));
        if (name == QLatin1String("measurements.qml")) {
            auto* plot = page->findChild<QObject*>(QStringLiteral("plotAll"));
            const QQuickItem* value = findItem(page, QStringLiteral("valueField"));
            QVERIFY(plot && value);
            QVERIFY2(waitFor([&] {
                         bool hasData = false;
                         QMetaObject::invokeMethod(plot, "checkIfDataExistsInGraph",
                                                   Q_RETURN_ARG(bool, hasData));
                         return hasData && !value->property("text").toString().isEmpty();
                     }),
                     "the device streams to the plot and the statistics");
        }
        // The menu and the page area: everything but the window's overlay.
        const QImage frame = renderedFrame(window->contentItem());
        checkView(kolix::test::lookAt(window->contentItem(), frame), name, state);
    }

    // The plot tabs not shown are drawn in the theme's own tone, not dark on a light page.
    void inactivePlotTabsFollowTheTheme_data()
    {
        QTest::addColumn<State>("state");
        QTest::newRow("dark") << State{kSmallest, Theme::Dark, Language::English, 100};
        QTest::newRow("light") << State{kSmallest, Theme::Light, Language::English, 100};
    }

    void inactivePlotTabsFollowTheTheme()
    {
        QFETCH(State, state);
        apply(state);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("measurements.qml"))));
        auto* page = qobject_cast<QQuickItem*>(shownPage());
        QVERIFY(page);
        const QQuickItem* tabs = findItem(page, QStringLiteral("plotTabs"));
        QVERIFY(tabs);
        const QImage frame = renderedFrame(window->contentItem());
        const double pageTone = kolix::test::relativeLuminance(window->color());
        QList<const QQuickItem*> buttons;
        findAll(tabs, "QQuickTabButton", buttons);
        QCOMPARE(buttons.size(), 5);
        for (const QQuickItem* tab : std::as_const(buttons)) {
            if (tab->property("checked").toBool())
                continue;
            const double tabTone = toneOf(frame, tab);
            QVERIFY2(std::abs(tabTone - pageTone) < kOtherTone,
                     qPrintable(QStringLiteral("tab \"%1\": luminance %2 on a page of %3")
                                    .arg(tab->property("text").toString())
                                    .arg(tabTone)
                                    .arg(pageTone)));
        }
    }

    // The line the post-processing plot draws across at value 0 stands out from the plot's
    // own background in either theme.
    void plotZeroLineFollowsTheTheme_data()
    {
        QTest::addColumn<State>("state");
        QTest::newRow("dark") << State{kSmallest, Theme::Dark, Language::English, 100};
        QTest::newRow("light") << State{kSmallest, Theme::Light, Language::English, 100};
    }

    void plotZeroLineFollowsTheTheme()
    {
        QFETCH(State, state);
        apply(state);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("postProcessing.qml"))));
        auto* page = qobject_cast<QQuickItem*>(shownPage());
        QVERIFY(page && showRecordingWithAllSignals(page));
        auto* plot = page->findChild<CustomPlotItem*>(QStringLiteral("postProcessingPlot"));
        QVERIFY(plot);
        const QImage frame = renderedFrame(window->contentItem());
        const double dpr = window->devicePixelRatio();
        const QCPAxisRect* axes = plot->customPlot()->axisRect();
        const QRect area = QRectF(plot->mapRectToScene(QRectF(axes->rect())).topLeft() * dpr,
                                  QSizeF(axes->rect().size()) * dpr)
                               .toAlignedRect()
                               .adjusted(2, 2, -2, -2);
        const QColor background = kolix::test::dominantColor(frame, area);
        const double zeroY =
            plot->mapToScene(QPointF(0, plot->customPlot()->yAxis->coordToPixel(0.0))).y() * dpr;
        QVERIFY(area.top() < zeroY && zeroY < area.bottom());
        // The line may fall on either row next to its coordinate.
        double best = 1.0;
        for (const int y : {int(std::floor(zeroY)), int(std::ceil(zeroY))}) {
            const QColor line =
                kolix::test::dominantColor(frame, QRect(area.left(), y, area.width(), 1));
            best = std::max(best, kolix::test::contrastRatio(line, background));
        }
        QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("zero line contrast %1").arg(best)));
    }

    void everyDialog_data() { addRows(kDialogs, std::size(kDialogs), true); }

    void everyDialog()
    {
        QFETCH(QString, name);
        QFETCH(State, state);
        apply(state);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("analogInputs.qml"))));
        QObject* dialog = window->findChild<QObject*>(name);
        QVERIFY(dialog);
        if (name == QLatin1String("warningDialog")) {
            // The way every warning reaches the user, with the text of a silent device.
            emit shell->controller().showWarningMessage(
                QCoreApplication::translate("MainWindow", "Warning"),
                QCoreApplication::translate("MainWindow",
                                            "Device does not respond.\n\nPlease restart your "
                                            "device and try again."));
        } else {
            QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        }
        QVERIFY(waitFor([&] { return dialog->property("opened").toBool(); }, kFrameTimeoutMs));
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        QQuickItem* popupItem = content->parentItem();
        QVERIFY(popupItem);
        const QImage frame = renderedFrame(popupItem);
        // Closed whatever the outcome, so that the next row starts on a bare window.
        const auto closeDialog = qScopeGuard([&] {
            QMetaObject::invokeMethod(dialog, "close");
            waitFor([&] { return !dialog->property("visible").toBool(); }, kFrameTimeoutMs);
        });
        // A dialog is drawn in the theme's own tone: no white box in the dark theme.
        const double dialogTone = toneOf(frame, popupItem);
        const double pageTone = kolix::test::relativeLuminance(window->color());
        QStringList toneFindings;
        if (std::abs(dialogTone - pageTone) >= kOtherTone)
            toneFindings << QStringLiteral(
                                "[in the theme's tone] dialog luminance %1 on a page of %2")
                                .arg(dialogTone)
                                .arg(pageTone);
        // Checked while open: the checks read the live geometry.
        checkView(kolix::test::lookAt(popupItem, frame), name, state, toneFindings);
    }
};

QTEST_MAIN(TestRealWindow)
#include "tst_real_window.moc"
