#include "platform/crt/watcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace crt {

namespace {

// Groups the watcher keeps; a program that starts more hangs up the first ones.
constexpr int kGroupsKept = 256;
// What DismissWatcher writes instead of a group.
constexpr pid_t kDismissed = 0;

constinit std::mutex watcherLock;  // guards the two below
int watcherPipe = -1;              // the write end; its closing (by our death) wakes the watcher
pid_t watcherPid = 0;

// The watcher is forked from a program with threads: it makes only raw
// system calls, no allocation and no library call that could wait on a lock
// some other thread held at the fork.
[[noreturn]] void Watch(int readEnd) {
    // Deaf to every signal a user or a group's hang-up could send it.
    const unsigned long long everySignal = ~0ULL;
    syscall(SYS_rt_sigprocmask, SIG_BLOCK, &everySignal, nullptr, sizeof everySignal);
    // Nothing of the program's but the pipe: a pipe end held here would
    // keep the command from seeing the end of its input or of its reader.
    for (int fd = 0; fd < readEnd; ++fd) syscall(SYS_close, fd);
    syscall(SYS_close_range, readEnd + 1, ~0U, 0);
    pid_t groups[kGroupsKept];
    int count = 0;
    for (;;) {
        pid_t group;
        const long got = syscall(SYS_read, readEnd, &group, sizeof group);
        if (got < 0 && errno == EINTR) continue;
        if (got != long(sizeof group)) break;  // the program has ended
        if (group == kDismissed) syscall(SYS_exit_group, 0);
        groups[count++ % kGroupsKept] = group;
    }
    for (int i = 0; i < count && i < kGroupsKept; ++i) {
        syscall(SYS_kill, -groups[i], SIGHUP);
        syscall(SYS_kill, -groups[i], SIGCONT);
    }
    syscall(SYS_exit_group, 0);
    __builtin_unreachable();
}

void WriteToWatcher(pid_t value) {
    // Writes of a pid are atomic on a pipe; a full pipe (a watcher that is
    // gone or very far behind) is not waited for.
    while (write(watcherPipe, &value, sizeof value) < 0 && errno == EINTR) {}
}

}  // namespace

bool StartWatcher() {
    std::lock_guard lock(watcherLock);
    if (watcherPid > 0) return true;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) Watch(ends[0]);
    close(ends[0]);
    if (pid < 0) {
        close(ends[1]);
        return false;
    }
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    watcherPipe = ends[1];
    watcherPid = pid;
    return true;
}

pid_t WatcherPid() {
    std::lock_guard lock(watcherLock);
    return watcherPid;
}

int WatcherWriteEnd() {
    std::lock_guard lock(watcherLock);
    return watcherPipe;
}

void WatchGroup(pid_t processGroup) {
    std::lock_guard lock(watcherLock);
    if (watcherPipe >= 0 && processGroup > 1) WriteToWatcher(processGroup);
}

void DismissWatcher() {
    std::lock_guard lock(watcherLock);
    if (watcherPipe < 0) return;
    WriteToWatcher(kDismissed);
    close(watcherPipe);
    watcherPipe = -1;
}

}  // namespace crt
