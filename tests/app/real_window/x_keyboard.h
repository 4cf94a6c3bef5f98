#pragma once

// Key presses made by the X server itself (its XTEST extension), so that they reach the
// program the way a user's keyboard does: through the server's input focus and Qt's own
// event handling, not handed to a window by the test.
#include <QPoint>
#include <QString>

#include <memory>

namespace kolix::test {

class XKeyboard
{
public:
    XKeyboard();
    ~XKeyboard();
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    // Whether the server was reached and offers XTEST; the reason when not.
    bool isReady() const;
    QString errorString() const;

    // Presses and releases each character's key in turn, with Shift where the character
    // needs it; false for a character the keyboard map has no key for.
    bool type(const QString& text);
    // One key by its X name ("Return", "Escape", "Tab"), with Control held when asked.
    bool press(const char* keyName, bool withControl = false);
    // The pointer moved to `screenPos` and its left button clicked there, as a user's mouse
    // does: the program sees the pointer stay where it clicked.
    bool click(QPoint screenPos);

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
    QString m_error;
};

} // namespace kolix::test
