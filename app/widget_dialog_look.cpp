#include "app/widget_dialog_look.h"

#include <QApplication>
#include <QMessageBox>
#include <QQmlProperty>
#include <QWindow>

namespace kolix::app {

namespace {

QColor themeColor(const QObject& theme, const char* role)
{
    return theme.property(role).value<QColor>();
}

QMessageBox::Icon iconFor(kolix::maintenance::NoticeKind kind)
{
    switch (kind) {
    case kolix::maintenance::NoticeKind::Information:
        return QMessageBox::Information;
    case kolix::maintenance::NoticeKind::Warning:
        return QMessageBox::Warning;
    case kolix::maintenance::NoticeKind::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::Critical;
}

} // namespace

QPalette widgetPalette(const QObject& theme)
{
    // The shades of frames and bevels follow from the button and window colours.
    QPalette palette(themeColor(theme, "menuSubItemHover"), themeColor(theme, "panelBackground"));
    const QColor text = themeColor(theme, "textColor");
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipText, text);
    // Lists and fields take the card's tone, not the QML inputs' white, so that a file list
    // is no white box in the dark theme.
    palette.setColor(QPalette::Base, themeColor(theme, "cardBackground"));
    palette.setColor(QPalette::AlternateBase, themeColor(theme, "backgroundColor"));
    palette.setColor(QPalette::ToolTipBase, themeColor(theme, "backgroundColor"));
    palette.setColor(QPalette::Highlight, themeColor(theme, "buttonBackground"));
    palette.setColor(QPalette::HighlightedText, themeColor(theme, "buttonText"));
    palette.setColor(QPalette::BrightText, themeColor(theme, "buttonText"));
    palette.setColor(QPalette::Link, themeColor(theme, "linkText"));
    palette.setColor(QPalette::LinkVisited, themeColor(theme, "linkText"));
    // Disabled texts as the QML buttons draw theirs: faded, still readable on a button.
    const QColor faded = themeColor(theme, "textColorHint");
    palette.setColor(QPalette::PlaceholderText, faded);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faded);
    return palette;
}

WidgetDialogLook::WidgetDialogLook(QObject& theme, QWindow& window)
    : m_theme(theme), m_window(&window)
{
    QQmlProperty(&m_theme, QStringLiteral("p")).connectNotifySignal(this, SLOT(applyPalette()));
    applyPalette();
    m_previousPresenter = kolix::maintenance::setNoticePresenter(
        [this](kolix::maintenance::NoticeKind kind, const QString& title, const QString& text) {
            showNotice(kind, title, text);
        });
}

WidgetDialogLook::~WidgetDialogLook()
{
    kolix::maintenance::setNoticePresenter(std::move(m_previousPresenter));
}

void WidgetDialogLook::applyPalette()
{
    QApplication::setPalette(widgetPalette(m_theme));
}

void WidgetDialogLook::showNotice(kolix::maintenance::NoticeKind kind, const QString& title,
                                  const QString& text)
{
    QMessageBox box(iconFor(kind), title, text, QMessageBox::Ok);
    // A dialog without a parent widget opens centred on its transient parent window.
    if (m_window) {
        box.winId();
        box.windowHandle()->setTransientParent(m_window);
    }
    box.exec();
}

} // namespace kolix::app
