#pragma once

// What a real-window test checks on a widget-based dialog (Qt's file dialog, a message box):
// the same faults as on the QML pages, read from the widget tree and the dialog's own frame.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace kolix::test {

struct WidgetView
{
    QString name;
    QWidget* dialog = nullptr;
    QImage frame;       // the dialog as it drew itself
    QRect window;       // the main window on the screen
    QColor windowColor; // the main window's background
    bool turkish = false;
    // Texts of the same dialog in English, by the path of the widget that shows them; the
    // English look fills it in.
    QHash<QString, QString>* englishTexts = nullptr;
};

// One finding per fault, each led by the name of the check that saw it.
QStringList widgetDialogFindings(const WidgetView& view);

} // namespace kolix::test
