#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>

// One measurement sample as the controller hands it to the plug-ins and the measurement page:
// the four channel values and the sample's time in seconds since 1970-01-01 UTC.
class DeviceStreamData
{
    Q_GADGET
    Q_PROPERTY(double timeOfMeasurement READ getTimeOfMeasurement WRITE setTimeOfMeasurement)
    Q_PROPERTY(QList<float> analogData READ getAnalogData WRITE setAnalogData)

public:
    static constexpr int kChannelCount = 4;

    QList<float> analogData = QList<float>(kChannelCount, 0.0f);
    double timeOfMeasurement = 0.0;

    double getTimeOfMeasurement() const { return timeOfMeasurement; }
    void setTimeOfMeasurement(double value)
    {
        if (value != timeOfMeasurement)
            timeOfMeasurement = value;
    }
    QList<float> getAnalogData() const { return analogData; }
    void setAnalogData(const QList<float>& value)
    {
        if (value != analogData)
            analogData = value;
    }

    friend bool operator==(const DeviceStreamData&, const DeviceStreamData&) = default;
};

Q_DECLARE_METATYPE(DeviceStreamData)
