#pragma once

#include <QMetaType>
#include <QObject>
#include <QStringList>

// The statistics of the four channels as display text, one entry per channel in each list.
struct StatisticsData
{
    Q_GADGET
    Q_PROPERTY(QStringList values MEMBER values)
    Q_PROPERTY(QStringList maxs MEMBER maxs)
    Q_PROPERTY(QStringList mins MEMBER mins)
    Q_PROPERTY(QStringList means MEMBER means)

public:
    QStringList values;
    QStringList maxs;
    QStringList mins;
    QStringList means;

    friend bool operator==(const StatisticsData&, const StatisticsData&) = default;
};

Q_DECLARE_METATYPE(StatisticsData)
