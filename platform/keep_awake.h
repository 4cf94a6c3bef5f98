#pragma once

#include <QString>
#include <memory>

namespace kolix::platform {

// Keeps the system and the display awake for this object's lifetime: a login1
// Inhibit("sleep:idle") on the system bus (its fd held) and ScreenSaver.Inhibit on the
// session bus (UnInhibit on destruction). Without a bus or a service: one warning line each,
// and the program goes on.
class KeepAwake
{
public:
    KeepAwake(const QString& who, const QString& why);
    ~KeepAwake();
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    bool systemInhibited() const;
    bool screenSaverInhibited() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace kolix::platform
