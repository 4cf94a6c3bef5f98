#include "controller/pluginmanager.h"

#include <QDebug>
#include <QDir>
#include <QPluginLoader>
#include <QQmlApplicationEngine>
#include <QQmlContext>

#include <algorithm>

namespace {

void noOpDeleter(ZebPluginInterface*) {}

} // namespace

PluginManager::PluginManager()
{
    // Plug-ins may move their object to a thread of their own; queued delivery needs the type.
    qRegisterMetaType<DeviceStreamData>("DeviceStreamData");
}

PluginManager::~PluginManager()
{
    for (ZebPluginInterface* plugin : std::as_const(m_plugins))
        delete plugin;
    m_plugins.clear();
    qInfo() << "DTOR --> PluginManager, COMPLETED";
}

void PluginManager::loadPlugins(const QString& path)
{
    const QDir folder(path);
    const QStringList files = folder.entryList(QDir::Files, QDir::NoSort);
    for (const QString& fileName : files) {
        QPluginLoader loader(folder.absoluteFilePath(fileName));
        QObject* instance = loader.instance();
        if (!instance)
            continue;
        auto* plugin = qobject_cast<ZebPluginInterface*>(instance);
        if (!plugin) {
            qDebug() << "Failed to cast plugin interface:" << fileName;
            continue;
        }
        const QString name = plugin->getPluginName();
        // Versioned symlinks of one library give back the same instance; a second library of
        // an already loaded name would be a second receiver nobody can see or delete.
        // Either way the plug-in must be connected once only.
        if (std::find(m_plugins.cbegin(), m_plugins.cend(), plugin) != m_plugins.cend()) {
            qInfo() << "Skipped plugin loaded already:" << fileName;
            continue;
        }
        if (m_plugins.contains(name)) {
            qWarning() << "Skipped plugin with a name in use:" << name << fileName;
            // Deleted, not unloaded: types it registered may still point into the library.
            delete plugin;
            continue;
        }
        qInfo() << "Loaded plugin:" << name;
        m_plugins.insert(name, plugin);
        connect(this, SIGNAL(sendMessageToPlugin(DeviceStreamData)), plugin->getPluginObject(),
                SLOT(onMessageReceived(DeviceStreamData)));
        // The loader goes out of scope without unloading: the library stays for the process.
    }
}

QStringList PluginManager::getPluginNames() const
{
    return m_plugins.keys();
}

QString PluginManager::getPluginEntryComponentByName(const QString& name) const
{
    ZebPluginInterface* plugin = m_plugins.value(name, nullptr);
    return plugin ? plugin->getPluginEntryComponent() : QString();
}

void PluginManager::setPluginContextProperties(QQmlApplicationEngine& engine)
{
    for (auto it = m_plugins.cbegin(); it != m_plugins.cend(); ++it)
        engine.rootContext()->setContextProperty(it.value()->getPluginName(),
                                                 it.value()->getPluginObject());
}

QSharedPointer<ZebPluginInterface> PluginManager::getPluginByName(const QString& name) const
{
    ZebPluginInterface* plugin = m_plugins.value(name, nullptr);
    if (!plugin)
        return {};
    return QSharedPointer<ZebPluginInterface>(plugin, noOpDeleter);
}
