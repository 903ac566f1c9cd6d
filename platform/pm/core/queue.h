// Message queues: one per thread that makes one.  Shared by the files of pm/.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/api/win.h"

namespace pm {

struct Timer {
    HWND hwnd;     // window that gets WM_TIMER
    ULONG id;      // its id
    ULONG period;  // milliseconds
    ULONG due;     // next time it fires (Now())
};

// A posted message and whether another thread posted it (those count
// against the queue's bound).
struct Posted {
    QMSG msg;
    bool foreign = false;
};

struct Sent;  // a message another thread sent, waiting for the owner (send.cpp)

struct Queue {
    HMQ hmq = 0;                       // its handle
    std::thread::id owner;             // the thread that made it
    std::mutex lock;                   // guards posted and the flags below
    std::deque<Posted> posted;         // posted messages, oldest first
    std::size_t foreignPosted = 0;     // of those, posted by other threads
    std::size_t limit = 64;            // bound on foreignPosted: output chunks a flood brings while a frame is drawn
    bool waiting = false;              // the owner sleeps in the host's wait
    bool frameWaiting = false;         // ...only until the next frame is due: a post need not wake it
    std::deque<QMSG> input;            // input made from host events (owner thread only)
    std::vector<Timer> timers;         // owner thread only
    ULONG lastPaint = 0;               // when the last frame was painted
    ULONG lastPainted = 0;             // when a window last presented more than a patch: framebuffers idle since may go
    bool painting = false;             // a paint cycle is under way (more windows may follow)
    bool paintDeferred = false;        // the last look left painting for the next frame
    std::size_t postsBeforeFrame = 0;  // posts that came while frameWaiting: taken before it
    unsigned long long lastInputLook = 0;       // when a stream of posts last let host events in (clock, µs)
    unsigned long long lastForeignPost = 0;     // when another thread last posted (under lock; µs)
    unsigned long long foreignPostGap = ~0ull;  // the time between its last two posts (under lock; µs)
    std::atomic<unsigned> postSerial{0};        // bumped by every post and send: looked at without the lock
    std::deque<Sent*> sent;                     // sent by other threads, oldest first (under lock)
    std::condition_variable sendWake;           // the owner, itself waiting in a send, hears of one sent or answered
    bool gone = false;                          // destroyed or its thread ended: sends get 0 at once (under lock)
};

// The calling thread's queue, nullptr when it has none.
Queue* CurrentQueue();

// Carries out, on the owner's thread, every message other threads sent to
// the queue's windows and answers each sender (send.cpp).  WinGetMsg and
// WinPeekMsg call it before anything else.
void ServeSent(Queue* q);
// Whether a send waits for the owner (any thread).
bool SentWaiting(Queue* q);
// Answers 0 to the sends waiting for a window being destroyed (owner thread).
void AnswerSendsTo(Queue* q, HWND hwnd);
// The queue is destroyed or its thread ended: every send waiting for it,
// and every one to come, gets 0.
void QueueGone(Queue* q);

// A window that painted nothing for this long gives its framebuffer back
// (a few hundred KiB for a console); the next paint makes it again, whole,
// unless it paints no more than kPatchMaxPixels (a caret's blink, a key's
// echo): those are painted into a patch of their size and presented.
constexpr ULONG kSurfaceKeepMs = 500;
constexpr long long kPatchMaxPixels = 16384;
// Gives back the framebuffers of the queue's windows once nothing was
// painted for kSurfaceKeepMs, and then the heap's free pages; the
// milliseconds until a framebuffer still held is due, -1 when none is.
int ReleaseIdleSurfaces(Queue* q, ULONG now);
// Trims the heap: what framebuffers and their patches freed goes back to
// the system (idle_memory.cpp).
void GiveBackIdleMemory();

// Gathers host events into the queue's input; false when none came.
bool PumpHostEvents(Queue* q, int timeoutMs);
// The window a key queued for the frame goes to: the focus window when it
// is in that frame, else the frame; a release goes where its press went
// (0 when that window is gone).
HWND KeyTarget(HWND hwndFrame, MPARAM mp1, MPARAM mp2);

}  // namespace pm
