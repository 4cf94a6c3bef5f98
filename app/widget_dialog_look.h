#pragma once

// Qt's widget dialogs that the program opens beside its QML window (the file dialogs where the
// desktop offers no native one, the maintenance's message boxes) drawn in the window's theme
// and opened over it, as the QML dialogs are.
#include "maintenance/user_notice.h"

#include <QObject>
#include <QPalette>
#include <QPointer>

class QFileDialog;
class QWindow;

namespace kolix::app {

// The widgets' palette from the colours of the QML `Theme` singleton `theme`.
QPalette widgetPalette(const QObject& theme);

class WidgetDialogLook : public QObject
{
    Q_OBJECT

public:
    // Follows `theme`'s palette from now on and opens the maintenance's message boxes over
    // `window`; both are the caller's and outlive this object.
    WidgetDialogLook(QObject& theme, QWindow& window);
    ~WidgetDialogLook() override;

    WidgetDialogLook(const WidgetDialogLook&) = delete;
    WidgetDialogLook& operator=(const WidgetDialogLook&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void applyPalette();

private:
    void fitFileDialog(QFileDialog& dialog) const;
    void giveKeyboardBack() const;
    void showNotice(kolix::maintenance::NoticeKind kind, const QString& title, const QString& text);

    QObject& m_theme;
    QPointer<QWindow> m_window;
    kolix::maintenance::NoticePresenter m_previousPresenter;
};

} // namespace kolix::app
