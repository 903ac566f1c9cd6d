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
// The pipe to the watcher, -1 when none runs: a command processor given it
// tells the watcher what it starts itself, so a group is known to the
// watcher before its command gets far, however soon the program dies.  A
// group is written as the raw bytes of one pid_t.
int WatcherWriteEnd();
// The program has hung up its commands itself: the watcher ends quietly.
void DismissWatcher();

}  // namespace crt
