#pragma once

#include <QString>
#include <functional>

// The few modal message boxes of the maintenance operations go through one presenter, so a
// headless run (tests, no widget application) records or logs them instead of blocking.
namespace kolix::maintenance {

enum class NoticeKind
{
    Information,
    Warning,
    Critical
};

using NoticePresenter =
    std::function<void(NoticeKind kind, const QString& title, const QString& text)>;

// Installs a presenter (an empty one restores the default) and returns the previous one.
// The default shows a modal box without parent when a QApplication runs, else logs a warning.
NoticePresenter setNoticePresenter(NoticePresenter presenter);

// Blocks until the user has closed the box.
void showNotice(NoticeKind kind, const QString& title, const QString& text);

} // namespace kolix::maintenance
