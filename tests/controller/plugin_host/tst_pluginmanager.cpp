/*
 * Drives the plug-in manager against real plug-in libraries copied or linked into a fresh
 * temporary folder per test, then checks what it logs, which plug-ins it keeps, how samples reach
 * them and when they are deleted. MessageCapture takes the messages, samples go out through the
 * manager's sendMessageToPlugin signal, and the shared probe counters show each delivery and
 * destruction whatever library or thread it comes from. Library paths such as RECORDER_PLUGIN come
 * from the build. init resets the folder and the counters before every test, so no test depends on
 * another.
 */
#include "controller/pluginmanager.h"
#include "probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// Samples sent per run; every delivery count checked below is a multiple of it.
constexpr int kSamples = 5;

// Collects every message while alive, the test framework's handler comes back afterwards.
class MessageCapture
{
public:
    MessageCapture()
    {
        // A Qt message handler is a plain function with no user data, so a static pointer leads it
        // to this instance; it is set before the handler goes in, and the old handler is kept to
        // put back.
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture()
    {
        // The previous handler returns before the list pointer is cleared, so this capture takes
        // nothing more once it is being destroyed.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    QStringList lines(QtMsgType type) const
    {
        QStringList out;
        // Keeps only messages of the given severity, in the order they arrived.
        for (const auto& [t, text] : m_lines)
            if (t == type)
                out << text;
        return out;
    }
    QStringList all() const
    {
        QStringList out;
        for (const auto& line : m_lines)
            out << line.second;
        return out;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Messages are stored and not passed on, so a captured stretch prints nothing to the test
        // log; anything arriving after the pointer is cleared is dropped.
        if (s_lines)
            s_lines->append({type, text});
    }
    static inline QList<std::pair<QtMsgType, QString>>* s_lines = nullptr;
    QList<std::pair<QtMsgType, QString>> m_lines;
    QtMessageHandler m_previous = nullptr;
};

DeviceStreamData sample(int i)
{
    DeviceStreamData d;
    // Each index gets its own timestamp and values, so order and content can both be checked:
    // sample(3) has time 1.7e9 + 0.003 and values {3, -3, 1.5, 1000003}; the last value is still
    // an exact integer in a float.
    d.timeOfMeasurement = 1.7e9 + i * 0.001;
    d.analogData = {float(i), -float(i), 0.5f * float(i), 1.0e6f + float(i)};
    return d;
}

void sendSamples(PluginManager& manager)
{
    // Emits samples 0 to 4 in order; tests rebuild sample(i) to compare with what arrived.
    for (int i = 0; i < kSamples; ++i)
        emit manager.sendMessageToPlugin(sample(i));
}

QObject* pluginObject(const PluginManager& manager, const QString& name)
{
    const QSharedPointer<ZebPluginInterface> plugin = manager.getPluginByName(name);
    // Null when the manager knows no plug-in by that name, so QVERIFY on the result also checks
    // the lookup.
    return plugin ? plugin->getPluginObject() : nullptr;
}

} // namespace

class TestPluginManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;

    // One plug-in folder per test, laid out by the test: "copy" puts a built library in,
    // "link" adds a symbolic link to a name already in the folder.
    void copy(const QString& library, const QString& name)
    {
        QVERIFY(QFile::copy(library, m_folder + "/" + name));
    }
    void link(const QString& target, const QString& name)
    {
        QVERIFY(QFile::link(target, m_folder + "/" + name));
    }
    void put(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folder + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void init()
    {
        // Replacing the pointer deletes the previous test's directory together with the libraries
        // in it.
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = m_dir->filePath("plugins_ZEB");
        QVERIFY(QDir().mkpath(m_folder));
        // The counters are process-wide, so without this each test would also count the deliveries
        // and destructions of earlier tests.
        zebtest::resetCounters();
    }

    void missingFolderLoadsNothingSilently()
    {
        PluginManager manager;
        // Created after the manager, so only what loadPlugins logs is taken; a folder that is not
        // there must produce no message at all.
        MessageCapture capture;
        manager.loadPlugins(m_dir->filePath("no_such_folder"));
        QVERIFY(manager.getPluginNames().isEmpty());
        QVERIFY(capture.all().isEmpty());
        QCOMPARE(manager.getPluginEntryComponentByName("Recorder"), QString());
    }

    void everySampleArrivesOnce_data()
    {
        // Entries in order: copy:NAME copies the recorder library in as NAME, link:TARGET>NAME
        // makes NAME a symbolic link to TARGET.
        QTest::addColumn<QStringList>("layout");
        // The skip messages expected, each cut at its first colon, in the order they are logged.
        QTest::addColumn<QStringList>("skipLines");

        QTest::newRow("one library") << QStringList{"copy:libzebrecorder.so"} << QStringList{};
        // Versioned symlinks all lead to one library and one instance.
        QTest::newRow("versioned symlinks")
            << QStringList{"copy:libzebrecorder.so.1.0.0",
                           "link:libzebrecorder.so.1.0.0>libzebrecorder.so.1",
                           "link:libzebrecorder.so.1>libzebrecorder.so"}
            << QStringList{"Skipped plugin loaded already:", "Skipped plugin loaded already:"};
        // Two copies are two libraries, each with its own instance of the same plug-in.
        QTest::newRow("two copies")
            << QStringList{"copy:libzebrecorder.so", "copy:libzebrecorder-backup.so"}
            << QStringList{"Skipped plugin with a name in use:"};
    }

    void everySampleArrivesOnce()
    {
        QFETCH(QStringList, layout);
        QFETCH(QStringList, skipLines);
        for (const QString& entry : layout) {
            // Everything after the first colon: for "link:libzebrecorder.so.1>libzebrecorder.so"
            // this gives "libzebrecorder.so.1>libzebrecorder.so", which is then split at '>' into
            // target and link name.
            const QString what = entry.section(':', 1);
            if (entry.startsWith("copy:"))
                copy(RECORDER_PLUGIN, what);
            else
                link(what.section('>', 0, 0), what.section('>', 1));
        }

        // The manager outlives the capture block, so the samples are later sent with the test log
        // handler back in place.
        PluginManager manager;
        {
            MessageCapture capture;
            manager.loadPlugins(m_folder);
            // Exactly one load is expected in every layout, even the one with three directory
            // entries.
            QCOMPARE(capture.lines(QtInfoMsg).filter("Loaded plugin:"),
                     QStringList{"Loaded plugin: \"Recorder\""});
            QStringList skipped;
            for (const QString& line : capture.all())
                if (line.startsWith("Skipped plugin"))
                    skipped << line.section(':', 0, 0) + ":";
            QCOMPARE(skipped, skipLines);
        }
        QCOMPARE(manager.getPluginNames(), QStringList{"Recorder"});

        QObject* recorder = pluginObject(manager, "Recorder");
        QVERIFY(recorder);
        // Connected by signature string, as this file reaches the plug-in only as a QObject and
        // does not include its class.
        QSignalSpy received(recorder, SIGNAL(received(DeviceStreamData)));
        sendSamples(manager);
        // Both counts must equal kSamples, so a second instance or a second connection would show
        // up as extra deliveries.
        QCOMPARE(zebtest::deliveries(), kSamples);
        QCOMPARE(received.count(), kSamples);
        for (int i = 0; i < kSamples; ++i)
            QVERIFY(received.at(i).at(0).value<DeviceStreamData>() == sample(i));
    }

    void skipsWhatIsNotOurPlugin()
    {
        put("readme.txt", "not a library\n");
        // An ELF signature followed by filler bytes, so the file looks like a library but cannot
        // be loaded.
        put("libbroken.so", QByteArray("\x7f"
                                       "ELF",
                                       4) +
                                QByteArray(300, '\x13'));
        copy(FOREIGN_PLUGIN, "libforeign.so");
        copy(RECORDER_PLUGIN, "libzebrecorder.so");
        copy(METER_PLUGIN, "libzebmeter.so");

        PluginManager manager;
        MessageCapture capture;
        manager.loadPlugins(m_folder);

        // Only the foreign library is expected to log, at debug level; the text file and the
        // unloadable library must pass without a word.
        QCOMPARE(capture.lines(QtDebugMsg),
                 QStringList{"Failed to cast plugin interface: \"libforeign.so\""});
        QStringList loaded = capture.lines(QtInfoMsg);
        // Sorted so the comparison does not depend on which of the two libraries is loaded first.
        loaded.sort();
        QCOMPARE(loaded, (QStringList{"Loaded plugin: \"Meter\"", "Loaded plugin: \"Recorder\""}));
        QVERIFY(capture.all().filter("readme").isEmpty());
        QVERIFY(capture.all().filter("broken").isEmpty());
        QCOMPARE(manager.getPluginNames(), (QStringList{"Meter", "Recorder"}));

        sendSamples(manager);
        // Both loaded plug-ins count in the same probe, so each must record all five samples.
        QCOMPARE(zebtest::deliveries(), 2 * kSamples);
    }

    void namesComponentsAndQml()
    {
        copy(RECORDER_PLUGIN, "libzebrecorder.so");
        copy(METER_PLUGIN, "libzebmeter.so");
        PluginManager manager;
        manager.loadPlugins(m_folder);

        QCOMPARE(manager.getPluginEntryComponentByName("Meter"), QString("qrc:/meter/Entry.qml"));
        QCOMPARE(manager.getPluginEntryComponentByName("Recorder"),
                 QString("qrc:/recorder/Entry.qml"));
        // Name lookup is case-sensitive: "recorder" finds nothing and gives an empty string.
        QCOMPARE(manager.getPluginEntryComponentByName("recorder"), QString());
        QVERIFY(manager.getPluginByName("Nobody").isNull());
        {
            // The shared pointer does not own the plug-in.
            const QSharedPointer<ZebPluginInterface> meter = manager.getPluginByName("Meter");
            QCOMPARE(meter->getPluginName(), QString("Meter"));
        }
        // Dropping the looked-up pointer must delete nothing.
        QCOMPARE(zebtest::destructions(), 0);

        QQmlApplicationEngine engine;
        // Each plug-in object is expected in the root context under its plug-in name, as the very
        // object the manager holds.
        manager.setPluginContextProperties(engine);
        for (const QString& name : {QStringLiteral("Meter"), QStringLiteral("Recorder")}) {
            QObject* published = engine.rootContext()->contextProperty(name).value<QObject*>();
            QVERIFY(published);
            QCOMPARE(published, pluginObject(manager, name));
        }
    }

    void destructionDeletesEveryPluginOnce()
    {
        copy(RECORDER_PLUGIN, "libzebrecorder.so");
        copy(TWIN_PLUGIN, "libzebtwin.so");
        copy(METER_PLUGIN, "libzebmeter.so");
        // A guarded pointer turns null when its object is deleted, which shows afterwards that the
        // manager deleted the kept Recorder.
        QPointer<QObject> recorder;
        {
            auto manager = std::make_unique<PluginManager>();
            // ignoreMessage also fails the test if that warning never comes, so the second
            // library's duplicate name is checked here.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Skipped plugin with a name"));
            manager->loadPlugins(m_folder);
            // The second "Recorder" is let go at once rather than left behind, connected.
            QCOMPARE(zebtest::destructions(), 1);
            recorder = pluginObject(*manager, "Recorder");
            QVERIFY(recorder);
            MessageCapture capture;
            manager.reset();
            // The destructor is expected to log this one final line and nothing else.
            QCOMPARE(capture.lines(QtInfoMsg), QStringList{"DTOR --> PluginManager, COMPLETED"});
        }
        QVERIFY(recorder.isNull());
        // One duplicate plus the two kept plug-ins: three deletions, none of them twice.
        QCOMPARE(zebtest::destructions(), 3);
    }

    // A plug-in that moved its object to a thread of its own gets the samples queued.
    void queuedDeliveryToPluginThread()
    {
        copy(RECORDER_PLUGIN, "libzebrecorder.so");
        PluginManager manager;
        manager.loadPlugins(m_folder);
        QObject* recorder = pluginObject(manager, "Recorder");
        QVERIFY(recorder);

        QThread worker;
        worker.start();
        // From here on, the test expects the manager's samples to reach the plug-in's slot through
        // the worker's event loop, not by direct call.
        recorder->moveToThread(&worker);
        QList<DeviceStreamData> received;
        connect(recorder, SIGNAL(received(DeviceStreamData)), this,
                SLOT(collect(DeviceStreamData)));
        // Set before any sample is sent, so collect never finds it null while samples are on the
        // way.
        m_collected = &received;

        sendSamples(manager);
        // Samples travel to the worker and the received signals come back queued, so the main loop
        // is spun until all five arrive or 30 s pass.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), kSamples, 30000);
        for (int i = 0; i < kSamples; ++i)
            QVERIFY(received.at(i) == sample(i));
        QCOMPARE(zebtest::deliveries(), kSamples);

        QThread* home = thread();
        // moveToThread may only be called from the object's current thread, so it runs in the
        // worker; the blocking call waits until the object is back home, before the worker stops.
        QMetaObject::invokeMethod(
            recorder, [recorder, home] { recorder->moveToThread(home); },
            Qt::BlockingQueuedConnection);
        // The thread must finish before the QThread object is destroyed at the end of the scope.
        worker.quit();
        worker.wait();
        // The list is local to this test; clearing the pointer makes any late collect call a
        // no-op.
        m_collected = nullptr;
    }

    void sampleValueType()
    {
        const DeviceStreamData empty;
        // A default sample holds four zero channels and time zero.
        QCOMPARE(empty.analogData, (QList<float>{0.0f, 0.0f, 0.0f, 0.0f}));
        QCOMPARE(empty.timeOfMeasurement, 0.0);

        PluginManager manager; // registers the type for queued connections
        QVERIFY(QMetaType::fromName("DeviceStreamData").isValid());

        // QML reads a sample by property name.
        const QMetaObject& meta = DeviceStreamData::staticMetaObject;
        // Own properties start at propertyOffset, and the first two must be the timestamp, then
        // the channel list, in that order.
        QCOMPARE(meta.property(meta.propertyOffset()).name(), "timeOfMeasurement");
        QCOMPARE(meta.property(meta.propertyOffset() + 1).name(), "analogData");
        DeviceStreamData d = sample(3);
        const QMetaProperty values = meta.property(meta.indexOfProperty("analogData"));
        // A gadget's properties are read and written through a plain pointer to the value; no
        // QObject is needed.
        QCOMPARE(values.readOnGadget(&d).value<QList<float>>(), sample(3).analogData);
        QVERIFY(meta.property(meta.indexOfProperty("timeOfMeasurement"))
                    .writeOnGadget(&d, QVariant(12.5)));
        QCOMPARE(d.timeOfMeasurement, 12.5);
    }

public slots:
    void collect(const DeviceStreamData& data)
    {
        // Collects only while a test has pointed m_collected at a list.
        if (m_collected)
            m_collected->append(data);
    }

private:
    // Points at a list local to queuedDeliveryToPluginThread, and only while that test runs.
    QList<DeviceStreamData>* m_collected = nullptr;
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPluginManager)
#include "tst_pluginmanager.moc"
