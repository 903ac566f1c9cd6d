// The started command's end, posted to a window once what it wrote before
// it ended has been read.
#include <sys/ioctl.h>

#include <chrono>
#include <climits>
#include <thread>

#include "platform/api/dos.h"
#include "platform/api/win.h"
#include "platform/crt/children.h"
#include "platform/dos/read_progress.h"

namespace {

// A reader that makes no progress for this long, without waiting in a
// read, is not waited for any more (it may have ended).
constexpr auto kStalledReader = std::chrono::seconds(2);
constexpr auto kReaderLook = std::chrono::milliseconds(2);

struct Notify {
    HWND hwnd = 0;  // gets the message
    ULONG msg = 0;  // which
    int fd = -1;    // the pipe whose reader goes first
};
Notify notify;  // set once, before reaping starts

bool SameProgress(const dos::ReadProgress& a, const dos::ReadProgress& b) {
    return a.started == b.started && a.completed == b.completed && a.returned == b.returned;
}

// Until the reader has returned what the pipe holds now and begun the next
// read, by which time it has passed on what it got.
void AwaitReader(int fd) {
    dos::ReadProgress seen = dos::QueryReadProgress(fd);
    if (seen.started == 0) return;  // nobody reads it
    int cbHeld = 0;
    if (ioctl(fd, FIONREAD, &cbHeld) != 0) cbHeld = 0;
    const unsigned long long target = seen.returned + static_cast<unsigned long long>(cbHeld);
    auto giveUp = std::chrono::steady_clock::now() + kStalledReader;
    for (;;) {
        dos::ReadProgress now = dos::QueryReadProgress(fd);
        if (now.returned >= target && now.started > now.completed) return;
        if (!SameProgress(now, seen)) {
            seen = now;
            giveUp = std::chrono::steady_clock::now() + kStalledReader;
        } else if (std::chrono::steady_clock::now() >= giveUp) {
            return;
        }
        std::this_thread::sleep_for(kReaderLook);
    }
}

void Tell(pid_t pid, crt::ChildEnd end) {
    const Notify to = notify;
    std::thread([to, pid, end] {
        AwaitReader(to.fd);
        const MPARAM mp2 = MPFROM2SHORT(end.signalled ? TC_SIGNAL : TC_EXIT, USHORT(end.value));
        // A full queue takes it a moment later, as it does the output.
        while (!WinPostMsg(to.hwnd, to.msg, MPFROMLONG(ULONG(pid)), mp2)) {
            if (!WinIsWindow(0, to.hwnd)) return;
            std::this_thread::sleep_for(kReaderLook);
        }
    }).detach();
}

// The thread that watches is the window's: while system() waits for a
// command processor there, its messages are still served.  A processor
// that runs its command itself may write more than the output pipe and the
// queue hold before it returns; unserved, it would wait for ever.
HWND hwndServed = 0;  // a window of that thread's queue, to wake it
std::thread::id servedThread;

bool ServesThisThread() {
    return hwndServed && std::this_thread::get_id() == servedThread && WinIsWindow(0, hwndServed);
}

// False at WM_QUIT, which is put back for the program's own loop to end on.
bool ServeOne() {
    QMSG qmsg;
    if (!WinGetMsg(0, &qmsg, 0, 0, 0)) {
        WinPostMsg(0, WM_QUIT, qmsg.mp1, qmsg.mp2);  // to this thread's queue
        return false;
    }
    WinDispatchMsg(0, &qmsg);
    return true;
}

void WakeServed() { WinPostMsg(hwndServed, WM_NULL, MPVOID, MPVOID); }

}  // namespace

APIRET DosWatchChildren(HWND hwndNotify, ULONG msgNotify, HFILE hfOutput) {
    if (hfOutput > INT_MAX) return ERROR_INVALID_HANDLE;
    notify = Notify{hwndNotify, msgNotify, static_cast<int>(hfOutput)};
    if (WinIsWindow(0, hwndNotify)) {
        hwndServed = hwndNotify;
        servedThread = std::this_thread::get_id();
        crt::SetWaitService(crt::WaitService{ServesThisThread, ServeOne, WakeServed});
    }
    crt::StartReaping(Tell);
    return crt::IsReaping() ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
}

APIRET DosQueryStartedPid(PPID ppid) {
    if (!ppid) return ERROR_INVALID_PARAMETER;
    *ppid = PID(crt::StartedCommand());
    return NO_ERROR;
}
