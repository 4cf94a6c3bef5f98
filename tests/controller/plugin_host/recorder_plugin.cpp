/*
 * Counts each received sample in the shared probe and re-emits it as received, and counts its own
 * destruction, so tests see deliveries and deletions.
 */
#include "recorder_plugin.h"

#include "probe.h"

RecorderPlugin::~RecorderPlugin()
{
    zebtest::recordDestruction();
}

QString RecorderPlugin::getPluginName()
{
    return QStringLiteral(ZEBTEST_PLUGIN_NAME);
}

QObject* RecorderPlugin::getPluginObject()
{
    return this;
}

QString RecorderPlugin::getPluginEntryComponent()
{
    return QStringLiteral(ZEBTEST_ENTRY_COMPONENT);
}

void RecorderPlugin::onMessageReceived(const DeviceStreamData& data)
{
    zebtest::recordDelivery();
    emit received(data);
}
