/*
 * Sends maintenance notices to an installable presenter held in a function-local static. Without
 * one, a modal box is shown under a widget application, and otherwise only a warning is logged.
 */
#include "maintenance/user_notice.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>

namespace kolix::maintenance {

namespace {

void defaultPresenter(NoticeKind kind, const QString& title, const QString& text)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        // Widgets cannot exist without a widget application; the text still reaches the log.
        qWarning() << "Notice without a window system:" << title << text;
        return;
    }
    // Any kind other than Information and Warning gets the Critical icon.
    const QMessageBox::Icon icon = kind == NoticeKind::Information ? QMessageBox::Information
                                   : kind == NoticeKind::Warning   ? QMessageBox::Warning
                                                                   : QMessageBox::Critical;
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.exec();
}

NoticePresenter& presenter()
{
    static NoticePresenter current;
    return current;
}

} // namespace

NoticePresenter setNoticePresenter(NoticePresenter next)
{
    // The old presenter is moved out before the new one is moved in, so the caller gets it back.
    // Installing an empty one sends showNotice to the default.
    NoticePresenter previous = std::move(presenter());
    presenter() = std::move(next);
    return previous;
}

void showNotice(NoticeKind kind, const QString& title, const QString& text)
{
    if (presenter()) {
        presenter()(kind, title, text);
    } else {
        defaultPresenter(kind, title, text);
    }
}

} // namespace kolix::maintenance
