// The program's file dialogs in a real window (an X server of the test's own), started as the
// program starts it: a name typed into the dialog the user sees is what gets written or opened.
#include "app/program_shell.h"
#include "platform/timescale.h"
#include "tests/controller/fixture/link_sync.h"
#include "tests/support/main_window_pages.h"
#include "tests/support/shown_file_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using kolix::test::shownFileDialog;

// Chooses the file type (when given), types the name and clicks the accept button, as a user
// does; the button must say what the dialog is for.
void answerDialog(const QString& folder, const QString& filter, const QString& typedName,
                  const QString& acceptText)
{
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = shownFileDialog()) != nullptr);
    dialog->setDirectory(folder);
    if (!filter.isEmpty()) {
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        const int index = types->findText(filter);
        QVERIFY2(index >= 0, qPrintable(filter));
        types->setCurrentIndex(index);
        // What a click on the list emits.
        emit types->activated(index);
        emit types->textActivated(filter);
    }
    auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameEdit);
    QTest::mouseClick(nameEdit, Qt::LeftButton);
    nameEdit->setFocus();
    QTest::keyClick(nameEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(nameEdit, Qt::Key_Delete);
    QTest::keyClicks(nameEdit, typedName);
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    QPushButton* accept = nullptr;
    for (QAbstractButton* button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            accept = qobject_cast<QPushButton*>(button);
    }
    QVERIFY(accept);
    QCOMPARE(accept->text().remove(u'&'), acceptText);
    QTRY_VERIFY2(accept->isEnabled(),
                 qPrintable(nameEdit->text() + u' ' + dialog->directory().path()));
    QTest::mouseClick(accept, Qt::LeftButton);
    QTRY_VERIFY(!shownFileDialog());
}

} // namespace

class TestFileDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<kolix::app::ProgramShell> shell;
    QObject* window = nullptr;
    // One folder for every dialog, as a user saves into one place.
    QTemporaryDir folder;

    QObject* page(const QString& name) { return kolix::test::showPage(window, name); }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        kolix::platform::setTimeScale(0.05);
        shell = std::make_unique<kolix::app::ProgramShell>(*qApp);
        kolix::test::syncWithLinkThread(shell->controller());
        QCOMPARE(shell->engine().rootObjects().size(), 1);
        window = shell->engine().rootObjects().constFirst();
    }

    void cleanupTestCase() { shell.reset(); }

    // Every save dialog writes the typed name; one typed without an extension comes out with
    // the extension of the file type the dialog shows (the first), a typed extension picks the
    // type.
    void saveDialogWritesTheTypedName_data()
    {
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("graph") << "measurements.qml"
                               << "graphSaveDialog"
                               << "graph"
                               << "graph.jpg";
        QTest::newRow("graph typed as pdf") << "measurements.qml"
                                            << "graphSaveDialog"
                                            << "graph.pdf"
                                            << "graph.pdf";
        QTest::newRow("graph typed as bmp") << "measurements.qml"
                                            << "graphSaveDialog"
                                            << "graph.bmp"
                                            << "graph.bmp";
        QTest::newRow("post-processing") << "postProcessing.qml"
                                         << "pdfDialog"
                                         << "post"
                                         << "post.pdf";
        QTest::newRow("configuration") << QString() << "saveConfigurationDialog"
                                       << "setup"
                                       << "setup.ini";
    }

    void saveDialogWritesTheTypedName()
    {
        QFETCH(QString, pageName);
        QFETCH(QString, dialogName);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QObject* owner = pageName.isEmpty() ? window : page(pageName);
        QVERIFY(owner);
        auto* dialog = owner->findChild<QObject*>(dialogName);
        QVERIFY(dialog);
        QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        answerDialog(folder.path(), QString(), typed, QStringLiteral("Save"));
        const QString path = folder.filePath(written);
        QTRY_VERIFY2(QFileInfo(path).size() > 0,
                     qPrintable(path + QStringLiteral(" missing; the folder holds: ") +
                                QDir(folder.path()).entryList(QDir::Files).join(u' ')));
    }

    // The open dialog still opens: a recording chosen in it reaches the channel selection.
    void openDialogOpensTheChosenRecording()
    {
        QFile file(folder.filePath(QStringLiteral("run.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBFSave time: 05.12.2026 17.30.00\nNotes: x\n\n"
                   "Time;Sample;A [V];B [V];C [V];D [V]\n\n");
        file.write(
            QDateTime(QDate(2026, 12, 5), QTime(17, 30)).toString(Qt::ISODateWithMs).toUtf8() +
            ";0;1;;2;\n");
        file.close();
        auto* dialog = window->findChild<QObject*>(QStringLiteral("openCsvDialog"));
        QVERIFY(dialog);
        QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        answerDialog(folder.path(), QString(), QStringLiteral("run.csv"), QStringLiteral("Open"));
        auto* selection = window->findChild<QObject*>(QStringLiteral("channelSelectionDialog"));
        QVERIFY(selection);
        QTRY_VERIFY(selection->property("opened").toBool());
        QVERIFY(QMetaObject::invokeMethod(selection, "reject"));
    }

    // A file type chosen in the dialog's list decides the extension of a name typed without
    // one, also after other dialogs were used.
    void fileTypeChosenInTheListDecides_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        QTest::newRow("png") << "PNG (*.png)"
                             << "listed.png";
        QTest::newRow("bitmap") << "Bitmap (*.bmp)"
                                << "listed.bmp";
        QTest::newRow("pdf") << "PDF (*.pdf)"
                             << "listed.pdf";
    }

    void fileTypeChosenInTheListDecides()
    {
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QObject* measurements = page(QStringLiteral("measurements.qml"));
        QVERIFY(measurements);
        auto* dialog = measurements->findChild<QObject*>(QStringLiteral("graphSaveDialog"));
        QVERIFY(dialog);
        QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        answerDialog(folder.path(), filter, QStringLiteral("listed"), QStringLiteral("Save"));
        QTRY_VERIFY2(
            QFileInfo(folder.filePath(written)).size() > 0,
            qPrintable(written + u' ' + QDir(folder.path()).entryList(QDir::Files).join(u' ')));
    }
};

int main(int argc, char** argv)
{
    // The dialogs are drawn by a real X server (the test runs under with-xvfb); offscreen never
    // opens them.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Without a desktop session, as on a plain X server: the dialogs are Qt's own widget
    // dialogs, which the test drives (a desktop's native dialog is that desktop's).
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    QApplication app(argc, argv);
    TestFileDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_file_dialogs.moc"
