// Sending between threads: the procedure runs on the window's own thread
// while the sender waits, and no sender is left waiting for a window or a
// queue that has gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/api/platform.h"
#include "platform/host/headless/headless.h"
#include "platform/pm/core/queue.h"
#include "platform/pm/core/window.h"
#include "tests/support/headless_window.h"

namespace {

#define UM_ASK (WM_USER + 1)      // returns mp1 * 2, noting the thread it ran on
#define UM_ASKBACK (WM_USER + 2)  // sends UM_ASK with 5 to the window mp1, returns its answer + 1
#define UM_DONE (WM_USER + 3)     // the test's loop ends
#define ID_GUARD 1                // a timer that ends a loop that would otherwise wait for ever
#define GUARD_MS 10000

std::mutex seenLock;
std::thread::id ranOn;  // where UM_ASK last ran
int asks = 0;           // how often it ran

MRESULT AnswererProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case UM_ASK: {
        std::lock_guard g(seenLock);
        ranOn = std::this_thread::get_id();
        ++asks;
        return MRFROMLONG(LONGFROMMP(mp1) * 2);
    }
    case UM_ASKBACK: return MRFROMLONG(LONGFROMMR(WinSendMsg(HWNDFROMMP(mp1), UM_ASK, MPFROMLONG(5), MPVOID)) + 1);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Waits, without dispatching, until done() holds; false after GUARD_MS.
bool WaitUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(GUARD_MS);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A thread with a queue and an object window of its own.
struct QueueThread {
    std::thread thread;
    std::atomic<HWND> hwnd{0};
    std::atomic<pm::Queue*> queue{nullptr};
};

class Send : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::StartHeadless();
        ASSERT_TRUE(WinRegisterClass(0, "Answerer", AnswererProc, 0, 0));
    }
    void SetUp() override {
        ranOn = {};
        asks = 0;
        window = WinCreateWindow(HWND_OBJECT, "Answerer", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(window, 0u);
    }
    void TearDown() override { WinDestroyWindow(window); }

    // Serves the queue in WinGetMsg until UM_DONE; false when the guard
    // timer fired first.
    bool LoopUntilDone() {
        WinStartTimer(0, window, ID_GUARD, GUARD_MS);
        QMSG qmsg;
        bool done = false;
        while (!done && WinGetMsg(0, &qmsg, 0, 0, 0)) {
            if (qmsg.hwnd == window && qmsg.msg == WM_TIMER) break;
            done = qmsg.msg == UM_DONE;
            WinDispatchMsg(0, &qmsg);
        }
        WinStopTimer(0, window, ID_GUARD);
        return done;
    }

    HWND window = 0;
};

// Whether the sender has a queue of its own or not, and whether the owner
// sleeps in WinGetMsg or is busy when the message comes.
TEST_F(Send, FromAnotherThreadItRunsOnTheOwnersThreadAndReturnsTheResult) {
    for (const bool senderQueue : {false, true})
        for (const bool ownerAsleep : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "sender with a queue: " << senderQueue << ", owner asleep: " << ownerAsleep);
            asks = 0;
            std::atomic<LONG> result{-1};
            std::thread sender;
            auto send = [&] {
                sender = std::thread([&] {
                    if (senderQueue) WinCreateMsgQueue(0, 0);
                    result = LONG(LONGFROMMR(WinSendMsg(window, UM_ASK, MPFROMLONG(21), MPVOID)));
                    WinPostMsg(window, UM_DONE, MPVOID, MPVOID);
                    if (senderQueue) WinDestroyMsgQueue(pm::CurrentQueue()->hmq);
                });
            };
            if (ownerAsleep) {
                host::headless::OnNextWait(send);
            } else {
                send();
                ASSERT_TRUE(WaitUntil([&] { return pm::SentWaiting(pm::CurrentQueue()); }));
            }
            EXPECT_TRUE(LoopUntilDone());
            sender.join();
            EXPECT_EQ(result, 42);
            EXPECT_EQ(ranOn, std::this_thread::get_id());
            EXPECT_EQ(asks, 1);
        }
}

// The owner's procedure sends back to the sender's window while the sender
// waits: the sender carries it out on its own thread and both answer.
TEST_F(Send, ASendBackToTheWaitingSenderIsServedOnItsThread) {
    std::atomic<LONG> result{-1};
    std::thread::id askedOn;
    QueueThread other;
    other.thread = std::thread([&] {
        WinCreateMsgQueue(0, 0);
        HWND mine = WinCreateWindow(HWND_OBJECT, "Answerer", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
        result = LONG(LONGFROMMR(WinSendMsg(window, UM_ASKBACK, MPFROMHWND(mine), MPVOID)));
        {
            std::lock_guard g(seenLock);
            askedOn = ranOn;
        }
        WinPostMsg(window, UM_DONE, MPVOID, MPVOID);
        WinDestroyWindow(mine);
        WinDestroyMsgQueue(pm::CurrentQueue()->hmq);
    });
    const std::thread::id otherId = other.thread.get_id();
    EXPECT_TRUE(LoopUntilDone());
    other.thread.join();
    EXPECT_EQ(result, 11);
    EXPECT_EQ(askedOn, otherId) << "the send back ran on the wrong thread";
}

// A send waiting when its window's destruction begins, and one made while
// the window is being destroyed, return 0 without its procedure running.
TEST_F(Send, ToAWindowBeingDestroyedItReturnsZero) {
    std::atomic<bool> returned{false};
    std::atomic<LONG> result{-1};
    std::thread sender([&] {
        result = LONG(LONGFROMMR(WinSendMsg(window, UM_ASK, MPFROMLONG(21), MPVOID)));
        returned = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return pm::SentWaiting(pm::CurrentQueue()); }));
    WinDestroyWindow(window);
    const bool answered = WaitUntil([&] { return returned.load(); });
    if (!answered) test::Pump();  // lets the sender go before it is joined
    sender.join();
    EXPECT_TRUE(answered) << "the sender still waited after the window was destroyed";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(asks, 0);
}

MRESULT SentToInDestroyProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_DESTROY) return AnswererProc(hwnd, msg, mp1, mp2);
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        WinSendMsg(hwnd, UM_ASK, MPFROMLONG(1), MPVOID);
        returned = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return returned.load(); })) << "a send during WM_DESTROY waited for it";
    if (!returned) test::Pump();
    sender.join();
    return MRFROMLONG(0);
}

TEST_F(Send, DuringTheWindowsDestructionItReturnsAtOnce) {
    ASSERT_TRUE(WinRegisterClass(0, "SentToInDestroy", SentToInDestroyProc, 0, 0));
    HWND dying = WinCreateWindow(HWND_OBJECT, "SentToInDestroy", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 2, nullptr, nullptr);
    ASSERT_NE(dying, 0u);
    WinDestroyWindow(dying);
    EXPECT_EQ(asks, 0);
}

// The owner's queue goes while a send waits for it (destroyed, or its
// thread ends without destroying it), or went before the send: the sender
// gets 0 and does not wait.
TEST_F(Send, ToAQueueThatIsGoneItReturnsZero) {
    enum Ending { DestroysItsQueue, ThreadEnds };
    for (const Ending ending : {DestroysItsQueue, ThreadEnds})
        for (const bool sendWaits : {true, false}) {
            SCOPED_TRACE(testing::Message() << (ending == DestroysItsQueue ? "queue destroyed" : "thread ended")
                                            << (sendWaits ? ", send waiting" : ", send after"));
            asks = 0;
            QueueThread owner;
            std::atomic<bool> letGo{false};
            owner.thread = std::thread([&] {
                WinCreateMsgQueue(0, 0);
                owner.queue = pm::CurrentQueue();
                owner.hwnd =
                    WinCreateWindow(HWND_OBJECT, "Answerer", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
                // Never looks at its queue; ends when told.
                WaitUntil([&] { return letGo.load(); });
                if (ending == DestroysItsQueue) WinDestroyMsgQueue(pm::CurrentQueue()->hmq);
            });
            ASSERT_TRUE(WaitUntil([&] { return owner.hwnd != 0; }));
            if (!sendWaits) {
                letGo = true;
                owner.thread.join();
            }
            std::atomic<bool> returned{false};
            std::atomic<LONG> result{-1};
            std::thread sender([&] {
                result = LONG(LONGFROMMR(WinSendMsg(owner.hwnd, UM_ASK, MPFROMLONG(21), MPVOID)));
                returned = true;
            });
            if (sendWaits) {
                ASSERT_TRUE(WaitUntil([&] { return pm::SentWaiting(owner.queue); }));
                letGo = true;
                owner.thread.join();
            }
            const bool answered = WaitUntil([&] { return returned.load(); });
            ASSERT_TRUE(answered) << "the sender still waits";  // a hang here would take the suite with it
            sender.join();
            EXPECT_EQ(result, 0);
            EXPECT_EQ(asks, 0);
        }
}

}  // namespace
