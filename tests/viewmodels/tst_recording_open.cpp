// Opening a recording for the post-processing page through both places that open it: the look
// at its head before the channel selection, and the plot's load after it. Whatever stands at
// the path, neither waits on it, and every refusal is told with the file and the reason.
#include "controller/mainwindow.h"
#include "tests/controller/fixture/link_sync.h"
#include "tests/plot/plot_test_support.h"
#include "tests/viewmodels/refused_files.h"
#include "viewmodels/mainwindowvm.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using kolix::test::kRecordingHeader;
using kolix::test::kRecordingRow;

namespace {

// openCSVFile is given a file URL string, as the page would give it, so each test passes its path
// through here.
QString urlOf(const QString& path)
{
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

// Each test function gets a fresh MainWindow through init and cleanup, while the temporary folder
// and the good recording are made once and shared by all of them.
class TestRecordingOpen : public QObject
{
    Q_OBJECT
    std::unique_ptr<MainWindow> m_controller;
    // Holds every file the rows make. It is removed with the test object, so a named pipe or an
    // unreadable file never outlives the run.
    QTemporaryDir m_dir;
    // A valid recording with three rows. It fills the plot before a refusal, and opening it after
    // one shows that nothing was left open or stuck.
    QString m_good;

    // The file of this row, made; empty (the row is skipped) where this system cannot make it,
    // or where this process may read a file whatever its mode.
    QString makeRowFile(const QString& kind)
    {
        // The name joins the test function and the data tag, for example "prescanRefuses
        // folder.csv". The two tests then never meet each other's leftovers, which mkfifo, bind
        // and mkdir would fail on.
        QString path = m_dir.filePath(QString(QTest::currentTestFunction()) + " " +
                                      QTest::currentDataTag() + ".csv");
        // Opened only for the unreadable kind, after its mode was set to 0. If that open succeeds,
        // as it can for a process that may read anything, the row could never show a refusal and
        // is skipped.
        QFile probe(path);
        if (!kolix::test::makeRefusedFile(kind, path) ||
            (kind == "unreadable" && probe.open(QIODevice::ReadOnly)))
            return {};
        return path;
    }

    // Shared by prescanRefuses and loadRefuses, so both places that open a recording must give the
    // same message. %1 is filled with the native form of the path.
    static void addRefusedFiles()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder") << "folder"
                                << "%1 is not a recording: it is a folder.";
        QTest::newRow("named pipe") << "named pipe"
                                    << "%1 is not a recording: it is a named pipe, not a file.";
        QTest::newRow("socket") << "socket"
                                << "%1 is not a recording: it is a socket, not a file.";
        QTest::newRow("device") << "device"
                                << "%1 is not a recording: it is a device, not a file.";
        QTest::newRow("dangling link")
            << "dangling link"
            << "%1 cannot be read: it is a link to a file that does not exist.";
        QTest::newRow("unreadable") << "unreadable"
                                    << "%1 cannot be read: you have no permission to read it.";
        // Both UTF-16 files, with and without the byte-order mark, must be refused with the same
        // message.
        for (const char* utf16 : {"UTF-16 with its mark", "UTF-16 without a mark"})
            QTest::newRow(utf16) << utf16
                                 << "%1 is not a recording: it is saved as UTF-16 text, and "
                                    "recordings are UTF-8 text.";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_good = m_dir.filePath("good.csv");
        // The header plus three identical rows, so graph 0 holds 3 points after a load with
        // channel 1 ticked.
        QVERIFY(kolix::test::writeFile(m_good, QByteArray(kRecordingHeader) + kRecordingRow +
                                                   kRecordingRow + kRecordingRow));
    }

    void init()
    {
        // A new controller for each test function keeps state such as a pending channel selection
        // from carrying from one row into the next.
        m_controller = std::make_unique<MainWindow>(nullptr);
        kolix::test::syncWithLinkThread(*m_controller);
    }

    void cleanup() { m_controller.reset(); }

    void prescanRefuses_data() { addRefusedFiles(); }
    // The head check must refuse before the channel dialog: no dialog, and exactly one warning
    // whose arguments are the title "Warning" and the message.
    void prescanRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString path = makeRowFile(kind);
        if (path.isEmpty())
            QSKIP("this system cannot make this file, or lets this process read anything");
        MainWindowVM vm(*m_controller);
        QSignalSpy dialog(&vm, &MainWindowVM::requestForChannelSelectionDialog);
        QSignalSpy warning(&vm, &MainWindowVM::showWarningMessage);
        // Only the named-pipe kind is watched. For the other kinds pipeOpenedBy runs the open and
        // returns false.
        QVERIFY2(!kolix::test::pipeOpenedBy(kind, path, [&] { vm.openCSVFile(urlOf(path)); }),
                 "the named pipe was opened");
        QCOMPARE(dialog.size(), 0);
        QCOMPARE(warning.size(), 1);
        QCOMPARE(warning.first(),
                 (QVariantList{"Warning", message.arg(QDir::toNativeSeparators(path))}));

        // Nothing was left open: the next recording is taken.
        vm.openCSVFile(urlOf(m_good));
        // The good file reaches the dialog and the warning count stays at 1, so the refusal left
        // no state that blocks the next open.
        QCOMPARE(dialog.size(), 1);
        QCOMPARE(warning.size(), 1);
        // Answering as Cancel ends the pending selection before the view model is destroyed.
        vm.handleChannelSelectionResult(false);
    }

    // The plot keeps what it shows.
    void loadRefuses_data() { addRefusedFiles(); }
    // The plot first shows the good file with its four graphs named a to d. A refused load must
    // leave graph 0 with its 3 points and its name "a".
    void loadRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString path = makeRowFile(kind);
        if (path.isEmpty())
            QSKIP("this system cannot make this file, or lets this process read anything");
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        item->processCSVFile(m_good, "a", "b", "c", "d", true, true, true, true);
        QCOMPARE(item->customPlot()->graph(0)->dataCount(), 3);
        QSignalSpy warning(item.get(), &CustomPlotItem::showWarningMessage);
        QVERIFY2(!kolix::test::pipeOpenedBy(kind, path,
                                            [&] {
                                                // Opens the refused thing with new names w to z. Had
                                                // it been taken, graph 0 would be renamed "w".
                                                item->processCSVFile(path, "w", "x", "y", "z", true,
                                                                     true, true, true);
                                            }),
                 "the named pipe was opened");
        QCOMPARE(warning.size(), 1);
        QCOMPARE(warning.first(),
                 (QVariantList{"Warning", message.arg(QDir::toNativeSeparators(path))}));
        QCOMPARE(item->customPlot()->graph(0)->dataCount(), 3);
        QCOMPARE(item->customPlot()->graph(0)->name(), "a");

        // Nothing was left open: the next recording loads.
        item->processCSVFile(m_good, "e", "f", "g", "h", true, false, false, false);
        // Only channel 1 is ticked here. The name "e" on graph 0 shows the good file was loaded
        // after the refusal.
        QCOMPARE(item->customPlot()->graph(0)->name(), "e");
        QCOMPARE(warning.size(), 1);
    }

    // A recording without a channel value to show is a recording all the same: stopped within
    // its first second, or of the internal temperature alone. It is offered with no channel
    // to tick; Cancel changes nothing, and OK with nothing ticked replaces what the plot showed
    // with empty graphs under the file's column titles, the axes staying where they were.
    void recordingWithoutValuesOpens_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::newRow("header only") << QByteArray();
        // A line holding one space and a CRLF line count as no rows, just like a file that ends
        // after its header.
        QTest::newRow("header, then blank lines") << QByteArray("\n \n\r\n");
        // Rows with a time and a sample but four empty channel fields, so no channel holds a
        // value.
        QTest::newRow("temperature only") << QByteArray("2026-12-05T17:30:00.000;0.000;;;;\n"
                                                        "2026-12-05T17:30:00.001;0.001;;;;\n");
    }
    void recordingWithoutValuesOpens()
    {
        QFETCH(QByteArray, rows);
        const QString path = m_dir.filePath(QString("without values ") + QTest::currentDataTag());
        QVERIFY(kolix::test::writeFile(path, kRecordingHeader + rows));
        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        item->processCSVFile(m_good, "a", "b", "c", "d", true, true, true, true);
        QCustomPlot* plot = item->customPlot();
        QCOMPARE(plot->graph(0)->dataCount(), 3);
        // The axis ranges from the good file, which must survive a load that brings no values.
        const QCPRange keys = plot->xAxis->range();
        const QCPRange values = plot->yAxis->range();

        MainWindowVM vm(*m_controller);
        QSignalSpy dialog(&vm, &MainWindowVM::requestForChannelSelectionDialog);
        QSignalSpy ready(&vm, &MainWindowVM::csvFileReadyToBeProcessed);
        QSignalSpy vmWarning(&vm, &MainWindowVM::showWarningMessage);
        QSignalSpy plotWarning(item.get(), &CustomPlotItem::showWarningMessage);
        // Five entries, matching the five flags setSelectedChannels takes, all false because no
        // channel has a value.
        const QVariantList noChannel{false, false, false, false, false};
        vm.openCSVFile(urlOf(path));
        QCOMPARE(dialog.size(), 1);
        QCOMPARE(dialog.first(), noChannel);
        // Cancel must not emit csvFileReadyToBeProcessed.
        vm.handleChannelSelectionResult(false);
        QCOMPARE(ready.size(), 0);

        vm.openCSVFile(urlOf(path));
        QCOMPARE(dialog.size(), 2);
        QCOMPARE(dialog.last(), noChannel);
        vm.setSelectedChannels(false, false, false, false, false);
        vm.handleChannelSelectionResult(true);
        QCOMPARE(ready.size(), 1);
        const QVariantList args = ready.first();
        // The titles come from the header's column line, and the four channel flags are all false
        // since nothing was ticked.
        QCOMPARE(args, (QVariantList{path, "Channel 1 [V]", "Channel 2 [V]", "Channel 3 [V]",
                                     "Channel 4 [V]", false, false, false, false}));
        // Hands the signal's arguments to the load one by one, in the order they were emitted.
        item->processCSVFile(args[0].toString(), args[1].toString(), args[2].toString(),
                             args[3].toString(), args[4].toString(), args[5].toBool(),
                             args[6].toBool(), args[7].toBool(), args[8].toBool());
        QVERIFY(!item->checkIfDataExistsInGraph());
        for (int g = 0; g < 4; ++g)
            QCOMPARE(plot->graph(g)->name(), QString("Channel %1 [V]").arg(g + 1));
        // With no data to fit, the axes must keep the ranges of the good file.
        QCOMPARE(plot->xAxis->range(), keys);
        QCOMPARE(plot->yAxis->range(), values);
        QCOMPARE(vmWarning.size(), 0);
        QCOMPARE(plotWarning.size(), 0);
    }

    // A recording that grew past the most a part holds after its head was looked at (the
    // user took long to choose): the load refuses it and says so, and the plot stays.
    void grownBetweenPrescanAndLoad()
    {
        const QString path = m_dir.filePath("growing.csv");
        // Small enough that the head check passes and the dialog is offered.
        QVERIFY(kolix::test::writeFile(path, QByteArray(kRecordingHeader) + kRecordingRow));
        MainWindowVM vm(*m_controller);
        QSignalSpy dialog(&vm, &MainWindowVM::requestForChannelSelectionDialog);
        QSignalSpy ready(&vm, &MainWindowVM::csvFileReadyToBeProcessed);
        vm.openCSVFile(urlOf(path));
        QCOMPARE(dialog.size(), 1);

        // 65 MiB is 68157440 bytes, just past the 67108864 bytes (64 MiB) that the message names
        // as the most a part holds.
        const qint64 grown = qint64(65) * 1024 * 1024;
        // Grows the file after the head was looked at but before the choice is answered, as if the
        // recorder kept writing.
        QVERIFY(QFile::resize(path, grown));
        vm.setSelectedChannels(true, false, false, false, false);
        vm.handleChannelSelectionResult(true);
        // The view model still emits the ready signal, so the size limit must be kept by the load
        // itself.
        QCOMPARE(ready.size(), 1);

        auto item = makePlotItem("postProcessing");
        item->set_shouldRefreshPlot(false);
        item->processCSVFile(m_good, "a", "b", "c", "d", true, true, true, true);
        QSignalSpy warning(item.get(), &CustomPlotItem::showWarningMessage);
        const QVariantList& args = ready.first();
        item->processCSVFile(args[0].toString(), args[1].toString(), args[2].toString(),
                             args[3].toString(), args[4].toString(), args[5].toBool(),
                             args[6].toBool(), args[7].toBool(), args[8].toBool());
        // One warning carrying the grown size in bytes, and the plot keeps the good file's 3
        // points.
        QCOMPARE(warning.size(), 1);
        QCOMPARE(warning.first(),
                 (QVariantList{"Warning",
                               QStringLiteral("%1 is not a recording: it holds %2 bytes, and a "
                                              "recording part holds at most 67108864 bytes.")
                                   .arg(QDir::toNativeSeparators(path))
                                   .arg(grown)}));
        QCOMPARE(item->customPlot()->graph(0)->dataCount(), 3);
    }
};

QTEST_MAIN(TestRecordingOpen)
#include "tst_recording_open.moc"
