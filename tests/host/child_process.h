// Running the X tools the tests talk to (xwininfo, xdotool, xclip, import)
// while the test keeps serving its own X events.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace host_test {

struct ChildProcess {
    pid_t pid = -1;   // -1 when it could not be started
    int input = -1;   // its stdin, or -1
    int output = -1;  // its stdout
};

// Starts argv[0] (searched in PATH) with stdout to a pipe, stderr to
// /dev/null and stdin from a pipe holding input (closed after it).
ChildProcess Spawn(const std::vector<std::string>& argv, const std::string& input = {});

struct Finished {
    bool exited = false;  // it ended by itself within the time
    int status = -1;      // its exit status when it did
    std::string output;   // all it wrote to stdout
};

// Collects the child's output until it ends, calling pump in between (the
// X tools may need our answers, e.g. for the clipboard).  After timeoutMs it
// is killed.
Finished Finish(ChildProcess& child, const std::function<void()>& pump, int timeoutMs = 10000);

// Ends a child that would run on (SIGTERM, then reaped).
void Stop(ChildProcess& child);

// True when program is found in PATH.
bool Installed(const std::string& program);

}  // namespace host_test
