/*
 * Sends synthetic keyboard and mouse input through one X display connection that is opened and
 * checked for XTEST when the object is built. Every input method first checks that the constructor
 * recorded no error, so a missing display or extension makes each of them return false. type and
 * press turn text or a key name into a key symbol, keyFor finds its key code and whether Shift is
 * needed, and pressKey sends the presses and releases. The Connection destructor closes the
 * display, so the connection lasts exactly as long as the XKeyboard.
 */
#include "x_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kolix::test {

// Defined only here, so Xlib types stay out of the header, which holds this through a forward
// declaration and a unique_ptr.
struct XKeyboard::Connection
{
    Display* display = nullptr;
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

XKeyboard::XKeyboard() : m_x(std::make_unique<Connection>())
{
    // A null name makes Xlib use the DISPLAY environment variable; on failure the XTEST check is
    // skipped because there is no server to ask.
    m_x->display = XOpenDisplay(nullptr);
    if (!m_x->display) {
        m_error = QStringLiteral("no X display");
        return;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(m_x->display, &event, &error, &major, &minor))
        m_error = QStringLiteral("the X server has no XTEST extension");
}

XKeyboard::~XKeyboard() = default;

bool XKeyboard::isReady() const
{
    return m_error.isEmpty();
}

QString XKeyboard::errorString() const
{
    return m_error;
}

namespace {

void pressKey(Display* display, KeyCode code, bool withShift, bool withControl)
{
    // Modifiers go down before the key and come up after it, in reverse order, so the key is seen
    // with both held; XSync then waits until the server has handled every event.
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    if (withControl)
        XTestFakeKeyEvent(display, control, True, CurrentTime);
    if (withShift)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (withShift)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    if (withControl)
        XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
}

// The key that gives `sym`, and whether Shift is needed for it.
bool keyFor(Display* display, KeySym sym, KeyCode& code, bool& withShift)
{
    code = XKeysymToKeycode(display, sym);
    if (code == 0)
        return false;
    // Level 0 of group 0 is the unshifted symbol; if it differs, Shift is assumed and level 1 must
    // give the symbol, otherwise the key is refused.
    withShift = XkbKeycodeToKeysym(display, code, 0, 0) != sym;
    return !withShift || XkbKeycodeToKeysym(display, code, 0, 1) == sym;
}

} // namespace

bool XKeyboard::type(const QString& text)
{
    if (!isReady())
        return false;
    for (const QChar c : text) {
        // Latin-1 characters have the same number as their key symbol.
        const KeySym sym = c == QLatin1Char(' ') ? KeySym(XK_space) : KeySym(c.unicode());
        KeyCode code = 0;
        bool withShift = false;
        // A character past 0xff or without a key stops the loop, but the characters before it have
        // already been typed.
        if (c.unicode() > 0xff || !keyFor(m_x->display, sym, code, withShift))
            return false;
        pressKey(m_x->display, code, withShift, false);
    }
    return true;
}

bool XKeyboard::press(const char* keyName, bool withControl)
{
    if (!isReady())
        return false;
    KeyCode code = 0;
    bool withShift = false;
    // An unknown name gives NoSymbol and nothing is sent.
    const KeySym sym = XStringToKeysym(keyName);
    if (sym == NoSymbol || !keyFor(m_x->display, sym, code, withShift))
        return false;
    pressKey(m_x->display, code, withShift, withControl);
    return true;
}

bool XKeyboard::click(QPoint screenPos)
{
    if (!isReady())
        return false;
    // Screen -1 moves the pointer on the screen it is on now; the result of the fake events is not
    // checked, so true only means the server was ready.
    XTestFakeMotionEvent(m_x->display, -1, screenPos.x(), screenPos.y(), CurrentTime);
    XTestFakeButtonEvent(m_x->display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(m_x->display, Button1, False, CurrentTime);
    XSync(m_x->display, False);
    return true;
}

} // namespace kolix::test
