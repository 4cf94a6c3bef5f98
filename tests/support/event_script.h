#pragma once

#include <QString>
#include <QStringList>

namespace kolix::test {

// One line of an event script as the state-machine tables write it: "name [argument] [xN]",
// where a trailing "xN" plays the event N times.
struct ScriptEvent
{
    QString name;
    QString argument;
    int times = 1;
};

inline ScriptEvent parseScriptEvent(const QString& line)
{
    QStringList words = line.split(QLatin1Char(' '));
    ScriptEvent event;
    if (words.size() > 1 && words.last().startsWith(QLatin1Char('x')))
        event.times = words.takeLast().mid(1).toInt();
    event.name = words.first();
    event.argument = words.value(1);
    return event;
}

} // namespace kolix::test
