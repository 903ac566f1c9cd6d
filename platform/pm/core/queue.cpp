// Queues, posting, and the order in which WinGetMsg serves
// messages: input before posted messages, painting at least every frame
// while posted messages keep coming, timers, then painting of what is left.
#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/access/access.h"
#include "platform/calls/calls.h"
#include "platform/clock/frame_clock.h"
#include "platform/host/clock.h"
#include "platform/host/host.h"
#include "platform/pm/core/queue.h"
#include "platform/pm/core/registry.h"
#include "platform/pm/core/window.h"

namespace pm {

namespace {

using timing::kFrameMs;
// Posts from another thread that wait for the frame before waking the
// owner; a quarter of the queue's bound leaves room for more while it wakes.
constexpr std::size_t kPostsPerFrameWake = 16;

std::mutex queuesLock;  // guards queues
// Never destroyed: another thread may still post while the process exits.
std::vector<std::unique_ptr<Queue>>& queues = *new std::vector<std::unique_ptr<Queue>>;
thread_local Queue* currentQueue = nullptr;
// A thread that ends without destroying its queue leaves no sender waiting.
struct QueueOfThread {
    Queue* q = nullptr;
    QueueOfThread() = default;
    QueueOfThread(const QueueOfThread&) = delete;
    QueueOfThread& operator=(const QueueOfThread&) = delete;
    ~QueueOfThread() {
        if (q) QueueGone(q);
    }
};
thread_local QueueOfThread queueOfThread;
HMQ nextHmq = 1;

bool TakePosted(Queue* q, QMSG* msg, bool* foreign) {
    std::lock_guard g(q->lock);
    if (q->posted.empty()) return false;
    *msg = q->posted.front().msg;
    *foreign = q->posted.front().foreign;
    q->posted.pop_front();
    if (*foreign) --q->foreignPosted;
    return true;
}

bool PostedWaiting(Queue* q) {
    std::lock_guard g(q->lock);
    return !q->posted.empty();
}

bool TakeTimer(Queue* q, QMSG* msg, ULONG now, ULONG* wasDue) {
    for (auto& t : q->timers)
        if (LONG(now - t.due) >= 0) {
            *wasDue = t.due;
            t.due = now + t.period;
            *msg = QMSG{t.hwnd, WM_TIMER, MPFROMLONG(t.id), MPVOID, now, {0, 0}, 0};
            return true;
        }
    return false;
}

int NextTimerIn(Queue* q, ULONG now) {
    int best = -1;
    for (auto& t : q->timers) {
        LONG d = LONG(t.due - now);
        int ms = d < 0 ? 0 : int(d);
        if (best < 0 || ms < best) best = ms;
    }
    return best;
}

}  // namespace

Queue* CurrentQueue() { return currentQueue; }

ULONG Now() { return ULONG(host::ClockMs()); }

Queue* FindQueue(HMQ hmq) {
    std::lock_guard g(queuesLock);
    for (auto& q : queues)
        if (q->hmq == hmq) return q.get();
    return nullptr;
}

void StopTimersOf(HWND hwnd) {
    if (Queue* q = CurrentQueue())
        q->timers.erase(
            std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
            q->timers.end());
}

// Puts a message at the end of a queue.  Messages from other threads count
// against the queue's bound; the owner's own posts and WM_QUIT always fit.
static BOOL PostToQueue(Queue* q, const QMSG& m) {
    bool foreign = std::this_thread::get_id() != q->owner;
    bool wake = false;
    {
        std::lock_guard g(q->lock);
        // WM_QUIT takes its place in line but is never refused.
        bool counted = foreign && m.msg != WM_QUIT;
        if (counted && q->foreignPosted >= q->limit) return FALSE;
        q->posted.push_back(Posted{m, counted});
        q->postSerial.fetch_add(1, std::memory_order_release);
        if (counted) {
            ++q->foreignPosted;
            const unsigned long long now = timing::ClockUs();
            q->foreignPostGap = now - q->lastForeignPost;
            q->lastForeignPost = now;
        }
        // Waiting for a frame, the owner need not wake for a few lines;
        // a stream of posts (a flood) wakes it, or it would fill the queue.
        wake = q->waiting && (!q->frameWaiting || q->posted.size() >= kPostsPerFrameWake ||
                              (counted && q->foreignPostGap <= timing::kStreamGapUs));
    }
    if (wake) Host().WakeUp();
    return TRUE;
}

}  // namespace pm

using namespace pm;

HMQ WinCreateMsgQueue(HAB, LONG cmsg) {
    if (calls::Record("WinCreateMsgQueue", {cmsg})) return 0;
    if (currentQueue) return currentQueue->hmq;
    auto q = std::make_unique<Queue>();
    q->owner = std::this_thread::get_id();
    if (cmsg > 0) q->limit = std::size_t(cmsg);
    std::lock_guard g(queuesLock);
    q->hmq = nextHmq++;
    currentQueue = q.get();
    queueOfThread.q = currentQueue;
    queues.push_back(std::move(q));
    return currentQueue->hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    Queue* q = FindQueue(hmq);
    if (!q || q != currentQueue) return FALSE;
    for (HWND h : TopLevelWindows())
        if (Window* w = Find(h); w && w->queue == q) WinDestroyWindow(h);
    // The queue record stays: another thread may still hold it for a post.
    QueueGone(q);
    std::lock_guard g(q->lock);
    q->posted.clear();
    q->foreignPosted = 0;
    q->limit = 0;  // refuse further posts from other threads
    currentQueue = nullptr;
    queueOfThread.q = nullptr;
    return TRUE;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (calls::Record("WinPostMsg", {hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2)})) return FALSE;
    Queue* q = hwnd ? QueueOfWindow(hwnd) : CurrentQueue();
    if (!q) return FALSE;
    return PostToQueue(q, QMSG{hwnd, msg, mp1, mp2, Now(), {0, 0}, 0});
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Queue* q = FindQueue(hmq);
    if (!q) return FALSE;
    return PostToQueue(q, QMSG{0, msg, mp1, mp2, Now(), {0, 0}, 0});
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
    if (!pqmsg || !pqmsg->hwnd) return MRESULT(nullptr);
    if (pqmsg->msg != WM_PAINT) {
        MRESULT r = WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
        calls::Record("WinDispatchMsg", {pqmsg->hwnd, pqmsg->msg, LONGFROMMR(r)});
        return r;
    }
    // A procedure that leaves its window invalid must not get WM_PAINT for ever.
    Window* w = Find(pqmsg->hwnd);
    const Region before = w ? w->invalid : Region{};
    MRESULT r = WinSendMsg(pqmsg->hwnd, WM_PAINT, pqmsg->mp1, pqmsg->mp2);
    w = Find(pqmsg->hwnd);
    if (w && w->invalid.Same(before)) w->invalid.Clear();
    return r;
}

// A paint cycle found nothing more to paint: the frame is done.
static void EndFrame(Queue* q, ULONG now) {
    if (q->painting) {
        q->lastPaint = now;
        timing::FrameShown();
    }
    q->painting = false;
    PresentAll();
    a11y::Flush();
}

// Where NextMessage took a message from, so that a peek can put it back.
struct Taken {
    enum { Input, Posted, Timer, Paint } from = Paint;
    QMSG input{};          // an input message as it was queued, before its key found a target
    bool foreign = false;  // a posted message came from another thread
    ULONG timerDue = 0;    // when the timer was due before it fired
};

// One round of choosing the next message; false when nothing is there yet.
// With paceFrames, painting that the queue running dry would start waits
// until a frame has passed since the last one: a steady stream of output is
// drawn once a frame, not once a chunk, while a key's echo after a pause is
// drawn at once.
static bool NextMessage(Queue* q, QMSG* msg, bool paceFrames, Taken* taken) {
    ULONG now = Now();
    q->paintDeferred = false;
    taken->from = Taken::Paint;
    if (!q->input.empty()) {
        *msg = q->input.front();
        taken->from = Taken::Input;
        taken->input = *msg;
        q->input.pop_front();
        if (msg->msg == WM_CHAR || msg->msg == WM_PREEDIT) msg->hwnd = KeyTarget(msg->hwnd, msg->mp1, msg->mp2);
        return true;
    }
    bool posted = PostedWaiting(q);
    // Under a stream of posted messages, painting and input still get their turn.
    if (posted && LONG(now - q->lastPaint) >= LONG(kFrameMs) && q->postsBeforeFrame == 0) {
        if (PaintOne(q, msg)) {
            q->painting = true;
            return true;
        }
        // The frame is painted: show it before going back to the stream.
        EndFrame(q, now);
        q->lastPaint = now;
    }
    if (const unsigned long long at = timing::ClockUs(); posted && at - q->lastInputLook >= timing::kInputLookUs) {
        q->lastInputLook = at;
        if (PumpHostEvents(q, 0) && !q->input.empty()) return NextMessage(q, msg, paceFrames, taken);
    }
    if (TakePosted(q, msg, &taken->foreign)) {
        taken->from = Taken::Posted;
        if (q->postsBeforeFrame) --q->postsBeforeFrame;
        return true;
    }
    if (TakeTimer(q, msg, now, &taken->timerDue)) {
        taken->from = Taken::Timer;
        return true;
    }
    const bool toPaint = PaintOne(q, msg);
    if (toPaint && paceFrames && !q->painting && LONG(now - q->lastPaint) < LONG(kFrameMs)) {
        q->paintDeferred = true;
        return false;
    }
    if (toPaint) {
        q->painting = true;
        return true;
    }
    EndFrame(q, now);
    return false;
}

// While another thread streams posts, the next one is looked for without
// sleeping for up to kStreamGapUs, host events beside it; true when a post came.
// The poster's lock is not taken while looking: a poster finding it held
// would sleep on it.
static bool AwaitStream(Queue* q) {
    unsigned long long until = 0;
    unsigned serial = 0;
    {
        std::lock_guard g(q->lock);
        if (!q->posted.empty() || !q->sent.empty()) return true;
        const unsigned long long now = timing::ClockUs();
        if (q->foreignPostGap > timing::kStreamGapUs || now - q->lastForeignPost > timing::kStreamGapUs) return false;
        until = q->lastForeignPost + timing::kStreamGapUs;
        serial = q->postSerial.load(std::memory_order_relaxed);
    }
    // On a stopped clock the look would never end: nothing else is coming.
    if (timing::ClockStopped()) return false;
    do {
        if (PumpHostEvents(q, 0) && !q->input.empty()) return true;
        if (q->postSerial.load(std::memory_order_acquire) != serial) return true;
    } while (timing::ClockUs() < until);
    return false;
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND, ULONG, ULONG) {
    Queue* q = CurrentQueue();
    if (!q || !pqmsg) return FALSE;
    // While posted messages stream, NextMessage looks at the host every
    // kInputLookUs; a look per message would cost more than the messages.
    if (!PostedWaiting(q)) PumpHostEvents(q, 0);
    for (;;) {
        ServeSent(q);
        Taken taken;
        if (NextMessage(q, pqmsg, true, &taken)) return pqmsg->msg != WM_QUIT;
        if (AwaitStream(q)) continue;
        {
            std::lock_guard g(q->lock);
            if (!q->posted.empty() || !q->sent.empty()) continue;
            q->waiting = true;
        }
        const ULONG now = Now();
        int timeout = NextTimerIn(q, now);
        // Output that comes before the next frame is due is drawn no sooner
        // than that frame: it waits for it instead of waking us first.  So
        // does output right after a frame with nothing left to paint, which
        // is how a trickle of lines comes: one wake-up a frame, not a line.
        const int frameLeft = std::max(0, int(LONG(kFrameMs) - LONG(now - q->lastPaint)));
        if (q->paintDeferred || (frameLeft > 0 && q->lastPaint != 0)) {
            if (timeout < 0 || frameLeft <= timeout) {
                std::lock_guard g(q->lock);
                q->frameWaiting = true;
            }
            timeout = timeout < 0 ? frameLeft : std::min(timeout, frameLeft);
        } else if (const int release = ReleaseIdleSurfaces(q, now); release >= 0) {
            timeout = timeout < 0 ? release : std::min(timeout, release);
        }
        PumpHostEvents(q, timeout);
        std::lock_guard g(q->lock);
        q->waiting = false;
        if (q->frameWaiting) q->postsBeforeFrame = q->posted.size();  // drawn in the frame now due
        q->frameWaiting = false;
    }
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND, ULONG, ULONG, ULONG remove) {
    Queue* q = CurrentQueue();
    if (!q || !pqmsg) return FALSE;
    PumpHostEvents(q, 0);
    ServeSent(q);
    Taken taken;
    if (!NextMessage(q, pqmsg, false, &taken)) return FALSE;
    if (remove) return TRUE;
    // Put back where it came from; WM_PAINT comes again while its window is invalid.
    switch (taken.from) {
    case Taken::Input: q->input.push_front(taken.input); break;
    case Taken::Posted: {
        std::lock_guard g(q->lock);
        q->posted.push_front(Posted{*pqmsg, taken.foreign});
        if (taken.foreign) ++q->foreignPosted;
        break;
    }
    case Taken::Timer:
        for (auto& t : q->timers)
            if (t.hwnd == pqmsg->hwnd && t.id == ULONG(LONGFROMMP(pqmsg->mp1))) t.due = taken.timerDue;
        break;
    case Taken::Paint: break;
    }
    return TRUE;
}

ULONG WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG timeoutMs) {
    Queue* q = CurrentQueue();
    if (!q || !Find(hwnd)) return 0;
    ULONG period = std::max<ULONG>(timeoutMs, 1);
    for (auto& t : q->timers)
        if (t.hwnd == hwnd && t.id == idTimer) {
            t.period = period;
            t.due = Now() + period;
            return idTimer;
        }
    q->timers.push_back(Timer{hwnd, idTimer, period, Now() + period});
    return idTimer;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG idTimer) {
    Queue* q = CurrentQueue();
    if (!q) return FALSE;
    auto before = q->timers.size();
    q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                   [&](const Timer& t) { return t.hwnd == hwnd && t.id == idTimer; }),
                    q->timers.end());
    return before != q->timers.size();
}
