// The started command's end, posted to a window once what it wrote before
// it ended has been read.
#include <signal.h>

#include <chrono>
#include <climits>
#include <thread>

#include "platform/api/dos.h"
#include "platform/api/win.h"
#include "platform/crt/children.h"
#include "platform/crt/descendants.h"
#include "platform/crt/watcher.h"
#include "platform/dos/read_progress.h"

namespace {

// A full queue takes the end a moment later, as it does the output: the
// post is tried again this often.
constexpr auto kFullQueueRetry = std::chrono::milliseconds(1);

struct Notify {
    HWND hwnd = 0;  // gets the message
    ULONG msg = 0;  // which
    int fd = -1;    // the pipe whose reader goes first
};
Notify notify;  // set once, before reaping starts

void Tell(pid_t pid, crt::ChildEnd end) {
    const Notify to = notify;
    std::thread([to, pid, end] {
        // What the command wrote before it ended goes first; what children
        // it left behind write later, while they hold the pipe open, does not.
        dos::AwaitReaderTookWhatIsHeld(to.fd);
        const MPARAM mp2 = MPFROM2SHORT(end.signalled ? TC_SIGNAL : TC_EXIT, USHORT(end.value));
        while (!WinPostMsg(to.hwnd, to.msg, MPFROMLONG(ULONG(pid)), mp2)) {
            if (!WinIsWindow(0, to.hwnd)) return;
            std::this_thread::sleep_for(kFullQueueRetry);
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

namespace {
bool IsWatcher(pid_t pid) { return pid == crt::WatcherPid(); }
}  // namespace

APIRET DosQueryDescendants(PULONG pcProcesses) {
    if (!pcProcesses) return ERROR_INVALID_PARAMETER;
    ULONG cRunning = 0;
    for (const crt::Descendant& process : crt::Descendants())
        if (!process.ended && !IsWatcher(process.pid)) ++cRunning;
    *pcProcesses = cRunning;
    return NO_ERROR;
}

APIRET DosSignalDescendants(ULONG ulAction) {
    if (ulAction != DSD_INTERRUPT && ulAction != DSD_KILL) return ERROR_INVALID_PARAMETER;
    const int signalNumber = ulAction == DSD_KILL ? SIGKILL : SIGINT;
    return crt::SignalDescendants(signalNumber, IsWatcher) > 0 ? NO_ERROR : ERROR_INVALID_PROCID;
}

APIRET DosQueryStartedPid(PPID ppid) {
    if (!ppid) return ERROR_INVALID_PARAMETER;
    *ppid = PID(crt::StartedCommand());
    return NO_ERROR;
}
