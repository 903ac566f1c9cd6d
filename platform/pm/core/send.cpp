// Sending: a message sent to a window of the calling thread runs its
// procedure at once; one sent from another thread is carried out on the
// window's own thread, which takes it when it next looks at its queue
// (WinGetMsg, WinPeekMsg, or while it waits in a send of its own), while
// the sender waits for the answer.  A sender that has a queue serves the
// messages sent to it meanwhile, so a procedure that sends back to it is
// answered.
//
// Why no send in the tree can deadlock.  Every thread that may send to a
// window of another thread, and what it waits for:
//   - the output reader (window/output.cpp) and the completion thread
//     (window/complete.cpp) only post; they never send.  A window that
//     blocks on them does so only through the pipe or a full queue, never
//     while they wait for it.
//   - the command's end watch (crt/watch.cpp: a short thread per end)
//     posts, asks WinIsWindow, and waits on the reader, never on the
//     window thread; the thread that serves system()'s wait is the
//     window's own, so its messages are sent on that thread.
//   - the accessibility bridge's thread (access/) does not call the window
//     system: it queues its geometry questions and the window thread
//     answers them (AnswerQueries) at its next look at the host, or the
//     question times out after kAskTimeoutMs.  A bridge that is made to
//     send must keep that bound: a plain send has none.
//   - the notification's thread (notify/) posts WM_SHOWFROMNOTICE.
//   - the prewarm thread (gpi/) and the reaper only touch their own layers.
// For any later sender, the cases a send must survive:
//   - the owner is itself in a send to the sender: each waits serving what
//     is sent to it, so the owner's send is carried out by the sender and
//     both answers come;
//   - the owner runs a modal loop (a dialog, a menu's tracking): that loop
//     is WinGetMsg, which serves sends first;
//   - the owner ends: WinDestroyMsgQueue, or its thread's end without it,
//     answers 0 to every waiting send, and later sends to its windows
//     return 0 at once;
//   - the window is destroyed while a send to it waits: the send is
//     answered 0 as destruction begins (a window already being destroyed
//     gets 0 at once), so nothing is carried out for a half-gone window;
//   - the owner waits on a lock or a condition the sender holds: not
//     something the window system can undo; no caller may hold a lock the
//     window thread takes, or keep it from its queue, while it sends.
//     Senders without a queue (the threads above) serve nothing while
//     they wait, so they must not be what the owner is waiting for.
#include <mutex>

#include "platform/host/host.h"
#include "platform/pm/core/queue.h"
#include "platform/pm/core/registry.h"
#include "platform/pm/core/window.h"

namespace pm {

struct Sent {
    HWND hwnd;                          // the window
    ULONG msg;                          // the message and its parameters
    MPARAM mp1, mp2;                    //
    MRESULT result = nullptr;           // what its procedure returned
    bool done = false;                  // answered (under *waitLock)
    std::mutex* waitLock;               // where the sender waits for the answer
    std::condition_variable* waitWake;  // ...and is woken
};

namespace {

MRESULT CallProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Find(hwnd);
    if (!w || !w->proc) return MRESULT(nullptr);
    return w->proc(hwnd, msg, mp1, mp2);
}

// The sender may return as soon as the lock is let go: the record is not
// touched after it.
void Answer(Sent* s, MRESULT result) {
    std::lock_guard g(*s->waitLock);
    s->result = result;
    s->done = true;
    s->waitWake->notify_all();
}

// Takes the oldest waiting send, or one for hwnd alone when it is not 0.
Sent* TakeSent(Queue* q, HWND hwnd) {
    std::lock_guard g(q->lock);
    for (auto it = q->sent.begin(); it != q->sent.end(); ++it)
        if (!hwnd || (*it)->hwnd == hwnd) {
            Sent* s = *it;
            q->sent.erase(it);
            return s;
        }
    return nullptr;
}

// Puts the message in the owner's queue and wakes the owner wherever it
// waits; false when the queue is gone.
bool Deliver(Queue* q, Sent* s) {
    bool wake = false;
    {
        std::lock_guard g(q->lock);
        if (q->gone) return false;
        q->sent.push_back(s);
        q->postSerial.fetch_add(1, std::memory_order_release);
        wake = q->waiting;
        q->sendWake.notify_all();
    }
    if (wake) Host().WakeUp();
    return true;
}

// Waits for the answer; a sender with a queue serves what is sent to it
// meanwhile.
MRESULT AwaitAnswer(Sent* s, Queue* here) {
    std::unique_lock g(*s->waitLock);
    for (;;) {
        s->waitWake->wait(g, [&] { return s->done || (here && !here->sent.empty()); });
        if (s->done) return s->result;
        g.unlock();
        ServeSent(here);
        g.lock();
    }
}

MRESULT SendToOtherThread(Queue* owner, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Queue* here = CurrentQueue();
    // Without a queue of its own the sender waits on a lock and condition of its own.
    std::mutex ownLock;
    std::condition_variable ownWake;
    Sent s{hwnd, msg, mp1, mp2, nullptr, false, here ? &here->lock : &ownLock, here ? &here->sendWake : &ownWake};
    if (!Deliver(owner, &s)) return MRESULT(nullptr);
    return AwaitAnswer(&s, here);
}

}  // namespace

void ServeSent(Queue* q) {
    while (Sent* s = TakeSent(q, 0)) Answer(s, CallProcedure(s->hwnd, s->msg, s->mp1, s->mp2));
}

bool SentWaiting(Queue* q) {
    std::lock_guard g(q->lock);
    return !q->sent.empty();
}

void AnswerSendsTo(Queue* q, HWND hwnd) {
    if (!q) return;
    while (Sent* s = TakeSent(q, hwnd)) Answer(s, MRESULT(nullptr));
}

void QueueGone(Queue* q) {
    {
        std::lock_guard g(q->lock);
        q->gone = true;
    }
    while (Sent* s = TakeSent(q, 0)) Answer(s, MRESULT(nullptr));
}

}  // namespace pm

using namespace pm;

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = nullptr;
    bool destroying = false;
    Queue* owner = QueueOfAnyWindow(hwnd, &w, &destroying);
    if (!owner) return MRESULT(nullptr);
    // The owner's own sends reach a window being destroyed (WM_DESTROY).
    if (owner == CurrentQueue()) return w->proc ? w->proc(hwnd, msg, mp1, mp2) : MRESULT(nullptr);
    if (destroying) return MRESULT(nullptr);
    return SendToOtherThread(owner, hwnd, msg, mp1, mp2);
}
