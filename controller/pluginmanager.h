#pragma once

#include "controller/devicestreamdata.h"
#include "controller/zebplugininterface.h"

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

class QQmlApplicationEngine;

// Loads the plug-ins of one folder at start-up, relays every measurement sample to them,
// publishes them to QML and deletes them at the end. The host works with no plug-in at all.
class PluginManager : public QObject
{
    Q_OBJECT

public:
    PluginManager();
    ~PluginManager() override;

    void loadPlugins(const QString& path);
    QStringList getPluginNames() const;
    QString getPluginEntryComponentByName(const QString& name) const;
    void setPluginContextProperties(QQmlApplicationEngine& engine);
    // Non-owning: the host stays the owner of the plug-in.
    QSharedPointer<ZebPluginInterface> getPluginByName(const QString& name) const;

signals:
    void sendMessageToPlugin(const DeviceStreamData& aMessage);

private:
    QMap<QString, ZebPluginInterface*> m_plugins;
};
