#pragma once

#include <QObject>
#include <QString>
#include <QtPlugin>

// What a plug-in's root object offers besides QObject. The object returned by
// getPluginObject() receives every measurement sample through its slot
// onMessageReceived(const DeviceStreamData&), connected by signature.
class ZebPluginInterface
{
public:
    virtual ~ZebPluginInterface() = default;

    // Key of the host's name map, and the name under which QML reaches getPluginObject().
    virtual QString getPluginName() = 0;
    virtual QObject* getPluginObject() = 0;
    // URL text of the plug-in's QML entry component.
    virtual QString getPluginEntryComponent() = 0;
};

#define ZebPluginInterface_iid "com.dunvarik.kolix9rx.ZebPluginInterface"
Q_DECLARE_INTERFACE(ZebPluginInterface, ZebPluginInterface_iid)
