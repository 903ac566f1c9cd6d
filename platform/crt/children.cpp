#include "platform/crt/children.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/crt/watcher.h"

namespace crt {

namespace {

// Ends of children nobody knew when they were collected, kept for a while
// in case the started command is among them (it may end before the
// command processor that reports it has been waited for).
constexpr std::size_t kEndsKept = 256;
// With no child at all, the reaper looks again this often (children
// started elsewhere than through SpawnAndWait do not wake it).
constexpr auto kNoChildLook = std::chrono::milliseconds(200);

struct Waited {
    bool done = false;  // it has ended
    ChildEnd end;       // how
};

struct Children {
    std::mutex lock;                                     // guards everything below
    std::condition_variable changed;                     // a child started, or a waited one ended
    bool reaping = false;                                // the reaper thread runs
    void (*onCommandEnd)(pid_t, ChildEnd) = nullptr;     // told of the started command's end
    std::map<pid_t, Waited*> waited;                     // children SpawnAndWait waits for
    pid_t command = 0;                                   // the started command, 0 none
    std::deque<std::pair<pid_t, ChildEnd>> unknownEnds;  // collected before anyone knew them, oldest first
    WaitService service;                                 // what a waiting thread does meanwhile
};

// Never destroyed: the reaper runs until the process ends.
Children& TheChildren() {
    static auto* c = new Children;
    return *c;
}

ChildEnd EndFrom(const siginfo_t& info) {
    ChildEnd end;
    end.signalled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    end.value = info.si_status;
    return end;
}

// Takes the ended child's place in the books; returns whether it was the
// started command, whose end is then told outside the lock.  *waited tells
// whether someone waited for it.
bool Collected(Children& c, pid_t pid, ChildEnd end, bool* waited) {
    *waited = false;
    if (auto it = c.waited.find(pid); it != c.waited.end()) {
        it->second->done = true;
        it->second->end = end;
        c.waited.erase(it);
        c.changed.notify_all();
        *waited = true;
        return false;
    }
    if (pid == c.command) {
        c.command = 0;
        return true;
    }
    c.unknownEnds.emplace_back(pid, end);
    if (c.unknownEnds.size() > kEndsKept) c.unknownEnds.pop_front();
    return false;
}

void* Reap(void*) {
    Children& c = TheChildren();
    for (;;) {
        siginfo_t info{};
        if (waitid(P_ALL, 0, &info, WEXITED) != 0) {
            if (errno == EINTR) continue;
            std::unique_lock l(c.lock);
            c.changed.wait_for(l, kNoChildLook);
            continue;
        }
        const ChildEnd end = EndFrom(info);
        bool command, waited;
        void (*tell)(pid_t, ChildEnd);
        void (*wake)();
        {
            std::lock_guard l(c.lock);
            command = Collected(c, info.si_pid, end, &waited);
            tell = c.onCommandEnd;
            wake = c.service.wake;
        }
        if (waited && wake) wake();
        if (command && tell) tell(info.si_pid, end);
    }
    return nullptr;
}

}  // namespace

void StartReaping(void (*onCommandEnd)(pid_t, ChildEnd)) {
    Children& c = TheChildren();
    std::lock_guard l(c.lock);
    c.onCommandEnd = onCommandEnd;
    if (c.reaping) return;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Before any thread of ours is started: the watcher is forked.
    StartWatcher();
    // The signals a program turns into a close are for its main thread.
    sigset_t blocked, saved;
    sigemptyset(&blocked);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&blocked, signalNumber);
    pthread_sigmask(SIG_BLOCK, &blocked, &saved);
    pthread_t thread;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    c.reaping = pthread_create(&thread, &attributes, Reap, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

bool IsReaping() {
    Children& c = TheChildren();
    std::lock_guard l(c.lock);
    return c.reaping;
}

bool SpawnAndWait(const std::function<pid_t()>& spawn, ChildEnd* end) {
    Children& c = TheChildren();
    Waited waited;
    std::unique_lock l(c.lock);
    const pid_t pid = spawn();
    if (pid < 0) return false;
    c.waited[pid] = &waited;
    c.changed.notify_all();
    const WaitService service = c.service;
    if (!service.servesThisThread || !service.servesThisThread()) {
        c.changed.wait(l, [&] { return waited.done; });
        *end = waited.end;
        return true;
    }
    l.unlock();
    bool served = true;
    for (;;) {
        {
            std::lock_guard g(c.lock);
            if (waited.done) break;
        }
        if (!(served = service.serveOne())) break;
    }
    l.lock();
    if (!served && !waited.done) {
        c.waited.erase(pid);
        kill(pid, SIGHUP);
        return false;
    }
    *end = waited.end;
    return true;
}

void SetWaitService(WaitService service) {
    Children& c = TheChildren();
    std::lock_guard l(c.lock);
    c.service = service;
}

void SetStartedCommand(pid_t pid) {
    Children& c = TheChildren();
    bool ended = false;
    ChildEnd end;
    void (*tell)(pid_t, ChildEnd);
    {
        std::lock_guard l(c.lock);
        c.command = pid;
        tell = c.onCommandEnd;
        for (auto it = c.unknownEnds.begin(); pid > 0 && it != c.unknownEnds.end(); ++it)
            if (it->first == pid) {
                ended = true;
                end = it->second;
                c.unknownEnds.erase(it);
                c.command = 0;
                break;
            }
    }
    if (ended && tell) tell(pid, end);
}

pid_t StartedCommand() {
    Children& c = TheChildren();
    std::lock_guard l(c.lock);
    return c.command;
}

}  // namespace crt
