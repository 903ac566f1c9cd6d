#include "platform/crt/hangup.h"

#include <signal.h>

#include <mutex>
#include <vector>

#include "platform/crt/descendants.h"
#include "platform/crt/watcher.h"

namespace crt {

namespace {

constinit std::mutex startedGroupsLock;  // guards StartedGroups()

// Never destroyed: the atexit handler may run after static destructors.
std::vector<pid_t>& StartedGroups() {
    static auto* groups = new std::vector<pid_t>;
    return *groups;
}

bool IsWatcher(pid_t pid) { return pid == WatcherPid(); }

}  // namespace

void RememberStartedGroup(pid_t processGroup) {
    if (processGroup <= 1) return;  // kill(-1) or kill(0) would hit far more than a command
    {
        std::lock_guard lock(startedGroupsLock);
        StartedGroups().push_back(processGroup);
    }
    WatchGroup(processGroup);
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
    // And whatever else still runs below us: a command whose group was not
    // reported yet (the window closed while its processor was starting it),
    // a child of a processor that waits for it, what a command left behind.
    SignalDescendants(SIGHUP, IsWatcher);
    DismissWatcher();
}

}  // namespace crt
