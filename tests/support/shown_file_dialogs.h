#pragma once

// Qt's widget file dialogs the program has open, as a test finds them among the top-level
// widgets.
#include <QApplication>
#include <QFileDialog>
#include <QList>

namespace kolix::test {

inline QList<QFileDialog*> shownFileDialogs()
{
    QList<QFileDialog*> shown;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            shown << dialog;
    }
    return shown;
}

// The first shown file dialog, or null.
inline QFileDialog* shownFileDialog()
{
    const QList<QFileDialog*> shown = shownFileDialogs();
    return shown.isEmpty() ? nullptr : shown.constFirst();
}

} // namespace kolix::test
