// The Turkish translation compiled into the program reaches the QML pages and a language
// change retranslates pages that are already shown, without touching the theme.
#include "settings/settingsmanager.h"

#include <QApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

// TestTranslation checks the compiled Turkish catalogue in two ways. texts() looks single source
// strings up directly in a translator. The other tests install the translator for the whole
// application, build QML in their own QQmlEngine, and read what the created items say before and
// after engine.retranslate(). Each test that installs a translator removes it again, so the next
// test starts in English.
class TestTranslation : public QObject
{
    Q_OBJECT

private:
    // Holds the settings file for retranslateShownPage; the directory lives as long as the test
    // object, so every test shares one temporary location.
    QTemporaryDir dir;

private slots:
    // Runs once before the first test; the style and the Theme singleton from qrc:/Theme.qml must
    // be in place before any engine loads QML that imports QtQuick.Controls or ThemeModule.
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/Theme.qml")), "ThemeModule", 1, 0,
                                 "Theme");
    }

    // Before each test, a warning with any text fails that test, so a binding error or unknown
    // property while building a dialog or page counts as a failure rather than a log line.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Each row gives the translation context, the English source and the expected Turkish. The
    // context must be the one the catalogue stores: "Cancel" is looked up under QPlatformTheme,
    // not under a page.
    void texts_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("turkish");
        QTest::newRow("menu") << "mainWindow"
                              << "Measurements" << QStringLiteral("Ölçümler");
        QTest::newRow("connect") << "mainWindow"
                                 << "Connect" << QStringLiteral("Bağlan");
        QTest::newRow("filter") << "ChannelStatisticsBox"
                                << "Moving Average" << QStringLiteral("Hareketli Ortalama");
        QTest::newRow("unit field") << "AnalogInputCard"
                                    << "Physical Unit:" << QStringLiteral("Fiziksel Birim:");
        QTest::newRow("standard button") << "QPlatformTheme"
                                         << "Cancel" << QStringLiteral("İptal");
        QTest::newRow("placeholder") << "encoder"
                                     << "Currently Encoder not available."
                                     << QStringLiteral("Enkoder şu anda kullanılamıyor.");
        // The recording and import messages in the program's own Turkish wording.
        QTest::newRow("file open") << "MainWindow"
                                   << "Unable to access because file is open."
                                   << QStringLiteral("Dosya açık olduğundan erişilemiyor");
        QTest::newRow("import without stamp")
            << "MainWindow"
            << "The selected file is not an KOLIX-9RX configuration export (schema stamp "
               "missing). Import cancelled; nothing was changed."
            << QStringLiteral("Seçilen dosya bir KOLIX-9RX konfigürasyon dışa aktarımı değil "
                              "(şema damgası yok). İçe aktarma iptal edildi; hiçbir şey "
                              "değiştirilmedi.");
        // The %1 placeholder stays unfilled in both texts, because translate returns the catalogue
        // entry as stored, so the expected Turkish keeps %1 as well.
        QTest::newRow("import from newer version")
            << "MainWindow"
            << "The configuration file was created by a newer software version (schema %1). "
               "Import cancelled; nothing was changed."
            << QStringLiteral("Konfigürasyon dosyası daha yeni bir yazılım sürümüyle "
                              "oluşturulmuş (şema %1). İçe aktarma iptal edildi; hiçbir şey "
                              "değiştirilmedi.");
        QTest::newRow("import incomplete")
            << "MainWindow"
            << "The configuration file is incomplete (missing keys - possibly a truncated "
               "copy). Import cancelled; nothing was changed."
            << QStringLiteral("Konfigürasyon dosyası eksik (anahtarlar kayıp — kesilmiş bir "
                              "kopya olabilir). İçe aktarma iptal edildi; hiçbir şey "
                              "değiştirilmedi.");
        QTest::newRow("plot axis") << "CustomPlotItem"
                                   << "Time" << QStringLiteral("Zaman");
        // The firmware file check speaks under the updates view model's context.
        QTest::newRow("firmware check")
            << "UpdatesVM"
            << "Selected file does not exist." << QStringLiteral("Seçilen dosya mevcut değil.");
        QTest::newRow("updates page status")
            << "updates"
            << "Connect to a device to update its firmware."
            << QStringLiteral("Yazılımını güncellemek için bir cihaza bağlanın.");
        // All three placeholders must survive in the Turkish text, since the caller fills %1 to %3
        // by number whatever their order in the sentence.
        QTest::newRow("recording refused")
            << "MainWindowVM"
            << "%1 is not a recording: line %2 is longer than %3 bytes."
            << QStringLiteral("%1 bir kayıt değil: %2. satır %3 bayttan uzun.");
    }

    // Uses a fresh translator per row and queries it without installing it, so the result depends
    // only on the catalogue and not on other installed translators or on QML.
    void texts()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, turkish);
        QTranslator translator;
        // The catalogue is read from the resources under :/i18n/; load returns false if it is
        // absent, and each row then fails here.
        QVERIFY(translator.load(QStringLiteral("turkish.qm"), QStringLiteral(":/i18n/")));
        // A missing entry comes back as an empty string rather than the English source, so an
        // untranslated text fails the compare instead of passing silently.
        QCOMPARE(translator.translate(context.toUtf8().constData(), source.toUtf8().constData()),
                 turkish);
    }

    // Dialogs built with the program's language show its texts on their standard buttons.
    void standardButtonsFollowTheLanguage()
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("turkish.qm"), QStringLiteral(":/i18n/")));
        // Installed application-wide so that the Controls' own button texts, looked up under
        // QPlatformTheme, find the Turkish entries.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "Dialog { standardButtons: Dialog.Cancel\n"
                          "  function cancelText() { return standardButton(Dialog.Cancel).text } }",
                          QUrl());
        std::unique_ptr<QObject> dialog(component.create());
        QVERIFY2(dialog, qPrintable(component.errorString()));
        QVariant text;
        // QML functions return var, so the result is received as a QVariant.
        QVERIFY(
            QMetaObject::invokeMethod(dialog.get(), "cancelText", Q_RETURN_ARG(QVariant, text)));
        // Removed before the compare, because a failing QCOMPARE returns at once and would
        // otherwise leave Turkish installed for the later tests.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(text.toString(), QStringLiteral("İptal"));
    }

    // A dialog made in Turkish shows English buttons once the program is back in English.
    void standardButtonsFollowALanguageChange()
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("turkish.qm"), QStringLiteral(":/i18n/")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Giving the component a qrc:/ URL makes the resource root its directory, so MessageBox
        // resolves from the program's resources without an explicit import.
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "ApplicationWindow { width: 600; height: 400\n"
                          "  property alias box: box\n"
                          "  MessageBox { id: box; standardButtons: Dialog.Ok | Dialog.Cancel }\n"
                          "  function texts() { return box.standardButton(Dialog.Ok).text + '/' +\n"
                          "                            box.standardButton(Dialog.Cancel).text } }",
                          QUrl(QStringLiteral("qrc:/languageProbe.qml")));
        std::unique_ptr<QObject> window(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        // The box is reached through the window's alias so it can be opened after the language
        // change.
        auto* box = window->property("box").value<QObject*>();
        QVariant texts;
        QVERIFY(QMetaObject::invokeMethod(window.get(), "texts", Q_RETURN_ARG(QVariant, texts)));
        // Both button texts are read in one call, joined with '/', so a single compare covers OK
        // and Cancel together.
        QCOMPARE(texts.toString(), QStringLiteral("Tamam/İptal"));

        QCoreApplication::removeTranslator(&translator);
        // Removing the translator alone does not change existing bindings; retranslate
        // re-evaluates the engine's translated texts before the box is opened and read again.
        engine.retranslate();
        QVERIFY(QMetaObject::invokeMethod(box, "open"));
        QVERIFY(QMetaObject::invokeMethod(window.get(), "texts", Q_RETURN_ARG(QVariant, texts)));
        QCOMPARE(texts.toString(), QStringLiteral("OK/Cancel"));
    }

    // A page already shown follows a language change at once; the theme stays as it was.
    void retranslateShownPage()
    {
        QQmlEngine engine;
        // The engine owns the settings object and deletes it with itself; theme index 1 gives the
        // later checks a value to look for after each retranslate.
        auto* settings =
            new SettingsManager(dir.filePath(QStringLiteral("KOLIX-9RX.ini")), &engine);
        settings->set_ui_themeIndex(1);

        QQmlComponent themeUser(&engine);
        themeUser.setData("import QtQuick\nimport ThemeModule 1.0\nQtObject { property int theme: "
                          "Theme.themeIndex }",
                          QUrl());
        std::unique_ptr<QObject> themeProbe(themeUser.create());
        QVERIFY2(themeProbe, qPrintable(themeUser.errorString()));
        QQmlComponent themeSetter(&engine);
        themeSetter.setData("import QtQuick\nimport ThemeModule 1.0\nQtObject { function use(s) { "
                            "Theme.settings = s } }",
                            QUrl());
        std::unique_ptr<QObject> setter(themeSetter.create());
        // Theme is reached only from QML, so the settings object is handed to its settings
        // property through a QML function. The probe reading 1 afterwards shows that
        // Theme.themeIndex follows those settings.
        QVERIFY(QMetaObject::invokeMethod(
            setter.get(), "use", Q_ARG(QVariant, QVariant::fromValue<QObject*>(settings))));
        QCOMPARE(themeProbe->property("theme").toInt(), 1);

        QQmlComponent page(&engine, QUrl(QStringLiteral("qrc:/encoder.qml")));
        std::unique_ptr<QObject> root(page.create());
        QVERIFY2(root, qPrintable(page.errorString()));
        // value(0) yields nullptr when the page has no child items, which the QVERIFY catches; the
        // first QQuickItem found below the root is taken as the placeholder text.
        auto* text = root->findChildren<QQuickItem*>().value(0);
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(),
                 QStringLiteral("Currently Encoder not available."));

        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("turkish.qm"), QStringLiteral(":/i18n/")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // retranslate refreshes the already created page in place. The theme check after it shows
        // the language change left Theme's binding to the settings untouched.
        engine.retranslate();
        QCOMPARE(text->property("text").toString(),
                 QStringLiteral("Enkoder şu anda kullanılamıyor."));
        QCOMPARE(themeProbe->property("theme").toInt(), 1);

        QCoreApplication::removeTranslator(&translator);
        engine.retranslate();
        QCOMPARE(text->property("text").toString(),
                 QStringLiteral("Currently Encoder not available."));
    }

    // The About page's licence notice speaks the program's language; the description above it
    // is written in both languages at once.
    void aboutPageLicenceFollowsTheLanguage()
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("turkish.qm"), QStringLiteral(":/i18n/")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // The guard removes the translator on any early return from a failed check. After the
        // explicit removal below, its second removeTranslator call just returns false.
        const auto removeTranslator =
            qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The wrapper supplies an item with id rootQmlWindow and an appGUIVersion property around
        // the page. The Loader loads synchronously by default, so the page's objects exist as soon
        // as create() returns.
        component.setData("import QtQuick\nItem { id: rootQmlWindow; width: 800; height: 600\n"
                          "  property string appGUIVersion: \"4.02\"\n"
                          "  Loader { anchors.fill: parent; source: \"qrc:/about.qml\" } }",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // findChild searches recursively, so the description is found by object name inside the
        // loaded page.
        auto* description = root->findChild<QObject*>(QStringLiteral("descriptionText"));
        QVERIFY(description);
        const auto text = [&] { return description->property("text").toString(); };
        QVERIFY2(text().contains(QStringLiteral(
                     "Bu program, lisans sözleşmesinin koşulları altında sunulmaktadır; "
                     "kullandığı Qt kütüphaneleri için bkz. <a "
                     "href=\"https://www.qt.io/licensing/\">lisans bildirimi</a>.")),
                 qPrintable(text()));
        // In Turkish the English licence notice must be absent, while the bilingual description
        // keeps both language versions, as the next two checks require.
        QVERIFY(!text().contains(QStringLiteral("licence")));
        QVERIFY(text().contains(QStringLiteral("dört kanallı hassas veri toplama cihazıdır")));
        QVERIFY(text().contains(QStringLiteral("four-channel precision data-acquisition device")));

        QCoreApplication::removeTranslator(&translator);
        engine.retranslate();
        QVERIFY2(text().contains(QStringLiteral(
                     "This program is provided under the terms of its licence agreement; see <a "
                     "href=\"https://www.qt.io/licensing/\">the licence notice</a> for the Qt "
                     "libraries it uses.")),
                 qPrintable(text()));
    }
};

// Creates the application object and runs each private slot of TestTranslation in declaration
// order.
QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
