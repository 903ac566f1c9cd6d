#include "platform/crt/hangup.h"

#include <signal.h>

#include <mutex>
#include <vector>

namespace {

constinit std::mutex started_groups_lock;  // guards started_groups()

// Never destroyed: the atexit handler may run after static destructors.
std::vector<pid_t>& started_groups() {
    static auto* groups = new std::vector<pid_t>;
    return *groups;
}

}  // namespace

void crt_remember_started_group(pid_t process_group) {
    if (process_group <= 1) return;  // kill(-1) or kill(0) would hit far more than a command
    std::lock_guard lock(started_groups_lock);
    started_groups().push_back(process_group);
}

void crt_hang_up_started_commands() {
    std::vector<pid_t> groups;
    {
        std::lock_guard lock(started_groups_lock);
        groups.swap(started_groups());
    }
    for (pid_t group : groups) {
        // A group that has already ended gives ESRCH, which is fine.
        kill(-group, SIGHUP);
        kill(-group, SIGCONT);
    }
}
