// A private X server for the tests of the desktop host.
#pragma once

#include <sys/types.h>

#include <string>

namespace host_test {

class XvfbServer {
public:
    // Starts Xvfb on a free display (it picks the number and tells it through
    // -displayfd); false, with why, when that fails.
    bool Start(int width, int height, std::string& why);
    // Kills it and waits for it.
    void Stop();
    // ":N" while running.
    const std::string& Display() const { return display; }

private:
    pid_t pid = -1;       // the server, -1 when not running
    std::string display;  // its display name
};

}  // namespace host_test
