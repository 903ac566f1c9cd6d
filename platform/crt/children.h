// Reaping: once started, one thread collects every child of the process
// that ends.  The process is then the child subreaper, so that what its
// children leave behind when they end becomes its own children and is
// collected too, instead of piling up as zombies.  system() waits for its
// command processor through this thread while it runs.
#pragma once

#include <sys/types.h>

#include <functional>

namespace crt {

// How a child ended.
struct ChildEnd {
    bool signalled = false;  // killed by a signal
    int value = 0;           // the exit status, or the signal's number
};

// Starts reaping, once.  onCommandEnd is called on the reaping thread when
// the started command (SetStartedCommand) ends.
void StartReaping(void (*onCommandEnd)(pid_t pid, ChildEnd end));
bool IsReaping();

// Runs spawn (which returns the child's pid, or -1) so that the reaper
// cannot collect the child before it is known, then waits until it ends.
// False when spawn failed, or the wait service gave up the wait (the child
// is then hung up and left to the reaper).
bool SpawnAndWait(const std::function<pid_t()>& spawn, ChildEnd* end);

// A thread with other work than waiting: while SpawnAndWait waits on
// a thread that servesThisThread() accepts, it calls serveOne() until the
// child has ended, and wake() is called (from any thread) when it has.  A
// serveOne() that returns false gives the wait up.
struct WaitService {
    bool (*servesThisThread)() = nullptr;
    bool (*serveOne)() = nullptr;
    void (*wake)() = nullptr;
};
void SetWaitService(WaitService service);

// The command whose end is told: the first program the last system()'s
// command processor started without waiting.  0 forgets it.
void SetStartedCommand(pid_t pid);
pid_t StartedCommand();

}  // namespace crt
