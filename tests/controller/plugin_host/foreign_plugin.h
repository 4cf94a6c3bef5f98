#pragma once

#include <QObject>
#include <QtPlugin>

// A Qt plug-in made for some other host.
class ForeignPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.SomeOtherHost")
};
