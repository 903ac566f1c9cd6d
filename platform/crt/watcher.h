// A process of its own that outlives the program by a moment: when the
// program ends in a way it cannot act on (SIGKILL), the watcher hangs up
// the process groups of the commands the program had started.
#pragma once

#include <sys/types.h>

namespace crt {

// Starts the watcher once; false when it could not be started.
bool StartWatcher();
// The watcher's pid, 0 when none runs.
pid_t WatcherPid();
// Tells the watcher a group to hang up should the program die.
void WatchGroup(pid_t processGroup);
// The program has hung up its commands itself: the watcher ends quietly.
void DismissWatcher();

}  // namespace crt
