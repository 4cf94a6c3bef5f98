#pragma once

#include <QString>
#include <sys/types.h>

namespace kolix::bench {

// A virtual X server of the benchmark's own (Xvfb on the first free display), so that the
// window under measurement shares the server with nothing else. Stopped by the destructor.
class PrivateDisplay
{
public:
    PrivateDisplay() = default;
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Starts the server and waits until it announces its display; "" on failure.
    QString start(const char* screen = "1600x1000x24");

private:
    pid_t pid = -1;
};

} // namespace kolix::bench
