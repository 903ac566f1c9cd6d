#include "platform/crt/hangup.h"

#include <signal.h>

#include <mutex>
#include <vector>

namespace crt {

namespace {

constinit std::mutex startedGroupsLock;  // guards StartedGroups()

// Never destroyed: the atexit handler may run after static destructors.
std::vector<pid_t>& StartedGroups() {
    static auto* groups = new std::vector<pid_t>;
    return *groups;
}

}  // namespace

void RememberStartedGroup(pid_t processGroup) {
    if (processGroup <= 1) return;  // kill(-1) or kill(0) would hit far more than a command
    std::lock_guard lock(startedGroupsLock);
    StartedGroups().push_back(processGroup);
}

void HangUpStartedCommands() {
    std::vector<pid_t> groups;
    {
        std::lock_guard lock(startedGroupsLock);
        groups.swap(StartedGroups());
    }
    for (pid_t group : groups) {
        // A group that has already ended gives ESRCH, which is fine.
        kill(-group, SIGHUP);
        kill(-group, SIGCONT);
    }
}

}  // namespace crt
