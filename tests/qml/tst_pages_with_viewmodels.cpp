// The main window and every page on the program's own view models (no device attached):
// each page binds only names the view models and the settings object really have.
#include "controller/devicestreamdata.h"
#include "controller/mainwindow.h"
#include "platform/flash_loader.h"
#include "platform/timescale.h"
#include "plot/customplotitem.h"
#include "settings/settingsmanager.h"
#include "tests/controller/fixture/link_sync.h"
#include "tests/support/main_window_rig.h"
#include "tests/support/shown_file_dialogs.h"

#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>
#include <qcustomplot.h>

#include <cmath>
#include <memory>

Q_IMPORT_QML_PLUGIN(Module_viewModelsUtilityPlugin)
Q_IMPORT_QML_PLUGIN(Module_customPlotPlugin)

using kolix::test::MainWindowRig;

namespace {

// Items a Repeater made are children of their parent item only, not of its QObject tree.
QObject* findItem(QObject* root, const QString& name)
{
    // A root that is not a QQuickItem yields null at once, which is why callers pass a window's
    // contentItem rather than the window itself.
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item)
        return nullptr;
    // Depth-first and pre-order: a node is checked before its children, and the first match in
    // child order wins, so a duplicate name further on is never reached.
    if (item->objectName() == name)
        return item;
    // childItems() follows the visual parent, which is where a Repeater puts its delegates;
    // QObject::findChild would miss them.
    const auto children = item->childItems();
    for (QQuickItem* child : children) {
        // The recursion stops at the first non-null result, so the cost is only the part of the
        // tree searched before the match.
        if (QObject* found = findItem(child, name))
            return found;
    }
    // Null when neither this item nor anything below it carries the name.
    return nullptr;
}

// The button of `dialog`'s button box that reads `text`, or null.
QQuickItem* dialogButton(QObject* dialog, const QString& text)
{
    // The search starts at the dialog's footer, where a Dialog's standard buttons sit; a dialog
    // without a footer gives a null entry, which the loop skips, so the result is null.
    auto* footer = dialog->property("footer").value<QQuickItem*>();
    QList<QQuickItem*> items{footer};
    while (!items.isEmpty()) {
        // Taking from the front and appending the children makes the walk breadth-first, so a
        // button near the footer is found before deeper ones.
        QQuickItem* item = items.takeFirst();
        if (!item)
            continue;
        // inherits() matches any button class by its C++ base name, and the text must equal the
        // argument exactly, so a translated or mnemonic-marked label would not match.
        if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text)
            return item;
        items += item->childItems();
    }
    return nullptr;
}

// PATH led by `bin`, the working directory `cwd`; both are put back when the guard goes.
auto loaderOnPath(const QString& bin, const QString& cwd)
{
    // PATH and the working directory are saved before either is changed, so the guard can put back
    // exactly what was there.
    const QByteArray previousPath = qgetenv("PATH");
    const QString previousDir = QDir::currentPath();
    // The bin folder is prepended with the POSIX ':' separator so a loader placed there is found
    // before any installed elsewhere on PATH.
    qputenv("PATH", QFile::encodeName(bin) + ':' + previousPath);
    QDir::setCurrent(cwd);
    // The values are captured by copy, so the restore does not depend on these locals; the caller
    // must keep the returned guard in a named variable, since a discarded temporary would restore
    // at once.
    return qScopeGuard([previousPath, previousDir] {
        qputenv("PATH", previousPath);
        QDir::setCurrent(previousDir);
    });
}

// A file of the loader's name in `folder`, executable or not; its path.
QString installLoader(const QString& folder, bool executable)
{
    // The name comes from the same function the program uses, so the page's search for the loader
    // finds this file.
    const QString tool = QDir(folder).filePath(kolix::platform::flashLoaderFileName());
    QFile file(tool);
    // An empty path is returned when the file cannot be created.
    if (!file.open(QIODevice::WriteOnly)) {
        return QString();
    }
    // Only the name and the mode matter to the checks; the content is a bare shell line.
    file.write("#!/bin/sh\n");
    file.close();
    const auto readWrite = QFile::ReadOwner | QFile::WriteOwner;
    // Owner-only rights: with ExeOwner the file counts as runnable, without it the page reports it
    // as not executable.
    file.setPermissions(executable ? readWrite | QFile::ExeOwner : readWrite);
    return tool;
}

} // namespace

// Each test function gets a fresh controller and window from init() and loses them in cleanup(),
// so no state passes from one test to the next.
class TestPagesWithViewModels : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> controller;
    // Built on a reference to the controller, so it must go before the controller does.
    std::unique_ptr<MainWindowRig> mainWindow;
    // The root object of mainWindow; not owned here and reset with the rig.
    QObject* window = nullptr;

    QObject* shownPage() const { return kolix::test::shownPage(window); }

    // Opens a recording as the Open button does; the channel selection it leads to, once it
    // is open, or null.
    QObject* openThroughChannelSelection(const QString& path) const
    {
        // Calls the slot the Open button leads to, with the path turned into a file URL string, as
        // a QML file dialog hands it over.
        auto* viewModel = window->property("viewModel").value<QObject*>();
        if (!QMetaObject::invokeMethod(viewModel, "openCSVFile",
                                       Q_ARG(QString, QUrl::fromLocalFile(path).toString())))
            return nullptr;
        auto* dialog = window->findChild<QObject*>(QStringLiteral("channelSelectionDialog"));
        // qWaitFor gives up after its default of five seconds; a missing dialog or one that never
        // opens both come back as null.
        if (!dialog || !QTest::qWaitFor([dialog] { return dialog->property("opened").toBool(); }))
            return nullptr;
        return dialog;
    }

    // Which of the channel selection's four boxes can be ticked.
    QList<bool> offeredChannels() const
    {
        // Index 0 is channel1Box and index 3 is channel4Box, so the list compares directly with a
        // literal such as {true, false, true, false}.
        QList<bool> enabled;
        for (int n = 1; n <= 4; ++n)
            enabled << window->findChild<QObject*>(QStringLiteral("channel%1Box").arg(n))
                           ->property("enabled")
                           .toBool();
        return enabled;
    }

private slots:
    void initTestCase()
    {
        // Set once before any controller is created in init(), so every controller in this test
        // runs with it.
        kolix::platform::setTimeScale(0.05);
        // Style and theme are set once for the process, before the first QML engine loads a page.
        kolix::test::useProgramStyleAndTheme();
    }

    // Set in init() so it holds for each test function in turn; a test that expects a warning must
    // announce it with ignoreMessage first.
    void init()
    {
        // Any warning (an unknown property, a failed binding, a missing image) is a fault.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // The controller is parented to the application object but owned by the unique_ptr, which
        // deletes it in cleanup().
        controller = std::make_unique<MainWindow>(qApp);
        kolix::test::syncWithLinkThread(*controller);
        mainWindow = std::make_unique<MainWindowRig>(*controller);
        // Exactly one root object means the main window's QML loaded without error.
        QCOMPARE(mainWindow->engine().rootObjects().size(), 1);
        window = mainWindow->window();
    }

    // The rig goes first because it holds a reference to the controller; the reverse order would
    // leave it pointing at a deleted object.
    void cleanup()
    {
        mainWindow.reset();
        controller.reset();
        window = nullptr;
    }

    void startPage()
    {
        // No navigation has happened, so this is the page the window shows on its own after
        // loading.
        QObject* page = shownPage();
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("analogInputs.qml"));
        // The window's version text is bound to the controller, so both must agree.
        QCOMPARE(window->property("appGUIVersion").toString(), controller->getGUIVersion());
        // No device is attached in these tests, so the window must start disconnected.
        QCOMPARE(window->property("isDeviceConnected").toBool(), false);
    }

    // The start page is not listed: startPage checks it, and everyPage uses it as the page to go
    // back to.
    void everyPage_data()
    {
        QTest::addColumn<QString>("page");
        // Each file name becomes a data row of its own, so a page that fails is named in the
        // report.
        for (const char* page :
             {"measurements.qml", "recordZEB.qml", "postProcessing.qml", "appSettings.qml",
              "calibration.qml", "updates.qml", "about.qml", "transfer2.qml", "analogOutputs.qml",
              "digitalIO.qml", "encoder.qml"})
            QTest::newRow(page) << page;
    }

    void everyPage()
    {
        QFETCH(QString, page);
        // Navigation is expected to finish within the call: the page is shown right after it
        // returns.
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage", Q_ARG(QVariant, page)));
        QObject* shown = shownPage();
        QVERIFY(shown);
        QCOMPARE(shown->objectName(), page);
        // Back to the start page and once more: the cached page comes back, nothing new loads.
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("analogInputs.qml"))));
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage", Q_ARG(QVariant, page)));
        // The same object pointer proves the page was taken from the cache, not built again.
        QCOMPARE(shownPage(), shown);
        // Two rows: the start page and this one; visiting back and forth must not add more.
        QCOMPARE(window->property("stackViewRows").toList().size(), 2);
    }

    // A stream sample as the measurement view model re-emits it reaches all five plots.
    void streamSampleReachesThePlots()
    {
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("measurements.qml"))));
        QObject* page = shownPage();
        // Each page exposes its view model as a property, which is where the stream slots are
        // invoked.
        auto* viewModel = page->property("viewModel").value<QObject*>();
        QVERIFY(viewModel);
        QVERIFY(
            QMetaObject::invokeMethod(viewModel, "newUpdateTimeAvailable", Q_ARG(double, 1000.0)));
        // Q_ARG with this type needs DeviceStreamData registered as a metatype, which the invoke's
        // success confirms.
        DeviceStreamData sample;
        sample.timeOfMeasurement = 999.5;
        // One value per channel plot; plotAll draws the same four, so every one of the five plots
        // must have data.
        sample.analogData = {1.5f, -2.0f, 3.25f, 0.0f};
        QVERIFY(QMetaObject::invokeMethod(viewModel, "newPlotSignalData",
                                          Q_ARG(DeviceStreamData, sample)));
        for (const char* plotName : {"plotCh1", "plotCh2", "plotCh3", "plotCh4", "plotAll"}) {
            auto* plot = page->findChild<QObject*>(QString::fromLatin1(plotName));
            QVERIFY2(plot, plotName);
            bool hasData = false;
            // The plot item answers through an invokable returning bool, read back with
            // Q_RETURN_ARG.
            QVERIFY(QMetaObject::invokeMethod(plot, "checkIfDataExistsInGraph",
                                              Q_RETURN_ARG(bool, hasData)));
            QVERIFY2(hasData, plotName);
        }
    }

    // After a Start the live plots hold only this run's points, and a gap in time within
    // the run is a break in the line, not a line across it.
    void livePlotShowsOnlyThisRun()
    {
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("measurements.qml"))));
        QObject* page = shownPage();
        auto* viewModel = page->property("viewModel").value<QObject*>();
        QVERIFY(viewModel);
        // A failed QVERIFY inside the lambda returns only from the lambda, but the failure is
        // still recorded for the test.
        const auto feed = [&](double from, int count, double step) {
            for (int i = 0; i < count; ++i) {
                DeviceStreamData sample;
                sample.timeOfMeasurement = from + i * step;
                sample.analogData = {1.0f, 2.0f, 3.0f, 4.0f};
                QVERIFY(QMetaObject::invokeMethod(viewModel, "newPlotSignalData",
                                                  Q_ARG(DeviceStreamData, sample)));
            }
        };
        // Times 1000.00 to 1000.49, all before the Start press, so none of them may stay in the
        // plots.
        feed(1000.0, 50, 0.01); // the last run, left a few seconds ago
        // Start is pressed on the controller directly, as the button would press it.
        controller->on_start_pushbutton_clicked();
        // This call covers 1005.00 to 1005.49 and the next 1008.00 to 1008.49, leaving a gap of
        // just over 2.5 s between them.
        feed(1005.0, 50, 0.01); // this run: half a second, a 2.5 s gap, then on
        feed(1008.0, 50, 0.01);

        for (const char* plotName : {"plotCh1", "plotAll"}) {
            auto* plot = page->findChild<CustomPlotItem*>(QString::fromLatin1(plotName));
            QVERIFY2(plot, plotName);
            const QCPGraphDataContainer& points = *plot->customPlot()->graph(0)->data();
            // 101 = 50 + 50 samples of this run plus one NaN point marking the gap.
            QCOMPARE(points.size(), 101);
            // The first key is this run's first sample, so the 1000.x points are gone.
            QCOMPARE(points.constBegin()->key, 1005.0);
            QList<double> breaks;
            for (auto it = points.constBegin(); it != points.constEnd(); ++it) {
                // A NaN value is how the plot breaks the line; each NaN key is collected as a
                // break.
                if (std::isnan(it->value))
                    breaks << it->key;
            }
            QCOMPARE(breaks.size(), 1);
            // One break, lying after the last sample before the gap (1005.49) and before the first
            // after it (1008.0).
            QVERIFY(breaks.first() > 1005.49 && breaks.first() < 1008.0);
        }
    }

    // A warning that names a file is readable: its text stands out from the dialog's
    // background and fits inside the dialog.
    void warningWithAPathIsReadable()
    {
        // A long path with spaces, so the text has to wrap inside the dialog.
        const QString path =
            QStringLiteral("/home/someone/Documents/Dunvarik_Measurement_Technologies/Data/"
                           "12.12.2026 18.39.52_Save_part_0.csv");
        // Invoked through the meta-object, as the controller's own signal path would call it.
        QVERIFY(QMetaObject::invokeMethod(
            controller.get(), "showWarningMessage", Q_ARG(QString, QStringLiteral("Warning")),
            Q_ARG(QString, QStringLiteral("The recording has ended: the device was "
                                          "disconnected.\nWhat was recorded is in:\n") +
                               path)));
        auto* dialog = window->findChild<QObject*>(QStringLiteral("warningDialog"));
        auto* text = window->findChild<QQuickItem*>(QStringLiteral("warningText"));
        QVERIFY(dialog && text);
        // The dialog opens asynchronously, so QTRY polls until it is open.
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto* background = dialog->property("background").value<QObject*>();
        QVERIFY(background);
        // Equal colours would make the text invisible on the dialog's background.
        QVERIFY(text->property("color").value<QColor>() !=
                background->property("color").value<QColor>());
        auto* content = dialog->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        // The message shows the text's height against the content's height when the check fails.
        QVERIFY2(text->implicitHeight() <= content->height(),
                 qPrintable(QStringLiteral("text %1 px in %2 px")
                                .arg(text->implicitHeight())
                                .arg(content->height())));
    }

    // Each file dialog starts in its folder of the Documents tree, as the view models name it.
    void fileDialogsStartInTheirFolders_data()
    {
        // An empty page means the dialog belongs to the main window.
        QTest::addColumn<QString>("page"); // empty: a dialog of the main window
        QTest::addColumn<QString>("dialog");
        // Appended to the controller's documents folder to give the expected start folder.
        QTest::addColumn<QString>("folder"); // below the Documents folder
        const QString base = QStringLiteral("/Dunvarik_Measurement_Technologies/");
        // The rows name the folders the view models use: Data for recordings, Configuration for
        // settings, Graph for exports.
        QTest::newRow("open recording") << ""
                                        << "openCsvDialog" << base + "Data";
        QTest::newRow("save configuration") << ""
                                            << "saveConfigurationDialog" << base + "Configuration";
        QTest::newRow("load configuration") << ""
                                            << "loadConfigurationDialog" << base + "Configuration";
        QTest::newRow("graph export") << "measurements.qml"
                                      << "graphSaveDialog" << base + "Graph";
        QTest::newRow("post-processing PDF") << "postProcessing.qml"
                                             << "pdfDialog" << base + "Graph";
    }
    void fileDialogsStartInTheirFolders()
    {
        QFETCH(QString, page);
        QFETCH(QString, dialog);
        QFETCH(QString, folder);
        // The main window owns the dialogs of rows without a page.
        QObject* owner = window;
        if (!page.isEmpty()) {
            QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage", Q_ARG(QVariant, page)));
            owner = shownPage();
        }
        auto* fileDialog = owner->findChild<QObject*>(dialog);
        QVERIFY(fileDialog);
        // currentFolder is a URL; toLocalFile turns it into a path comparable with the documents
        // folder plus the row's folder.
        QCOMPARE(fileDialog->property("currentFolder").toUrl().toLocalFile(),
                 controller->getDocumentAddress() + folder);
    }

    // The graph export name the view model settles reaches the plot of the shown tab.
    void graphExportReachesTheShownPlot_data()
    {
        // The filter text must match the one the view model receives from the dialog, since it
        // alone decides the extension.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("file");
        QTest::newRow("png") << "PNG (*.png)"
                             << "graph.png";
        QTest::newRow("jpeg") << "JPEG (*.jpg)"
                              << "graph.jpg";
        QTest::newRow("pdf") << "PDF (*.pdf)"
                             << "graph.pdf";
    }

    void graphExportReachesTheShownPlot()
    {
        QFETCH(QString, filter);
        QFETCH(QString, file);
        QTemporaryDir dir;
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("measurements.qml"))));
        auto* viewModel = shownPage()->property("viewModel").value<QObject*>();
        QVERIFY(viewModel);
        // Given without an extension, e.g. "graph" with "PNG (*.png)" must come out as graph.png.
        const QString url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("graph"))).toString();
        QVERIFY(QMetaObject::invokeMethod(viewModel, "processFileName", Q_ARG(QString, url),
                                          Q_ARG(QString, filter)));
        // The file may be written after the call returns, so the check polls for a non-empty file.
        QTRY_VERIFY(QFileInfo(dir.filePath(file)).size() > 0);
    }

    // Opening a recording: the view model's pre-scan asks for the channels, the dialog's answer
    // brings up the post-processing page, whose plot reads the file.
    void openedRecordingReachesPostProcessing()
    {
        QTemporaryDir dir;
        // Numbers are written in the system locale's form, without grouping, so the reader is
        // exercised on that form.
        QLocale locale = QLocale::system();
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        QByteArray bytes = "\xEF\xBB\xBFSave time: 05.12.2026 17.30.00\nNotes: qml\n\n"
                           "Time;Sample;Inlet [V];Middle [V];Outlet [V];Exit [V]\n\n";
        const QDateTime start(QDate(2026, 12, 5), QTime(17, 30));
        // Three rows 1 ms apart; with i = 2 the fields are the time, 0.002, 3.5000, empty,
        // -2.0000, empty, so only channels 1 and 3 hold values.
        for (int i = 0; i < 3; ++i) {
            QStringList fields{start.addMSecs(i).toString(Qt::ISODateWithMs),
                               locale.toString(i / 1000.0, 'f', 3),
                               locale.toString(1.5 + i, 'f', 4),
                               QString(),
                               locale.toString(-2.0, 'f', 4),
                               QString()};
            // Fields are joined with ';', the separator of the header line.
            bytes += fields.join(';').toUtf8() + '\n';
        }
        QFile file(dir.filePath(QStringLiteral("run.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        QObject* dialog = openThroughChannelSelection(file.fileName());
        QVERIFY(dialog);
        // Only the channels with values in the rows can be ticked: 1 and 3.
        QCOMPARE(offeredChannels(), (QList<bool>{true, false, true, false}));
        window->findChild<QObject*>(QStringLiteral("channel1Box"))->setProperty("checked", true);
        window->findChild<QObject*>(QStringLiteral("channel3Box"))->setProperty("checked", true);
        // Accepting with channels 1 and 3 ticked is what leads to the post-processing page.
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));

        QObject* page = shownPage();
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("postProcessing.qml"));
        auto* plot = page->findChild<QObject*>(QStringLiteral("postProcessingPlot"));
        QVERIFY(plot);
        // The lambda is called anew on each retry, because QTRY_VERIFY evaluates its whole
        // expression each time.
        QTRY_VERIFY([plot] {
            bool hasData = false;
            QMetaObject::invokeMethod(plot, "checkIfDataExistsInGraph",
                                      Q_RETURN_ARG(bool, hasData));
            return hasData;
        }());
        // After an accept the boxes are cleared, so the next opening starts with nothing ticked.
        QCOMPARE(window->findChild<QObject*>(QStringLiteral("channel1Box"))
                     ->property("checked")
                     .toBool(),
                 false);
    }

    // What a recording holds that cannot be read is said in the warning dialog, once the part
    // is on the post-processing page.
    void unreadableRecordingDataIsTold()
    {
        QTemporaryDir dir;
        // The rows use ',' as decimal separator; the second row has "x" for channel 1, and the
        // last line breaks off inside its time field.
        const QByteArray bytes = "\xEF\xBB\xBFSave time: 05.12.2026 17.30.00\nNotes: qml\n\n"
                                 "Time;Sample;Inlet [V];Middle [V];Outlet [V];Exit [V]\n\n"
                                 "2026-12-05T17:30:00.000;0,000;1,5;;2;\n"
                                 "2026-12-05T17:30:00.001;0,001;x;;2;\n"
                                 "2026-12-05T17:3";
        QFile file(dir.filePath(QStringLiteral("damaged.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        // Channel 1 is offered because the first row gives it a readable value.
        QObject* dialog = openThroughChannelSelection(file.fileName());
        QVERIFY(dialog);
        window->findChild<QObject*>(QStringLiteral("channel1Box"))->setProperty("checked", true);
        // Announced before accept because init() made any warning a failure; the plot's warning
        // names the file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^CustomPlotItem: .*damaged.csv"));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));

        auto* warning = window->findChild<QObject*>(QStringLiteral("warningDialog"));
        QVERIFY(warning);
        QTRY_VERIFY(warning->property("opened").toBool());
        QCOMPARE(warning->property("title").toString(), QStringLiteral("Warning"));
        // One row is dropped (the truncated line) and one value is dropped (the "x"), which the
        // text counts separately.
        QCOMPARE(warning->property("text").toString(),
                 QStringLiteral("Not all of damaged.csv could be read.\n\nRows left out: 1\n"
                                "Values left out (gaps in the lines): 1"));
    }

    // OK with no channel ticked, whether the recording offers channels or (stopped within its
    // first second) none: the post-processing page shows the recording as empty graphs under
    // its column titles instead of the one shown before, the axes where they were, and says
    // nothing.
    void okWithNothingTickedShowsEmptyGraphs_data()
    {
        // The rows go under a header shared by both cases.
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QList<bool>>("offered");
        QTest::newRow("channels offered") << QByteArray("2026-12-05T18:00:00.000;0.000;7;;8;\n")
                                          << QList<bool>{true, false, true, false};
        // With no rows, no channel has a value, so no box can be ticked.
        QTest::newRow("header only") << QByteArray() << QList<bool>{false, false, false, false};
    }
    void okWithNothingTickedShowsEmptyGraphs()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QList<bool>, offered);
        QTemporaryDir dir;
        const QByteArray header = "\xEF\xBB\xBFSave time: 05.12.2026 17.30.00\nNotes: qml\n\n"
                                  "Time;Sample;Inlet [V];Middle [V];Outlet [V];Exit [V]\n\n";
        QFile shown(dir.filePath(QStringLiteral("shown.csv")));
        QVERIFY(shown.open(QIODevice::WriteOnly));
        // Two readable rows for channel 1, so its graph holds two points before the second file is
        // opened.
        shown.write(header + "2026-12-05T17:30:00.000;0.000;1.5;;2;\n"
                             "2026-12-05T17:30:00.001;0.001;2.5;;2;\n");
        shown.close();
        QFile opened(dir.filePath(QStringLiteral("opened.csv")));
        QVERIFY(opened.open(QIODevice::WriteOnly));
        // Renaming the first column to "Pump" shows, through the graph names, which file the page
        // shows afterwards.
        opened.write(QByteArray(header).replace("Inlet", "Pump") + rows);
        opened.close();

        QObject* dialog = openThroughChannelSelection(shown.fileName());
        QVERIFY(dialog);
        window->findChild<QObject*>(QStringLiteral("channel1Box"))->setProperty("checked", true);
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QObject* page = shownPage();
        QVERIFY(page);
        auto* plotItem = page->findChild<CustomPlotItem*>(QStringLiteral("postProcessingPlot"));
        QVERIFY(plotItem);
        QCustomPlot* plot = plotItem->customPlot();
        // Two points from shown.csv before the second file replaces it.
        QCOMPARE(plot->graph(0)->dataCount(), 2);
        // The ranges are kept to show that the empty recording leaves the axes where they were.
        const QCPRange keys = plot->xAxis->range();
        const QCPRange values = plot->yAxis->range();

        dialog = openThroughChannelSelection(opened.fileName());
        QVERIFY(dialog);
        QCOMPARE(offeredChannels(), offered);
        // The OK button is pressed rather than calling accept(), so its enabled state with nothing
        // ticked is checked too.
        QQuickItem* ok = dialogButton(dialog, QStringLiteral("OK"));
        QVERIFY(ok);
        QVERIFY(ok->isEnabled());
        // Emitting clicked is what a press on the button does.
        QVERIFY(QMetaObject::invokeMethod(ok, "clicked"));
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // The same page object stays shown; no new page is built.
        QCOMPARE(shownPage(), page);
        QVERIFY(!plotItem->checkIfDataExistsInGraph());
        // Four graphs, one per column title of opened.csv, even with no data.
        const QStringList names{plot->graph(0)->name(), plot->graph(1)->name(),
                                plot->graph(2)->name(), plot->graph(3)->name()};
        QCOMPARE(names, (QStringList{"Pump [V]", "Middle [V]", "Outlet [V]", "Exit [V]"}));
        QCOMPARE(plot->xAxis->range(), keys);
        QCOMPARE(plot->yAxis->range(), values);
        // Nothing ticked is not a fault: no warning opens.
        QVERIFY(!window->findChild<QObject*>(QStringLiteral("warningDialog"))
                     ->property("visible")
                     .toBool());
    }

    // A channel switched off on the analog inputs page leaves the recording selection, whether
    // the recording page was never opened, is shown, or was opened and left.
    void switchedOffChannelLeavesTheRecordingSelection_data()
    {
        // Each row lists the pages visited before the switch; the empty list leaves the start page
        // shown.
        QTest::addColumn<QStringList>("visits");
        QTest::newRow("recording page never opened") << QStringList{};
        QTest::newRow("recording page shown") << QStringList{QStringLiteral("recordZEB.qml")};
        QTest::newRow("recording page opened and left")
            << QStringList{QStringLiteral("recordZEB.qml"), QStringLiteral("analogInputs.qml")};
    }

    void switchedOffChannelLeavesTheRecordingSelection()
    {
        QFETCH(QStringList, visits);
        // Channels 2 and 3 are switched on and selected for recording, so one can be switched off
        // while the other stays.
        SettingsManager& s = *controller->getSettingsManager();
        s.set_ain_enable_2(true);
        s.set_ain_enable_3(true);
        s.set_save_ain2_enable(true);
        s.set_save_ain3_enable(true);
        QVariant found;
        // findPage returns the cached start page without showing it, so it works while another
        // page is shown.
        QVERIFY(QMetaObject::invokeMethod(window, "findPage", Q_RETURN_ARG(QVariant, found),
                                          Q_ARG(QVariant, QStringLiteral("analogInputs.qml"))));
        auto* analogInputs = found.value<QObject*>();
        QVERIFY(analogInputs);
        for (const QString& page : visits)
            QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage", Q_ARG(QVariant, page)));

        // The switch sits in a Repeater, so it is found through the item tree, not findChild.
        QObject* enableCh3 = findItem(analogInputs, QStringLiteral("enableCh3"));
        QVERIFY(enableCh3);
        // toggle() flips the checked state, and emitting toggled afterwards gives the page the
        // signal a user's click emits.
        QVERIFY(QMetaObject::invokeMethod(enableCh3, "toggle"));
        QVERIFY(QMetaObject::invokeMethod(enableCh3, "toggled"));

        // The switch has reached the settings: channel 3 is off and out of the recording
        // selection.
        QCOMPARE(s.ain_enable_3(), false);
        QCOMPARE(s.save_ain3_enable(), false);
        // Channel 2 keeps its selection, so only the switched-off channel is removed.
        QCOMPARE(s.save_ain2_enable(), true);
        // Switched on again, the channel is not selected behind the user's back.
        s.set_ain_enable_3(true);
        // Re-enabling does not select it for recording again.
        QCOMPARE(s.save_ain3_enable(), false);
    }

    // The settings the pages write land in the controller's settings object.
    void settingsReachTheController()
    {
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("appSettings.qml"))));
        QObject* page = shownPage();
        auto* themeList = page->findChild<QObject*>(QStringLiteral("themeList"));
        QVERIFY(themeList);
        // Emitting activated with index 1 is what choosing the second entry in the list does.
        QVERIFY(QMetaObject::invokeMethod(themeList, "activated", Q_ARG(int, 1)));
        QCOMPARE(controller->getSettingsManager()->ui_themeIndex(), 1);
        // The window colour follows the theme chosen.
        QCOMPARE(window->property("color").value<QColor>(), QColor(QStringLiteral("#F0F1F3")));
    }

    // A configuration file written in the other language brings that language with it: the
    // texts shown follow at once, as after a choice on the settings page.
    void importedLanguageReachesTheTexts()
    {
        // Replaces the rig made in init() with one the controller retranslates; the old rig is
        // destroyed on assignment.
        mainWindow = std::make_unique<MainWindowRig>(*controller,
                                                     MainWindowRig::Retranslation::ByController);
        window = mainWindow->window();
        QVERIFY(window);
        SettingsManager& s = *controller->getSettingsManager();
        // Runs at the end of the test, also on failure, so English is back before cleanup().
        const auto english = qScopeGuard([&] {
            s.set_appLanguage(0);
            controller->onRequestToChangeLanguage();
        });
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("turkish.ini"));
        // Saved while Turkish is chosen, so the file carries that language.
        s.set_appLanguage(1);
        controller->saveConfigurationToFile(file);
        // Back to English before loading, so the texts only change if the load brings the
        // language.
        s.set_appLanguage(0);
        // The window is not an item; its contentItem is the root of the item tree that holds the
        // button.
        auto* connectButton = findItem(window->property("contentItem").value<QObject*>(),
                                       QStringLiteral("connectButton"));
        QVERIFY(connectButton);
        QCOMPARE(connectButton->property("text").toString(), QStringLiteral("Connect"));

        auto* viewModel = window->property("viewModel").value<QObject*>();
        // Loaded through the view model, as the load dialog would do it, with a file URL string.
        QVERIFY(QMetaObject::invokeMethod(viewModel, "loadConfiguration",
                                          Q_ARG(QString, QUrl::fromLocalFile(file).toString())));
        // The loaded language reaches the settings, and the next check shows it reaches the texts
        // at once.
        QCOMPARE(s.appLanguage(), 1);
        QCOMPARE(connectButton->property("text").toString(), QStringLiteral("Bağlan"));
    }

    // "Update Firmware" is enabled when a flash loader is there and a device is connected;
    // otherwise the page says why not and what to do: install a missing loader, or mend one
    // that may not be run (which the button's press looks at again).
    void updatesPageFollowsLoaderAndDevice_data()
    {
        // The row's loader case picks where, or whether, the file is installed before the page is
        // shown.
        QTest::addColumn<QString>("loader"); // "path", "not executable", "working directory",
                                             // "late" or "none"
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text"); // %1: the loader's path

        // The text for a loader that is not found on PATH.
        const QString missing = "Firmware updates need the flash loader \"" +
                                kolix::platform::flashLoaderFileName() +
                                "\", which is not installed.\nInstall it beside this program or "
                                "in a folder on the PATH.";
        const QString connect = "Connect to a device to update its firmware.";
        QTest::newRow("no loader, no device") << "none" << false << false << missing;
        QTest::newRow("no loader, device") << "none" << true << false << missing;
        QTest::newRow("loader, no device") << "path" << false << false << connect;
        QTest::newRow("loader, device") << "path" << true << true << "Flash loader: %1";
        QTest::newRow("loader not executable")
            << "not executable" << true << true
            << "The flash loader %1 was found but cannot be run: it is not executable.\nMake it "
               "executable (chmod +x) or install it again.";
        // The working directory is not searched: a loader there counts as missing.
        QTest::newRow("loader only in the working directory")
            << "working directory" << true << false << missing;
        // Installed after the page was first shown; the status must follow on the next visit.
        QTest::newRow("loader installed while the program runs")
            << "late" << true << true << "Flash loader: %1";
    }

    void updatesPageFollowsLoaderAndDevice()
    {
        QFETCH(QString, loader);
        QFETCH(bool, connected);
        QFETCH(bool, enabled);
        QFETCH(QString, text);

        // Each row gets a fresh folder, so no loader from an earlier row remains.
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString bin = work.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        // Kept in a named variable so PATH and the working directory are restored when the test
        // returns.
        const auto restore = loaderOnPath(bin, work.path());
        QString tool;
        if (loader == "path") {
            tool = installLoader(bin, true);
        } else if (loader == "not executable") {
            tool = installLoader(bin, false);
        } else if (loader == "working directory") {
            installLoader(work.path(), true);
        }

        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("updates.qml"))));
        QObject* page = shownPage();
        QVERIFY(page);
        // Set on the controller directly; no device is attached.
        controller->set_isDeviceConnected(connected);
        // Installed now, after the page already looked for the loader.
        if (loader == "late") {
            tool = installLoader(bin, true);
            // Seen on the next visit of the page.
            QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                              Q_ARG(QVariant, QStringLiteral("about.qml"))));
            QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                              Q_ARG(QVariant, QStringLiteral("updates.qml"))));
        }
        auto* button = page->findChild<QObject*>(QStringLiteral("updateFirmwareButton"));
        auto* status = page->findChild<QObject*>(QStringLiteral("updateStatusText"));
        QVERIFY(button && status);
        QCOMPARE(button->property("enabled").toBool(), enabled);
        // Rows with %1 get the loader path filled in; in the late row tool is only set once the
        // file is installed.
        QCOMPARE(status->property("text").toString(), text.contains("%1") ? text.arg(tool) : text);
        QVERIFY(status->property("visible").toBool());
        // Put back so the next row starts disconnected.
        controller->set_isDeviceConnected(false);
    }

    // The loader loses its permission to run after the page showed it: pressing "Update
    // Firmware" looks again and says so, naming it, instead of offering an image; once mended,
    // the press goes on to the image.
    void updatesPageLooksForTheLoaderAgainOnPress()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString bin = work.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        // PATH and working directory come back when the guard leaves scope.
        const auto restore = loaderOnPath(bin, work.path());
        const QString tool = installLoader(bin, true);
        QVERIFY(QMetaObject::invokeMethod(window, "navigateToPage",
                                          Q_ARG(QVariant, QStringLiteral("updates.qml"))));
        QObject* page = shownPage();
        controller->set_isDeviceConnected(true);
        // Puts the connection back even if a check below fails.
        const auto disconnect = qScopeGuard([&] { controller->set_isDeviceConnected(false); });
        auto* button = page->findChild<QObject*>(QStringLiteral("updateFirmwareButton"));
        auto* status = page->findChild<QObject*>(QStringLiteral("updateStatusText"));
        auto* result = page->findChild<QObject*>(QStringLiteral("resultBox"));
        QVERIFY(button && status && result);
        // The page found the runnable loader before its mode changes.
        QCOMPARE(status->property("text").toString(), "Flash loader: " + tool);

        // The execute right is removed after the page showed the loader, so only a fresh look on
        // the press can notice.
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
        const QString cannotRun =
            "The flash loader " + tool +
            " was found but cannot be run: it is not executable.\nMake it executable (chmod +x) "
            "or install it again.";
        QTRY_VERIFY(result->property("opened").toBool());
        QCOMPARE(result->property("title").toString(), "Firmware Update");
        QCOMPARE(result->property("text").toString(), cannotRun);
        QCOMPARE(status->property("text").toString(), cannotRun);
        // The press stops at the message: no image dialog opens.
        QVERIFY(kolix::test::shownFileDialogs().isEmpty());
        QVERIFY(QMetaObject::invokeMethod(result, "close"));
        QTRY_VERIFY(!result->property("visible").toBool());

        // The button stays enabled, so the user can press again after mending the loader.
        QVERIFY(button->property("enabled").toBool());
        // Execute right restored, so the next press finds a runnable loader.
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner));
        // The widget file dialog says this on the offscreen platform.
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
        QCOMPARE(status->property("text").toString(), "Flash loader: " + tool);
        QVERIFY(!result->property("visible").toBool());
        // Exactly one file dialog opens to choose the image.
        QTRY_COMPARE(kolix::test::shownFileDialogs().size(), 1);
        const auto dialogs = kolix::test::shownFileDialogs();
        // Closed here so no dialog is left shown into the next test.
        for (QFileDialog* dialog : dialogs) {
            dialog->close();
        }
    }
};

int main(int argc, char** argv)
{
    // A QApplication, not a QGuiApplication, because the image dialog is a widget QFileDialog.
    QApplication app(argc, argv);
    TestPagesWithViewModels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pages_with_viewmodels.moc"
