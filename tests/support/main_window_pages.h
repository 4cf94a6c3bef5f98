#pragma once

// The main window's pages as a test reaches them, through the functions the menu uses.
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>

namespace kolix::test {

// The page object `name` the main window holds, or null.
inline QObject* findPage(QObject* window, const QString& name)
{
    QVariant page;
    QMetaObject::invokeMethod(window, "findPage", Q_RETURN_ARG(QVariant, page),
                              Q_ARG(QVariant, name));
    return page.value<QObject*>();
}

// The page the main window shows now.
inline QObject* shownPage(QObject* window)
{
    QVariant name;
    QMetaObject::invokeMethod(window, "shownPageName", Q_RETURN_ARG(QVariant, name));
    QVariant page;
    QMetaObject::invokeMethod(window, "findPage", Q_RETURN_ARG(QVariant, page),
                              Q_ARG(QVariant, name));
    return page.value<QObject*>();
}

// Shows page `name`, as the menu does, and returns it.
inline QObject* showPage(QObject* window, const QString& name)
{
    QMetaObject::invokeMethod(window, "navigateToPage", Q_ARG(QVariant, name));
    return findPage(window, name);
}

} // namespace kolix::test
