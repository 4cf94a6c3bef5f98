#include "app/widget_dialog_look.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QMessageBox>
#include <QQmlProperty>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>
#include <QWindow>

namespace kolix::app {

namespace {

QColor themeColor(const QObject& theme, const char* role)
{
    return theme.property(role).value<QColor>();
}

// Qt's file dialog opens at a size that cuts file names, dates and the places beside them
// short in a window of the program's smallest size: it takes this part of the window.
constexpr qreal kFileDialogShareOfWindow = 0.85;

// Every column as wide as its widest row or heading; what is left of the list goes to the
// names.
void fitColumns(QTreeView& files)
{
    if (!files.model())
        return;
    const int columns = files.model()->columnCount(files.rootIndex());
    int used = 0;
    for (int column = 0; column < columns; ++column) {
        if (files.isColumnHidden(column))
            continue;
        files.resizeColumnToContents(column);
        used += files.columnWidth(column);
    }
    const int spare = files.viewport()->width() - used;
    if (spare > 0 && columns > 0)
        files.setColumnWidth(0, files.columnWidth(0) + spare);
}

// The places beside the files (home, the computer) as wide as their longest name.
void fitPlaces(QFileDialog& dialog)
{
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!places || !splitter || splitter->count() != 2)
        return;
    const int wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth() +
                       places->verticalScrollBar()->sizeHint().width();
    const QList<int> sizes = splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (wanted > sizes.value(0) && wanted < total / 2)
        splitter->setSizes({wanted, total - wanted});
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
    // Qt makes its file dialogs for the QML ones when it opens them: they are met on showing.
    qApp->installEventFilter(this);
    m_previousPresenter = kolix::maintenance::setNoticePresenter(
        [this](kolix::maintenance::NoticeKind kind, const QString& title, const QString& text) {
            showNotice(kind, title, text);
        });
}

WidgetDialogLook::~WidgetDialogLook()
{
    kolix::maintenance::setNoticePresenter(std::move(m_previousPresenter));
}

bool WidgetDialogLook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<QFileDialog*>(watched))
            fitFileDialog(*dialog);
    } else if (event->type() == QEvent::Hide && qobject_cast<QDialog*>(watched)) {
        giveKeyboardBack();
    }
    return QObject::eventFilter(watched, event);
}

void WidgetDialogLook::giveKeyboardBack() const
{
    // Without a window manager nobody hands the keyboard back when a dialog closes: the
    // window would still get keys, but as no window's, so none of its shortcuts (Return in
    // its dialogs) would answer.
    if (m_window && m_window->isVisible())
        m_window->requestActivate();
}

void WidgetDialogLook::fitFileDialog(QFileDialog& dialog) const
{
    if (!m_window)
        return;
    const QRect window = m_window->geometry();
    const QSize size = (QSizeF(window.size()) * kFileDialogShareOfWindow)
                           .toSize()
                           .expandedTo(dialog.minimumSizeHint());
    dialog.resize(size);
    dialog.move(window.center() - QPoint(size.width() / 2, size.height() / 2));
    fitPlaces(dialog);
    auto* files = dialog.findChild<QTreeView*>();
    if (!files)
        return;
    fitColumns(*files);
    // The folder is listed from a thread of its own: the columns follow once it is in.
    if (auto* model = qobject_cast<QFileSystemModel*>(files->model()))
        connect(model, &QFileSystemModel::directoryLoaded, files, [files] { fitColumns(*files); });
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
