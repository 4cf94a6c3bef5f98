#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// What the program promises about each setting, written down independently of the code that
// declares them: property name (= ini key), type, default, ini group, and the codes a file may
// hold for an enumerated setting.
struct ExpectedSetting
{
    QString name;
    QMetaType::Type type;
    QVariant defaultValue;
    QString group; // "integer" or "float"
    std::optional<std::pair<int, int>> codes;
    bool keptWhenMissing = false;
    // Texts: the longest text kept; a file's longer text is cut to it, a longer number refused.
    int maxLength = 0;
    // A number typed as text, which a file must hold as a number the device can take.
    bool number = false;
};

// In property declaration order.
const QList<ExpectedSetting>& expectedSettings();

// A value of the setting's type that differs from its default and is a valid code; texts are
// chosen to need escaping in an ini file, and fit the setting's length; numbers are numbers.
QVariant nonDefaultValue(const ExpectedSetting& setting);
