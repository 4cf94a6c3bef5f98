#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// Per-channel settings reached by name ("xmin_range_%1", "an_in%1_unit"), so that code walking
// the four channels need not spell out each channel's getter and setter. Writes go through the
// property's setter and keep its notify-on-change rule.
namespace kolix::controller {

inline QByteArray channelPropertyName(const char* pattern, int channel)
{
    return QString::fromLatin1(pattern).arg(channel).toLatin1();
}

inline QVariant channelSetting(const QObject* settings, const char* pattern, int channel)
{
    return settings->property(channelPropertyName(pattern, channel).constData());
}

inline void setChannelSetting(QObject* settings, const char* pattern, int channel,
                              const QVariant& value)
{
    const bool written =
        settings->setProperty(channelPropertyName(pattern, channel).constData(), value);
    Q_ASSERT_X(written, "setChannelSetting", pattern);
    Q_UNUSED(written);
}

} // namespace kolix::controller
