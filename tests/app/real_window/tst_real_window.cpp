// The program in a real window on a virtual X server, connected to the device emulator: every
// page and dialog in both themes, both languages, two window sizes and a larger font, and the
// states users are in on them (recording, a list open, a hover label, Qt's widget dialogs),
// checked from the item and widget trees against the frame really rendered. A screenshot of
// each state is written beside the test for a person to look through.
#include "app/program_shell.h"
#include "page_checks.h"
#include "platform/timescale.h"
#include "plot/customplotitem.h"
#include "plot_checks.h"
#include "settings/settingsmanager.h"
#include "tests/controller/fixture/link_sync.h"
#include "tests/support/main_window_pages.h"
#include "tests/support/shown_file_dialogs.h"
#include "tools/emulator/device_emulator.h"
#include "widget_checks.h"
#include "x_keyboard.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using kolix::test::PageView;

constexpr double kTimeScale = 0.2;
// Generous bounds for a device exchange and a rendered frame under ASan on a loaded machine.
constexpr int kExchangeTimeoutMs = 30000;
// An empty folder never fills a list: how long to wait for a folder's files to be listed.
constexpr int kFolderListedMs = 1000;
constexpr int kFrameTimeoutMs = 5000;
constexpr int kMaxSettleFrames = 20;
using kolix::test::kOtherTone;

const QString kCalibrationCode = QStringLiteral("8053qpn");
// As long a channel name as a user may give: it must show whole wherever it appears.
const QString kLongChannelName = QStringLiteral("Temperatur");
// How many characters of notes a recording keeps.
constexpr int kNotesLimit = 140;
// What a user writes into the notes of a recording.
const QString kRecordNote = QStringLiteral("Load cell, 2nd run");
// As long a note as a recording keeps, with the words a user writes.
const QString kLongRecordNote =
    QStringLiteral("Load cell 2 on the press frame, preload 20 kN, room at 23 C, bridge "
                   "excitation 5 V, second run after re-zeroing; operator checked cables.")
        .left(kNotesLimit);

// What a user types into the notes, word after word, far past what a recording keeps.
QString typedWords(int count)
{
    QString words;
    for (int i = 1; i <= count; ++i)
        words += QStringLiteral("w%1 ").arg(i, 3, 10, QLatin1Char('0'));
    return words;
}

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

// Every page of the menu, and after a "+" the states of a page that users are in: a channel
// configured as a strain gage with its connection list open, recording enabled with the
// statistics filters at their longest names, a recording in progress, the plot's hover label.
// The measurement page is visited while the device streams; the post-processing page after a
// theme switch, and once empty.
const QStringList kPages = {QStringLiteral("analogInputs.qml"),
                            QStringLiteral("analogInputs.qml+strainGage"),
                            QStringLiteral("measurements.qml"),
                            QStringLiteral("measurements.qml+recordingEnabled"),
                            QStringLiteral("measurements.qml+recording"),
                            QStringLiteral("measurements.qml+hoverLabel"),
                            QStringLiteral("measurements.qml+hoverLabelAtCorner"),
                            QStringLiteral("measurements.qml+longNote"),
                            QStringLiteral("recordZEB.qml"),
                            QStringLiteral("recordZEB.qml+recordingEnabled"),
                            QStringLiteral("postProcessing.qml"),
                            QStringLiteral("appSettings.qml"),
                            QStringLiteral("updates.qml"),
                            QStringLiteral("about.qml"),
                            QStringLiteral("calibration.qml")};
// The window's dialogs and the start page's message, opened over the start page.
const QStringList kDialogs = {QStringLiteral("warningDialog"),
                              QStringLiteral("channelSelectionDialog"),
                              QStringLiteral("connectDialog"), QStringLiteral("disconnectDialog"),
                              QStringLiteral("flashWrittenMessage")};
// Qt's widget dialogs the program opens (every file dialog, and the box that ends a firmware
// update), with the page they are opened from.
const QList<std::pair<QString, QString>> kWidgetDialogs = {
    {QStringLiteral("openCsvDialog"), QStringLiteral("analogInputs.qml")},
    {QStringLiteral("saveConfigurationDialog"), QStringLiteral("analogInputs.qml")},
    {QStringLiteral("loadConfigurationDialog"), QStringLiteral("analogInputs.qml")},
    {QStringLiteral("graphSaveDialog"), QStringLiteral("measurements.qml")},
    {QStringLiteral("pdfDialog"), QStringLiteral("postProcessing.qml")},
    {QStringLiteral("firmwareDialog"), QStringLiteral("updates.qml")},
    {QStringLiteral("calibrationFileDialog"), QStringLiteral("calibration.qml")},
    {QStringLiteral("firmwareInformation"), QStringLiteral("updates.qml")}};

struct State
{
    QSize size;
    Theme theme;
    Language language;
    int fontPercent;
};

// A file the user opens for post-processing from the open dialog: what it holds, and how the
// dialog is opened and answered.
struct RecordingFile
{
    QString name;
    QByteArray contents;
    bool clickButton = false;
    bool typedPath = false;
};

// A recording without rows: refused with a warning.
const RecordingFile kEmptyRecording{QStringLiteral("empty.csv"), {}};
// A recording saved again as UTF-16 by an editor, its whole path typed: refused with a warning
// that names the path.
const RecordingFile kUtf16Recording{
    QStringLiteral("utf16.csv"),
    QByteArray("\xFF\xFE") +
        QByteArray(reinterpret_cast<const char*>(u"Save time: 05.12.2026 17.30.00\nNotes: \n"),
                   int(sizeof(u"Save time: 05.12.2026 17.30.00\nNotes: \n") - sizeof(char16_t))),
    true, true};
// A recording of two channels: the channel selection asks which to load.
const RecordingFile kTwoChannelRecording{
    QStringLiteral("run.csv"),
    "\xEF\xBB\xBFSave time: 05.12.2026 17.30.00\nNotes: keys\n\n"
    "Time;Sample;Inlet [V];Middle [V];Outlet [V];Exit [V]\n\n"
    "2026-12-05T17:30:00.000;0.000;1.5000;;-2.0000;\n",
    true, false};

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

// Undoes what a row set up, last step first, however the row ends.
class Undo
{
public:
    Undo() = default;
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;
    ~Undo()
    {
        while (!m_steps.isEmpty())
            m_steps.takeLast()();
    }
    void add(std::function<void()> step) { m_steps << std::move(step); }

private:
    QList<std::function<void()>> m_steps;
};

} // namespace

// Counts the key presses a window is handed, wherever it sends them then.
class KeyPressCounter : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        return QObject::eventFilter(watched, event);
    }
};

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(RecordingFile)

class TestRealWindow : public QObject
{
    Q_OBJECT

    kolix::emu::DeviceEmulator emulator;
    std::unique_ptr<kolix::app::ProgramShell> shell;
    QQuickWindow* window = nullptr;
    QFont startFont;
    QHash<QQuickItem*, QString> englishTexts;
    QHash<QString, QString> englishWidgetTexts;
    QString screenshotDir = QStringLiteral(KOLIX_SCREENSHOT_DIR);
    kolix::test::XKeyboard keys;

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

    // The program closed and started again on the stored settings, every page new.
    void startAgain()
    {
        window = nullptr;
        shell.reset();
        englishTexts.clear();
        startShell();
    }

    void apply(const State& s)
    {
        // A new font size takes full effect at the next start: store it and start again. A
        // start whose connect failed (its row failed for it) is made again, so that the states
        // after it are looked at on a connected device rather than all failing for that one.
        const bool newFont = settings().ui_fontSizeMultiplier() != s.fontPercent;
        if (newFont || !shell->controller().isDeviceConnected()) {
            if (newFont) {
                settings().set_ui_fontSizeMultiplier(s.fontPercent);
                settings().saveSettings();
            }
            startAgain();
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

    // The window in state `s` showing the page `pageName`.
    void showPageIn(const State& s, const QString& pageName, QQuickItem*& page)
    {
        apply(s);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage", Q_ARG(QVariant, pageName)));
        page = qobject_cast<QQuickItem*>(shownPage());
        QVERIFY(page);
    }

    // The window in state `s` on its start page, and its dialog `name`.
    void dialogOverStartPage(const QString& name, const State& s, QObject*& dialog)
    {
        QQuickItem* page = nullptr;
        showPageIn(s, QStringLiteral("analogInputs.qml"), page);
        if (QTest::currentTestFailed())
            return;
        dialog = window->findChild<QObject*>(name);
        QVERIFY2(dialog, qPrintable(name));
    }

    // After a widget dialog the window has the keyboard again, so that its own dialogs answer
    // Return: the next warning goes with it.
    void verifyKeyboardIsBack()
    {
        QVERIFY2(keyboardComesToTheWindow(), "the window did not get the keyboard back");
        QObject* warning = window->findChild<QObject*>(QStringLiteral("warningDialog"));
        QVERIFY(warning);
        emit shell->controller().showWarningMessage(QStringLiteral("Warning"),
                                                    QStringLiteral("Return closes this."));
        QVERIFY(waitFor([&] { return warning->property("opened").toBool(); }, kFrameTimeoutMs));
        const QStringList mark = focusMarkFindings(warning);
        QTest::keyClick(window, Qt::Key_Return);
        const bool answered =
            waitFor([&] { return !warning->property("visible").toBool(); }, kFrameTimeoutMs);
        if (!answered)
            QMetaObject::invokeMethod(warning, "close");
        QVERIFY2(answered, "Return did not answer the warning");
        verifyNone(mark);
    }

    // The smallest dark window started anew, so that the calibration page is locked again, with
    // the X server's keyboard ready to type.
    void startLockedWithKeyboard()
    {
        QVERIFY2(keys.isReady(), qPrintable(keys.errorString()));
        apply(State{kSmallest, Theme::Dark, Language::English, 100});
        if (QTest::currentTestFailed())
            return;
        startAgain();
    }

    // The window becomes, within a frame's wait, the one the X server sends the keys to.
    bool keyboardComesToTheWindow()
    {
        return waitFor([&] { return QGuiApplication::focusWindow() == window; }, kFrameTimeoutMs);
    }

    // The window asks for the keyboard and has it.
    bool windowHasTheKeyboard()
    {
        window->requestActivate();
        return keyboardComesToTheWindow();
    }

    QColor themeColour(const char* role)
    {
        auto& engine = shell->engine();
        auto* theme = engine.singletonInstance<QObject*>(qmlTypeId("ThemeModule", 1, 0, "Theme"));
        return theme ? theme->property(role).value<QColor>() : QColor();
    }

    // The control of `dialog` that has the keyboard focus shows it: the control says so, and
    // a button's mark, a ring in the theme's mark colour at its edge, is in the frame drawn.
    QStringList focusMarkFindings(QObject* dialog)
    {
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        if (!content || !content->parentItem())
            return {QStringLiteral("the dialog has no content")};
        const QImage frame = renderedFrame(content->parentItem());
        QQuickItem* focused = window->activeFocusItem();
        if (!focused || !content->parentItem()->isAncestorOf(focused))
            return {QStringLiteral("the focus is not in the dialog but on %1")
                        .arg(focused ? kolix::test::describe(focused) : QStringLiteral("nothing"))};
        if (!focused->property("visualFocus").toBool())
            return {QStringLiteral("no mark on %1, which has the focus (reason %2)")
                        .arg(kolix::test::describe(focused),
                             focused->property("focusReason").toString())};
        if (!focused->inherits("QQuickAbstractButton"))
            return {};
        const QColor mark = themeColour("focusMark");
        const qreal dpr = window->devicePixelRatio();
        const QRectF scene =
            focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
        const QRect outer = QRectF(scene.topLeft() * dpr, scene.size() * dpr)
                                .adjusted(-4 * dpr, -4 * dpr, 4 * dpr, 4 * dpr)
                                .toAlignedRect();
        const QRect inner = outer.adjusted(7 * dpr, 7 * dpr, -7 * dpr, -7 * dpr);
        int marked = 0;
        for (int y = outer.top(); y <= outer.bottom(); ++y) {
            for (int x = outer.left(); x <= outer.right(); ++x) {
                if (!inner.contains(x, y) && frame.rect().contains(x, y) &&
                    QColor(frame.pixel(x, y)) == mark)
                    ++marked;
            }
        }
        const int perimeter = 2 * (outer.width() + outer.height());
        if (marked < perimeter)
            return {QStringLiteral("%1 pixels of the mark colour %2 around %3, want %4")
                        .arg(marked)
                        .arg(mark.name(), kolix::test::describe(focused))
                        .arg(perimeter)};
        return {};
    }

    // A file chosen in the open dialog the way a user does, by typing and Return, the dialog
    // opened by the drawer's button, clicked, or else by the program. The program answers
    // the file (a warning, the channel selection) while the file dialog closes.
    void openRecordingByKeyboard(const RecordingFile& recording)
    {
        QString folderUrl;
        QMetaObject::invokeMethod(window->property("viewModel").value<QObject*>(),
                                  "getDataFolderPath", Q_RETURN_ARG(QString, folderUrl));
        QFile file(QUrl(folderUrl).toLocalFile() + QLatin1Char('/') + recording.name);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.fileName()));
        file.write(recording.contents);
        file.close();
        if (recording.clickButton) {
            const QQuickItem* button =
                findItem(window->contentItem(), QStringLiteral("openMeasurementButton"));
            QVERIFY(button);
            QVERIFY(keys.click(window->mapToGlobal(
                button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint())));
        } else {
            QObject* open = window->findChild<QObject*>(QStringLiteral("openCsvDialog"));
            QVERIFY(open);
            QVERIFY(QMetaObject::invokeMethod(open, "open"));
        }
        QFileDialog* fileDialog = nullptr;
        QVERIFY(waitFor([&] { return (fileDialog = kolix::test::shownFileDialog()) != nullptr; },
                        kFrameTimeoutMs));
        QVERIFY(
            waitFor([&] { return QGuiApplication::focusWindow() == fileDialog->windowHandle(); },
                    kFrameTimeoutMs));
        QVERIFY(keys.type(recording.typedPath ? file.fileName() : recording.name));
        QVERIFY(keys.press("Return"));
        const bool closed =
            waitFor([] { return !kolix::test::shownFileDialog(); }, kFrameTimeoutMs);
        if (!closed)
            fileDialog->reject();
        QVERIFY2(closed, "Return did not answer the file dialog");
    }

    // The pointer where it covers nothing that reacts to it: the menu below its rows.
    // Below the drawer's rows and above its file buttons, where nothing answers a hovering
    // pointer: the buttons move up while the window says it is reconnecting, so the place is
    // taken from them rather than from the window's edge.
    QPoint restingPointer() const
    {
        const QQuickItem* files =
            findItem(window->contentItem(), QStringLiteral("openMeasurementButton"));
        const int filesTop =
            files ? int(files->mapToScene(QPointF(0, 0)).y()) : window->height() - 120;
        return QPoint(40, filesTop - 40);
    }

    // A pointer that comes from elsewhere and stops at `item`'s point `at`.
    void pointAt(const QQuickItem* item, QPointF at)
    {
        QTest::mouseMove(window, restingPointer());
        QTest::mouseMove(window, item->mapToScene(at).toPoint());
    }

    // Sets a setting by its name and puts it back when the row ends.
    void setFor(Undo& undo, const QByteArray& name, const QVariant& value)
    {
        QObject* s = &settings();
        const QVariant before = s->property(name);
        QVERIFY2(before.isValid(), name.constData());
        if (before == value)
            return;
        s->setProperty(name, value);
        undo.add([s, name, before] { s->setProperty(name, before); });
    }

    // The entry of a list that takes the most room in its font, in the language shown.
    static int widestEntry(QObject* list)
    {
        const QFontMetricsF metrics(list->property("font").value<QFont>());
        int widest = 0;
        qreal widestAdvance = -1;
        for (int i = 0; i < list->property("count").toInt(); ++i) {
            QString text;
            QMetaObject::invokeMethod(list, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
            if (metrics.horizontalAdvance(text) > widestAdvance) {
                widestAdvance = metrics.horizontalAdvance(text);
                widest = i;
            }
        }
        return widest;
    }

    static void clickButton(const QQuickItem* page, const QString& name)
    {
        QObject* button = findItem(page, name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY(button->property("enabled").toBool());
        QMetaObject::invokeMethod(button, "clicked");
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
    static QQuickItem* findItem(const QQuickItem* root, const QString& name)
    {
        const auto children = root->childItems();
        for (QQuickItem* child : children) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = findItem(child, name))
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

    void saveScreenshot(const QImage& frame, const QString& name, const State& s) const
    {
        QDir().mkpath(screenshotDir);
        frame.save(screenshotDir + QLatin1Char('/') + stateName(s) + QLatin1Char('-') +
                   QString(name).remove(QLatin1String(".qml")) + QStringLiteral(".png"));
    }

    // Renders what is under `root`, keeps a screenshot and returns what the checks found, each
    // led by the check's name; the plots shown are checked too.
    QStringList look(QQuickItem* root, const QString& name, const State& s,
                     QImage* shownFrame = nullptr)
    {
        const QImage frame = renderedFrame(root);
        if (shownFrame)
            *shownFrame = frame;
        PageView view = kolix::test::lookAt(root, frame);
        view.name = name;
        view.turkish = s.language == Language::Turkish;
        view.englishTexts = &englishTexts;
        view.userTexts = {kLongChannelName, kRecordNote, kLongRecordNote};
        saveScreenshot(frame, name, s);
        QStringList findings;
        for (const auto& check : kolix::test::pageChecks()) {
            const QStringList found = check.run(view);
            for (const QString& f : found)
                findings << QStringLiteral("[%1] %2").arg(QLatin1String(check.name), f);
        }
        QList<const QQuickItem*> plots;
        findAll(root, "CustomPlotItem", plots);
        for (const QQuickItem* plot : std::as_const(plots)) {
            if (plot->isVisible()) {
                const QStringList found =
                    kolix::test::tickLabelsApart(*static_cast<const CustomPlotItem*>(plot));
                for (const QString& f : found)
                    findings << QStringLiteral("[tick labels apart] %1").arg(f);
            }
        }
        if (s.language == Language::English) {
            for (const auto& t : view.texts)
                englishTexts.insert(t.item, t.text);
        }
        return findings;
    }

    static void verifyNone(const QStringList& findings)
    {
        for (const QString& f : findings)
            qInfo().noquote() << "FINDING" << f;
        QVERIFY2(findings.isEmpty(),
                 qPrintable(QStringLiteral("%1 findings, listed above").arg(findings.size())));
    }

    // ---- the states users are in ------------------------------------------------------

    // Channel 1 measures a strain gage, with the connection whose name is the longest: the
    // page as the user configured it, then its list open.
    void lookAtStrainGage(QQuickItem* page, const QString& name, const State& s, Undo& undo,
                          QStringList& findings)
    {
        setFor(undo, "ain_type_1", 2);
        setFor(undo, "bridge_type_1", 1);
        QObject* list = nullptr;
        QVERIFY(waitFor(
            [&] {
                list = findItem(page, QStringLiteral("strainList"));
                return list && list->property("visible").toBool();
            },
            kFrameTimeoutMs));
        setFor(undo, "strain_type_1", widestEntry(list));
        findings << look(window->contentItem(), name, s);

        auto* popup = list->property("popup").value<QObject*>();
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "open");
        undo.add([popup] {
            QMetaObject::invokeMethod(popup, "close");
            waitFor([&] { return !popup->property("visible").toBool(); }, kFrameTimeoutMs);
        });
        QVERIFY(waitFor([&] { return popup->property("opened").toBool(); }, kFrameTimeoutMs));
        auto* content = popup->property("contentItem").value<QQuickItem*>();
        QVERIFY(content && content->parentItem());
        findings << look(content->parentItem(), name + QStringLiteral("-list"), s);
    }

    // Recording enabled and a channel chosen for it; on the measurement page every shown
    // channel's filter at the choice with the longest name.
    void enableRecording(const QQuickItem* page, Undo& undo)
    {
        setFor(undo, "record_enable", true);
        setFor(undo, "save_ain1_enable", true);
        if (page->objectName() != QLatin1String("measurements.qml"))
            return;
        for (int channel = 1; channel <= 4; ++channel) {
            const QQuickItem* box = findItem(page, QStringLiteral("statisticsBox%1").arg(channel));
            QVERIFY(box);
            if (!box->isVisible())
                continue;
            QObject* filter = findItem(box, QStringLiteral("filterList"));
            QVERIFY(filter);
            if (filter->property("enabled").toBool())
                setFor(undo, QByteArray("digital_filter_") + QByteArray::number(channel),
                       widestEntry(filter));
        }
    }

    void startRecording(const QQuickItem* page, Undo& undo)
    {
        QObject* model = page->property("viewModel").value<QObject*>();
        QObject* notes = findItem(page, QStringLiteral("notesArea"));
        QVERIFY(model && notes);
        notes->setProperty("text", kRecordNote);
        clickButton(page, QStringLiteral("saveToFileButton"));
        // Stopped before the page is left: leaving it would end the recording with a warning.
        undo.add([page, model] {
            if (model->property("isRecordingInProgress").toBool())
                clickButton(page, QStringLiteral("stopSavingButton"));
        });
        QVERIFY(waitFor([&] { return model->property("isRecordingInProgress").toBool(); }));
    }

    // Plotting paused and the pointer resting on the first channel's plot, at `at` of its
    // width and height.
    void showHoverLabel(const QQuickItem* page, Undo& undo, QPointF at = QPointF(0.5, 0.5))
    {
        QObject* model = page->property("viewModel").value<QObject*>();
        QObject* tabs = findItem(page, QStringLiteral("plotTabs"));
        const QQuickItem* plot = findItem(page, QStringLiteral("plotCh1"));
        const QQuickItem* label = findItem(page, QStringLiteral("hoverInfo"));
        QVERIFY(model && tabs && plot && label);
        tabs->setProperty("currentIndex", 0);
        clickButton(page, QStringLiteral("playPauseButton"));
        undo.add([this, page, model] {
            QTest::mouseMove(window, restingPointer());
            if (!model->property("isPlottingActive").toBool())
                clickButton(page, QStringLiteral("playPauseButton"));
        });
        QVERIFY(waitFor([&] { return !model->property("isPlottingActive").toBool(); }));
        pointAt(plot, QPointF(plot->width() * at.x(), plot->height() * at.y()));
        QVERIFY2(waitFor([&] { return label->isVisible(); }, kFrameTimeoutMs),
                 "the hover label shows");
    }

    // The hover label lies within the plot it tells about, wherever the pointer rests.
    static QStringList hoverLabelInsidePlot(const QQuickItem* page)
    {
        const QQuickItem* plot = findItem(page, QStringLiteral("plotCh1"));
        const QQuickItem* label = findItem(page, QStringLiteral("hoverInfo"));
        if (!plot || !label)
            return {QStringLiteral("no plot or hover label")};
        const QRectF plotRect = plot->mapRectToScene(QRectF(0, 0, plot->width(), plot->height()));
        const QRectF labelRect =
            label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        if (plotRect.adjusted(-1, -1, 1, 1).contains(labelRect))
            return {};
        return {QStringLiteral("hover label at (%1,%2 %3x%4) leaves the plot (%5,%6 %7x%8)")
                    .arg(labelRect.x())
                    .arg(labelRect.y())
                    .arg(labelRect.width())
                    .arg(labelRect.height())
                    .arg(plotRect.x())
                    .arg(plotRect.y())
                    .arg(plotRect.width())
                    .arg(plotRect.height())};
    }

    // A note as long as a recording keeps: it wraps inside its field, and the column beside
    // the plots keeps the width it had without it.
    QStringList writeLongNote(const QQuickItem* page, Undo& undo)
    {
        auto* notes = findItem(page, QStringLiteral("notesArea"));
        const QQuickItem* plots = findItem(page, QStringLiteral("plotArea"));
        if (!notes || !plots)
            return {QStringLiteral("no notes field or plot area")};
        renderedFrame(window->contentItem());
        const qreal notesWidth = notes->width();
        const qreal plotsWidth = plots->width();
        const QString before = notes->property("text").toString();
        notes->setProperty("text", kLongRecordNote);
        undo.add([notes, before] { notes->setProperty("text", before); });
        renderedFrame(window->contentItem());
        QStringList findings;
        if (std::abs(notes->width() - notesWidth) > 1 || std::abs(plots->width() - plotsWidth) > 1)
            findings << QStringLiteral("the note widens its field from %1 to %2, the plots go "
                                       "from %3 to %4 wide")
                            .arg(notesWidth)
                            .arg(notes->width())
                            .arg(plotsWidth)
                            .arg(plots->width());
        if (notes->property("contentWidth").toReal() > notes->width() + 1)
            findings << QStringLiteral("the note does not wrap inside its field");
        return findings;
    }

    // Post-processing: the empty plot at the page's first visit, then a recording shown after
    // a switch of the theme, with the pointer moved across the plot once (which takes the
    // plotting library's crosshair away, so the plot's own line at 0 shows).
    void lookAtPostProcessing(QQuickItem* page, const QString& name, const State& s,
                              QStringList& findings)
    {
        auto* plot = page->findChild<CustomPlotItem*>(QStringLiteral("postProcessingPlot"));
        QVERIFY(plot);
        if (!plot->checkIfDataExistsInGraph())
            findings << look(window->contentItem(), name + QStringLiteral("+empty"), s);
        QVERIFY(showRecordingWithAllSignals(page));
        settings().set_ui_themeIndex(1 - int(s.theme));
        renderedFrame(window->contentItem());
        settings().set_ui_themeIndex(int(s.theme));
        pointAt(plot, QPointF(plot->width() / 2, plot->height() / 2));
        QTest::mouseMove(window, restingPointer());
        QImage frame;
        findings << look(window->contentItem(), name, s, &frame);
        for (const QString& f :
             kolix::test::zeroLineStandsOut(*plot, frame, window->devicePixelRatio()))
            findings << QStringLiteral("[zero line stands out] %1").arg(f);
    }

    // ---- widget dialogs -----------------------------------------------------------------

    QStringList lookAtWidgetDialog(const QString& name, QWidget* dialog, const State& s)
    {
        if (!QTest::qWaitForWindowExposed(dialog))
            return {QStringLiteral("dialog %1 not shown").arg(name)};
        // A file dialog lists its folder from a thread of its own: look once the files are in.
        if (const auto* files = dialog->findChild<QTreeView*>(); files && files->model())
            waitFor([&] { return files->model()->rowCount(files->rootIndex()) > 0; },
                    kFolderListedMs);
        QTest::qWait(50);
        kolix::test::WidgetView view;
        view.name = name;
        view.dialog = dialog;
        view.frame = dialog->grab().toImage();
        view.window = window->geometry();
        view.windowColor = window->color();
        view.turkish = s.language == Language::Turkish;
        view.englishTexts = &englishWidgetTexts;
        // The screen as the user sees it: the dialog where it opened over the window.
        saveScreenshot(
            window->screen()
                ->grabWindow(0, window->x(), window->y(), window->width(), window->height())
                .toImage(),
            name, s);
        return kolix::test::widgetDialogFindings(view);
    }

    // The box a finished firmware update shows, looked at while it waits for the user.
    QStringList lookAtFirmwareInformation(const QQuickItem* page, const State& s)
    {
        QStringList findings;
        bool looked = false;
        QTimer::singleShot(0, this, [&] {
            QWidget* box = nullptr;
            waitFor(
                [&] {
                    box = QApplication::activeModalWidget();
                    return qobject_cast<QMessageBox*>(box) && box->isVisible();
                },
                kFrameTimeoutMs);
            if (auto* messageBox = qobject_cast<QMessageBox*>(box)) {
                findings = lookAtWidgetDialog(QStringLiteral("firmwareInformation"), box, s);
                looked = true;
                messageBox->accept();
            }
        });
        QMetaObject::invokeMethod(&shell->controller(), "process_finish", Q_ARG(int, 0));
        if (!looked)
            findings << QStringLiteral("no information box");
        // The page repeats the loader's line in its own box.
        QObject* resultBox = page->findChild<QObject*>(QStringLiteral("resultBox"));
        if (resultBox &&
            waitFor([&] { return resultBox->property("opened").toBool(); }, kFrameTimeoutMs)) {
            QMetaObject::invokeMethod(resultBox, "close");
            waitFor([&] { return !resultBox->property("visible").toBool(); }, kFrameTimeoutMs);
        }
        return findings;
    }

    static QList<State> statesToLookAt(bool dialogs)
    {
        QList<State> states;
        for (QSize size : {kSmallest, kLarge}) {
            if (dialogs && size != kSmallest)
                continue;
            for (Theme theme : {Theme::Dark, Theme::Light}) {
                for (Language language : {Language::English, Language::Turkish})
                    states << State{size, theme, language, 100};
            }
        }
        for (Theme theme : {Theme::Dark, Theme::Light}) {
            for (Language language : {Language::English, Language::Turkish})
                states << State{kSmallest, theme, language, 120};
        }
        return states;
    }

    static void addRows(const QStringList& names, bool dialogs)
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<State>("state");
        for (const State& s : statesToLookAt(dialogs)) {
            for (const QString& name : names)
                QTest::addRow("%s %s", qPrintable(stateName(s)), qPrintable(name)) << name << s;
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

    void everyPage_data() { addRows(kPages, false); }

    void everyPage()
    {
        QFETCH(QString, name);
        QFETCH(State, state);
        apply(state);
        if (QTest::currentTestFailed())
            return;
        const QString pageName = name.section(QLatin1Char('+'), 0, 0);
        const QString userState = name.section(QLatin1Char('+'), 1);
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage", Q_ARG(QVariant, pageName)));
        auto* page = qobject_cast<QQuickItem*>(shownPage());
        QVERIFY(page);
        QCOMPARE(page->objectName(), pageName);
        QStringList findings;
        Undo undo;
        if (pageName == QLatin1String("calibration.qml"))
            QVERIFY(unlockCalibrationWithStatus(page));
        if (pageName == QLatin1String("measurements.qml")) {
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
        if (userState == QLatin1String("recordingEnabled") ||
            userState == QLatin1String("recording"))
            enableRecording(page, undo);
        if (userState == QLatin1String("recording"))
            startRecording(page, undo);
        if (userState == QLatin1String("hoverLabel"))
            showHoverLabel(page, undo);
        // Near the plot's lower right corner, where the label would run over the controls.
        if (userState == QLatin1String("hoverLabelAtCorner")) {
            showHoverLabel(page, undo, QPointF(0.97, 0.95));
            findings << hoverLabelInsidePlot(page);
        }
        if (userState == QLatin1String("longNote"))
            findings << writeLongNote(page, undo);
        if (QTest::currentTestFailed())
            return;
        // The menu and the page area (with what the window's overlay shows over them).
        if (userState == QLatin1String("strainGage"))
            lookAtStrainGage(page, name, state, undo, findings);
        else if (pageName == QLatin1String("postProcessing.qml"))
            lookAtPostProcessing(page, name, state, findings);
        else
            findings << look(window->contentItem(), name, state);
        if (QTest::currentTestFailed())
            return;
        verifyNone(findings);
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
        QQuickItem* page = nullptr;
        showPageIn(state, QStringLiteral("measurements.qml"), page);
        if (QTest::currentTestFailed())
            return;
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

    // Paused on the measurement page, then something else happens: the play button, the time
    // slider, the zoom-axis choice, "Save Graphic" and the plots show one state, the one the
    // event leaves. Playing zooms on Y only, since the following window holds the x range.
    void onePauseState_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("playing");
        QTest::newRow("another page and back") << QStringLiteral("page") << true;
        QTest::newRow("language switched") << QStringLiteral("language") << false;
        QTest::newRow("theme switched") << QStringLiteral("theme") << false;
        QTest::newRow("recording started") << QStringLiteral("recordingStart") << true;
        QTest::newRow("recording stopped") << QStringLiteral("recordingStop") << false;
        QTest::newRow("reconnected") << QStringLiteral("reconnect") << true;
    }

    void onePauseState()
    {
        QFETCH(QString, event);
        QFETCH(bool, playing);
        const State state{kSmallest, Theme::Dark, Language::English, 100};
        apply(state);
        if (QTest::currentTestFailed())
            return;
        const QString measurements = QStringLiteral("measurements.qml");
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage", Q_ARG(QVariant, measurements)));
        auto* page = qobject_cast<QQuickItem*>(shownPage());
        QVERIFY(page);
        QObject* model = page->property("viewModel").value<QObject*>();
        QVERIFY(model);
        Undo undo;
        undo.add([this, model] {
            apply(State{kSmallest, Theme::Dark, Language::English, 100});
            QMetaObject::invokeMethod(window, "navigateToPage",
                                      Q_ARG(QVariant, QStringLiteral("measurements.qml")));
            if (!model->property("isPlottingActive").toBool())
                model->setProperty("isPlottingActive", true);
        });
        QVERIFY(waitFor([&] { return model->property("isPlottingActive").toBool(); }));
        if (event == QLatin1String("recordingStart") || event == QLatin1String("recordingStop"))
            enableRecording(page, undo);
        if (event == QLatin1String("recordingStop"))
            startRecording(page, undo);
        clickButton(page, QStringLiteral("playPauseButton"));
        QVERIFY(waitFor([&] { return !model->property("isPlottingActive").toBool(); }));

        if (event == QLatin1String("page")) {
            kolix::test::showPage(window, QStringLiteral("recordZEB.qml"));
            renderedFrame(window->contentItem());
            kolix::test::showPage(window, measurements);
        } else if (event == QLatin1String("language")) {
            apply(State{kSmallest, Theme::Dark, Language::Turkish, 100});
        } else if (event == QLatin1String("theme")) {
            apply(State{kSmallest, Theme::Light, Language::English, 100});
        } else if (event == QLatin1String("recordingStart")) {
            startRecording(page, undo);
        } else if (event == QLatin1String("recordingStop")) {
            clickButton(page, QStringLiteral("stopSavingButton"));
        } else if (event == QLatin1String("reconnect")) {
            shell->controller().disconnectFromDevice();
            QSignalSpy completed(&shell->controller(),
                                 &MainWindow::configurationProcessingCompleted);
            shell->controller().onConnectToDeviceButtonClicked(1);
            QVERIFY(waitFor([&] { return !completed.isEmpty(); }));
            QVERIFY(waitFor([&] { return window->property("isWindowEnabled").toBool(); }));
        }
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shownPage(), page);
        const QImage frame = renderedFrame(window->contentItem());
        saveScreenshot(frame, QStringLiteral("measurements-paused-then-") + event, state);

        QStringList findings;
        const bool shownPlaying = model->property("isPlottingActive").toBool();
        if (shownPlaying != playing)
            findings << QStringLiteral("the page is %1, not %2")
                            .arg(shownPlaying ? QStringLiteral("playing")
                                              : QStringLiteral("paused"),
                                 playing ? QStringLiteral("playing") : QStringLiteral("paused"));
        const QString icon =
            findItem(page, QStringLiteral("playPauseButton"))->property("imgSource").toString();
        if (icon.endsWith(QLatin1String("Pause.png")) != shownPlaying)
            findings << QStringLiteral("the button shows %1").arg(icon);
        for (const char* pausedOnly :
             {"timeSlider", "zoomY", "zoomX", "zoomXY", "saveGraphicButton"}) {
            const QQuickItem* control = findItem(page, QLatin1String(pausedOnly));
            QVERIFY(control);
            if (control->isEnabled() == shownPlaying)
                findings << QStringLiteral("%1 is %2")
                                .arg(QLatin1String(pausedOnly), control->isEnabled()
                                                                    ? QStringLiteral("enabled")
                                                                    : QStringLiteral("disabled"));
        }
        if (shownPlaying && !findItem(page, QStringLiteral("zoomY"))->property("checked").toBool())
            findings << QStringLiteral("playing zooms on more than Y");
        for (const char* name : {"plotCh1", "plotCh2", "plotCh3", "plotCh4", "plotAll"}) {
            const auto* plot =
                static_cast<const CustomPlotItem*>(findItem(page, QLatin1String(name)));
            QVERIFY(plot);
            if (plot->isFollowing() != shownPlaying)
                findings << QStringLiteral("%1 %2 the newest data")
                                .arg(QLatin1String(name), plot->isFollowing()
                                                              ? QStringLiteral("follows")
                                                              : QStringLiteral("does not follow"));
        }
        verifyNone(findings);
    }

    void everyDialog_data() { addRows(kDialogs, true); }

    void everyDialog()
    {
        QFETCH(QString, name);
        QFETCH(State, state);
        QObject* dialog = nullptr;
        dialogOverStartPage(name, state, dialog);
        if (QTest::currentTestFailed())
            return;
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
        // Closed whatever the outcome, so that the next row starts on a bare window.
        const auto closeDialog = qScopeGuard([&] {
            QMetaObject::invokeMethod(dialog, "close");
            waitFor([&] { return !dialog->property("visible").toBool(); }, kFrameTimeoutMs);
        });
        // Checked while open: the checks read the live geometry.
        QImage frame;
        QStringList findings = look(popupItem, name, state, &frame);
        findings << kolix::test::inThemeTone(toneOf(frame, popupItem), window->color());
        verifyNone(findings);
    }

    // Qt's widget dialogs follow the theme and the language as the QML ones do, and open over
    // the window.
    void everyWidgetDialog_data()
    {
        QStringList names;
        for (const auto& [name, page] : kWidgetDialogs)
            names << name;
        addRows(names, true);
    }

    void everyWidgetDialog()
    {
        QFETCH(QString, name);
        QFETCH(State, state);
        apply(state);
        if (QTest::currentTestFailed())
            return;
        QString pageName;
        for (const auto& [dialog, page] : kWidgetDialogs) {
            if (dialog == name)
                pageName = page;
        }
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage", Q_ARG(QVariant, pageName)));
        auto* page = qobject_cast<QQuickItem*>(shownPage());
        QVERIFY(page);
        if (pageName == QLatin1String("calibration.qml"))
            QVERIFY(unlockCalibrationWithStatus(page));
        renderedFrame(window->contentItem());
        if (name == QLatin1String("firmwareInformation")) {
            verifyNone(lookAtFirmwareInformation(page, state));
            return;
        }
        QObject* dialog = window->findChild<QObject*>(name);
        if (!dialog)
            dialog = page->findChild<QObject*>(name);
        QVERIFY2(dialog, qPrintable(name));
        // The user works in the window when the dialog opens.
        QVERIFY(windowHasTheKeyboard());
        QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        QFileDialog* fileDialog = nullptr;
        QVERIFY(waitFor([&] { return (fileDialog = kolix::test::shownFileDialog()) != nullptr; },
                        kFrameTimeoutMs));
        auto closeDialog = qScopeGuard([&] {
            fileDialog->reject();
            waitFor([&] { return !kolix::test::shownFileDialog(); }, kFrameTimeoutMs);
        });
        verifyNone(lookAtWidgetDialog(name, fileDialog, state));
        closeDialog.dismiss();
        fileDialog->reject();
        QVERIFY(waitFor([&] { return !kolix::test::shownFileDialog(); }, kFrameTimeoutMs));
        verifyKeyboardIsBack();
    }

    // The control that has the focus in a dialog shows its mark at every opening of the
    // dialog, and again after Tab and Shift+Tab; a dialog that a file dialog's answer brings
    // up too, once the window has the keyboard back.
    void focusMarkOnEveryOpening_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("page");
        QTest::addColumn<RecordingFile>("recording");
        QTest::addColumn<bool>("keyboardAway");
        const QString start = QStringLiteral("analogInputs.qml");
        for (Theme theme : {Theme::Dark, Theme::Light}) {
            const State s{kSmallest, theme, Language::English, 100};
            const QString tag = stateName(s);
            for (const QString& name : kDialogs) {
                QTest::addRow("%s %s", qPrintable(tag), qPrintable(name))
                    << name << s << start << RecordingFile{} << false;
                QTest::addRow("%s %s, keyboard away and back", qPrintable(tag), qPrintable(name))
                    << name << s << start << RecordingFile{} << true;
            }
            QTest::addRow("%s warningDialog after a file dialog", qPrintable(tag))
                << QStringLiteral("warningDialog") << s << start << kEmptyRecording << false;
            QTest::addRow("%s warningDialog after a typed path on post-processing", qPrintable(tag))
                << QStringLiteral("warningDialog") << s << QStringLiteral("postProcessing.qml")
                << kUtf16Recording << true;
            QTest::addRow("%s channelSelectionDialog after a file dialog", qPrintable(tag))
                << QStringLiteral("channelSelectionDialog") << s << start << kTwoChannelRecording
                << true;
        }
    }

    // The keyboard goes to another window and comes back, as when the desktop gives it back
    // to the window only after the dialog opened (a file dialog's answer), or the user went to
    // another program.
    void keyboardAwayAndBack()
    {
        QDialog elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(waitFor([&] { return QGuiApplication::focusWindow() == elsewhere.windowHandle(); },
                        kFrameTimeoutMs));
        elsewhere.hide();
        QVERIFY(windowHasTheKeyboard());
    }

    void focusMarkOnEveryOpening()
    {
        QFETCH(QString, name);
        QFETCH(State, state);
        QFETCH(QString, page);
        QFETCH(RecordingFile, recording);
        QFETCH(bool, keyboardAway);
        QVERIFY2(keys.isReady(), qPrintable(keys.errorString()));
        QQuickItem* shown = nullptr;
        showPageIn(state, page, shown);
        if (QTest::currentTestFailed())
            return;
        QObject* dialog = window->findChild<QObject*>(name);
        QVERIFY2(dialog, qPrintable(name));
        const auto closeDialog = qScopeGuard([&] {
            QMetaObject::invokeMethod(dialog, "close");
            waitFor([&] { return !dialog->property("visible").toBool(); }, kFrameTimeoutMs);
            if (QObject* box = window->findChild<QObject*>(QStringLiteral("channel1Box")))
                box->setProperty("checked", false);
        });
        QStringList findings;
        for (int opening = 1; opening <= 2; ++opening) {
            QVERIFY(windowHasTheKeyboard());
            if (!recording.name.isEmpty()) {
                openRecordingByKeyboard(recording);
            } else if (name == QLatin1String("warningDialog")) {
                emit shell->controller().showWarningMessage(QStringLiteral("Warning"),
                                                            QStringLiteral("The port vanished."));
            } else {
                // A channel ticked, so that OK can be pressed and is the default.
                if (name == QLatin1String("channelSelectionDialog"))
                    window->findChild<QObject*>(QStringLiteral("channel1Box"))
                        ->setProperty("checked", true);
                QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
            }
            if (QTest::currentTestFailed())
                return;
            QVERIFY(waitFor([&] { return dialog->property("opened").toBool(); }, kFrameTimeoutMs));
            QVERIFY(keyboardComesToTheWindow());
            if (keyboardAway)
                keyboardAwayAndBack();
            if (QTest::currentTestFailed())
                return;
            // The mark may come a moment after the keyboard.
            waitFor(
                [&] {
                    return window->activeFocusItem() &&
                           window->activeFocusItem()->property("visualFocus").toBool();
                },
                kFrameTimeoutMs);
            for (const QString& f : focusMarkFindings(dialog))
                findings << QStringLiteral("opening %1: %2").arg(opening).arg(f);
            // Tab only at the second opening: at the first it would take the focus off the
            // default button, which the second opening then would find without it.
            if (opening == 2) {
                QVERIFY(keys.press("Tab"));
                for (const QString& f : focusMarkFindings(dialog))
                    findings << QStringLiteral("after Tab: %1").arg(f);
                QVERIFY(keys.press("ISO_Left_Tab"));
                for (const QString& f : focusMarkFindings(dialog))
                    findings << QStringLiteral("after Shift+Tab: %1").arg(f);
            }
            saveScreenshot(renderedFrame(window->contentItem()),
                           name + QStringLiteral("-focus-opening%1").arg(opening), state);
            // Answered, so that the program lets the file it offered go.
            QMetaObject::invokeMethod(dialog, "reject");
            QVERIFY(
                waitFor([&] { return !dialog->property("visible").toBool(); }, kFrameTimeoutMs));
        }
        verifyNone(findings);
    }

    // The calibration page asks for its password with the field ready for the keys: typed
    // and confirmed with Return, without a click first, also when the device was connected
    // (by the keyboard) while the page showed.
    void passwordTypedStraightAway_data()
    {
        QTest::addColumn<bool>("connectOnThePage");
        QTest::newRow("page opened on a connected device") << false;
        QTest::newRow("device connected while the page shows") << true;
    }

    void passwordTypedStraightAway()
    {
        QFETCH(bool, connectOnThePage);
        startLockedWithKeyboard();
        if (QTest::currentTestFailed())
            return;
        if (connectOnThePage)
            shell->controller().disconnectFromDevice();
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("calibration.qml"))));
        renderedFrame(window->contentItem());
        QVERIFY(windowHasTheKeyboard());
        if (connectOnThePage) {
            const QQuickItem* button =
                findItem(window->contentItem(), QStringLiteral("connectButton"));
            QObject* dialog = window->findChild<QObject*>(QStringLiteral("connectDialog"));
            QVERIFY(button && dialog);
            QTest::mouseClick(
                window, Qt::LeftButton, {},
                button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
            QVERIFY(waitFor([&] { return dialog->property("opened").toBool(); }, kFrameTimeoutMs));
            QSignalSpy completed(&shell->controller(),
                                 &MainWindow::configurationProcessingCompleted);
            QVERIFY(keys.press("Return"));
            QVERIFY(waitFor([&] { return !completed.isEmpty(); }));
            QVERIFY(waitFor([&] { return window->property("isWindowEnabled").toBool(); }));
            renderedFrame(window->contentItem());
        }
        QVERIFY(keys.type(kCalibrationCode));
        QVERIFY(keys.press("Return"));
        QVERIFY2(waitFor([&] { return window->property("calibrationUnlocked").toBool(); },
                         kFrameTimeoutMs),
                 qPrintable(QStringLiteral("the keys went to %1")
                                .arg(window->activeFocusItem()
                                         ? kolix::test::describe(window->activeFocusItem())
                                         : QStringLiteral("nothing"))));
    }

    // Keys typed while the window is busy (here the controller connecting) reach no page, not
    // the password field that had them either; they wait for the window, and the field has
    // them again once it is enabled.
    void keysWaitWhileTheWindowIsBusy()
    {
        startLockedWithKeyboard();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("calibration.qml"))));
        renderedFrame(window->contentItem());
        QVERIFY(windowHasTheKeyboard());
        auto* field = qobject_cast<QQuickItem*>(
            findItem(window->contentItem(), QStringLiteral("passwordField")));
        QVERIFY(field && field->hasActiveFocus());
        KeyPressCounter counter;
        window->installEventFilter(&counter);
        emit shell->controller().toggleWidgetInteraction(
            false, QCoreApplication::translate("MainWindow", "Connecting to device..."));
        renderedFrame(window->contentItem());
        QVERIFY(keys.type(kCalibrationCode));
        QVERIFY(keys.press("Return"));
        const int typed = int(kCalibrationCode.size()) + 1;
        QVERIFY(waitFor([&] { return counter.presses >= typed; }, kFrameTimeoutMs));
        saveScreenshot(renderedFrame(window->contentItem()), QStringLiteral("keys-while-busy"),
                       State{kSmallest, Theme::Dark, Language::English, 100});
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(!window->property("calibrationUnlocked").toBool());
        emit shell->controller().toggleWidgetInteraction(true, QString());
        QVERIFY(waitFor([&] { return field->hasActiveFocus(); }, kFrameTimeoutMs));
        QVERIFY(keys.type(kCalibrationCode));
        QVERIFY(keys.press("Return"));
        QVERIFY(waitFor([&] { return window->property("calibrationUnlocked").toBool(); },
                        kFrameTimeoutMs));
    }

    // The notes hold the first 140 characters as typed or pasted, with the caret where the
    // user went on typing.
    void notesKeepWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("typedAtTheStart");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("recorded");
        const QString words = typedWords(65);
        QTest::newRow("typed key by key past the limit")
            << words << ""
            << "" << words.left(kNotesLimit) << kNotesLimit << false;
        const QString longPaste = typedWords(50).toUpper();
        QTest::newRow("a longer text pasted")
            << "" << longPaste << "" << longPaste.left(kNotesLimit) << kNotesLimit << false;
        QTest::newRow("pasted into a nearly full note")
            << words.left(130) << longPaste << "" << (words.left(130) + longPaste).left(kNotesLimit)
            << kNotesLimit << false;
        QTest::newRow("typed at the start of a full note")
            << words << ""
            << "ab" << (QStringLiteral("ab") + words).left(kNotesLimit) << 2 << false;
        // An emoji is two UTF-16 units: in the last place only its first would fit.
        const QString letters = words.left(kNotesLimit - 1);
        QTest::newRow("an emoji pasted into the last place, recorded")
            << letters << QString::fromUcs4(U"\U0001F600") << "" << letters << kNotesLimit - 1
            << true;
    }

    // Records a moment with the notes shown and gives the "Notes:" line of its file as bytes.
    QByteArray recordedNotesLine(const QQuickItem* page)
    {
        Undo undo;
        enableRecording(page, undo);
        QObject* model = page->property("viewModel").value<QObject*>();
        if (QTest::currentTestFailed() || !model)
            return {};
        clickButton(page, QStringLiteral("saveToFileButton"));
        if (!waitFor([&] { return model->property("isRecordingInProgress").toBool(); }))
            return {};
        QString folderUrl;
        QMetaObject::invokeMethod(window->property("viewModel").value<QObject*>(),
                                  "getDataFolderPath", Q_RETURN_ARG(QString, folderUrl));
        const QFileInfoList parts =
            QDir(QUrl(folderUrl).toLocalFile())
                .entryInfoList({QStringLiteral("*_Save_part_0.csv")}, QDir::Files, QDir::Time);
        clickButton(page, QStringLiteral("stopSavingButton"));
        waitFor([&] { return !model->property("isRecordingInProgress").toBool(); });
        if (parts.isEmpty())
            return {};
        QFile part(parts.constFirst().filePath());
        if (!part.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = part.read(4096).split('\n');
        return lines.size() > 1 ? lines[1] : QByteArray();
    }

    void notesKeepWhatWasTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, typedAtTheStart);
        QFETCH(QString, shown);
        QFETCH(int, caret);
        QFETCH(bool, recorded);
        QVERIFY2(keys.isReady(), qPrintable(keys.errorString()));
        const State state{kSmallest, Theme::Dark, Language::English, 100};
        QQuickItem* page = nullptr;
        showPageIn(state, QStringLiteral("measurements.qml"), page);
        if (QTest::currentTestFailed())
            return;
        QQuickItem* notes = findItem(page, QStringLiteral("notesArea"));
        QVERIFY(notes);
        notes->setProperty("text", QString());
        Undo undo;
        undo.add([notes] { notes->setProperty("text", QString()); });
        renderedFrame(window->contentItem());
        QVERIFY(windowHasTheKeyboard());
        QTest::mouseClick(window, Qt::LeftButton, {},
                          notes->mapToScene(QPointF(notes->width() / 2, 10)).toPoint());
        QVERIFY(waitFor([&] { return notes->hasActiveFocus(); }, kFrameTimeoutMs));
        auto settle = [&](const QString& want) {
            waitFor([&] { return notes->property("text").toString() == want; }, kFrameTimeoutMs);
        };
        QVERIFY(keys.type(typed));
        settle(typed.left(kNotesLimit));
        if (!pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(pasted);
            QVERIFY(keys.press("v", true));
        }
        if (!typedAtTheStart.isEmpty()) {
            QVERIFY(keys.press("Home", true));
            QVERIFY(keys.type(typedAtTheStart));
        }
        settle(shown);
        saveScreenshot(renderedFrame(window->contentItem()),
                       QStringLiteral("measurements-notes-") +
                           QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'),
                       state);
        QCOMPARE(notes->property("text").toString(), shown);
        QCOMPARE(notes->property("cursorPosition").toInt(), caret);
        if (!recorded)
            return;
        const QByteArray line = recordedNotesLine(page);
        QVERIFY2(!line.contains("\xEF\xBF\xBD"), line.toHex(' ').right(30).constData());
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8(line);
        QVERIFY2(!utf8.hasError(), "the notes line is no valid UTF-8");
        QCOMPARE(decoded, QStringLiteral("Notes: ") + shown);
    }

    // Every entry of the menu is drawn at one size after a start at the font chosen, whether
    // its page was opened since or not.
    void oneSizeForEveryMenuEntry_data()
    {
        QTest::addColumn<State>("state");
        for (Language language : {Language::English, Language::Turkish}) {
            const State s{kSmallest, Theme::Dark, language, 120};
            QTest::newRow(qPrintable(stateName(s))) << s;
        }
    }

    void oneSizeForEveryMenuEntry()
    {
        QFETCH(State, state);
        apply(state);
        if (QTest::currentTestFailed())
            return;
        // Started again in the language shown.
        settings().saveSettings();
        startAgain();
        if (QTest::currentTestFailed())
            return;
        for (const char* page : {"measurements.qml", "recordZEB.qml", "analogInputs.qml"})
            kolix::test::showPage(window, QLatin1String(page));
        saveScreenshot(renderedFrame(window->contentItem()), QStringLiteral("menu"), state);
        const QQuickItem* menu = findItem(window->contentItem(), QStringLiteral("navigation"));
        QVERIFY(menu);
        QList<const QQuickItem*> labels;
        findAll(menu, "QQuickText", labels);
        QStringList findings;
        qreal entryLine = 0;
        for (const QQuickItem* label : std::as_const(labels)) {
            const QQuickItem* row = label->parentItem();
            if (!row || !(row->objectName().startsWith(QLatin1String("menuRow_")) ||
                          row->objectName().startsWith(QLatin1String("menuSubItem_"))))
                continue;
            const qreal line = label->property("contentHeight").toReal() /
                               std::max(1, label->property("lineCount").toInt());
            if (entryLine == 0)
                entryLine = line;
            else if (std::abs(line - entryLine) > 0.5)
                findings << QStringLiteral("%1 drawn in lines of %2 px, the first entry in %3 px")
                                .arg(kolix::test::describe(label))
                                .arg(line)
                                .arg(entryLine);
        }
        QVERIFY(entryLine > 0);
        verifyNone(findings);
    }
};

QTEST_MAIN(TestRealWindow)
#include "tst_real_window.moc"
