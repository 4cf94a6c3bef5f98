#pragma once

#include "controller/devicestreamdata.h"
#include "controller/zebplugininterface.h"

#include <QObject>

// A plug-in as a third party would write one: it reports every sample it receives.
// Its name and entry component are given at build time, so one source makes several libraries.
class RecorderPlugin : public QObject, public ZebPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZebPluginInterface_iid)
    Q_INTERFACES(ZebPluginInterface)

public:
    ~RecorderPlugin() override;

    QString getPluginName() override;
    QObject* getPluginObject() override;
    QString getPluginEntryComponent() override;

public slots:
    void onMessageReceived(const DeviceStreamData& data);

signals:
    void received(const DeviceStreamData& data);
};
