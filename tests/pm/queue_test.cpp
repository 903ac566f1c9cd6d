// The message queue as programs rely on it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/platform.h"
#include "platform/host/headless/headless.h"
#include "platform/host/host.h"
#include "platform/pm/core/window.h"
#include "tests/support/headless_window.h"

namespace {

#define UM_SEQ (WM_USER + 1)

std::vector<ULONG> received;  // UM_SEQ values in the order dispatched
int paints = 0;

MRESULT RecorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case UM_SEQ: received.push_back(LONGFROMMP(mp1)); return MRFROMLONG(0);
    case WM_PAINT: ++paints; return WinDefWindowProc(hwnd, msg, mp1, mp2);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class Queue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::StartHeadless();
        ASSERT_TRUE(WinRegisterClass(0, "Recorder", RecorderProc, 0, 0));
    }
    void SetUp() override {
        received.clear();
        paints = 0;
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "q", 0, 0, 0, 200, 100, 0, HWND_TOP, 1, nullptr, nullptr);
        child = WinCreateWindow(frame, "Recorder", "", WS_VISIBLE, 0, 0, 200, 100, frame, HWND_TOP, FID_CLIENT, nullptr,
                                nullptr);
        ASSERT_NE(child, 0u);
        WinShowWindow(frame, TRUE);
    }
    void TearDown() override { WinDestroyWindow(frame); }

    // Dispatches until n UM_SEQ messages have arrived (or WinGetMsg ends).
    void DispatchUntil(std::size_t n) {
        QMSG qmsg;
        while (received.size() < n && WinGetMsg(0, &qmsg, 0, 0, 0)) WinDispatchMsg(0, &qmsg);
    }

    HWND frame = 0;
    HWND child = 0;
};

TEST_F(Queue, PostsFromAnotherThreadArriveAllAndInOrderThoughTheQueueIsBounded) {
    constexpr ULONG kCount = 20000;  // far more than the queue holds
    std::atomic<int> refusals{0};
    std::thread poster([&] {
        for (ULONG i = 0; i < kCount; ++i)
            while (!WinPostMsg(child, UM_SEQ, MPFROMLONG(i), MPVOID)) {
                ++refusals;
                std::this_thread::yield();
            }
    });
    DispatchUntil(kCount);
    poster.join();
    ASSERT_EQ(received.size(), kCount);
    for (ULONG i = 0; i < kCount; ++i) ASSERT_EQ(received[i], i);
    EXPECT_GT(refusals.load(), 0) << "the queue should have pushed back";
}

TEST_F(Queue, QuitEndsGetMsgAfterWhatWasPostedBefore) {
    WinPostMsg(child, UM_SEQ, MPFROMLONG(1), MPVOID);
    WinPostMsg(child, WM_QUIT, MPVOID, MPVOID);
    QMSG qmsg;
    while (WinGetMsg(0, &qmsg, 0, 0, 0)) WinDispatchMsg(0, &qmsg);
    EXPECT_EQ(qmsg.msg, ULONG(WM_QUIT));
    EXPECT_EQ(received, std::vector<ULONG>{1});
}

TEST_F(Queue, ManyInvalidationsBetweenTwoFramesPaintOnce) {
    // Let the first paint of the new window happen.
    QMSG qmsg;
    while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
    paints = 0;
    for (int i = 0; i < 100; ++i) {
        RECTL r{i, 0, i + 1, 10};
        WinInvalidateRect(child, &r, FALSE);
    }
    while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
    EXPECT_EQ(paints, 1);
}

TEST_F(Queue, PaintingIsServedWhilePostedMessagesKeepComing) {
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        for (ULONG i = 0; !stop; ++i)
            while (!stop && !WinPostMsg(child, UM_SEQ, MPFROMLONG(i), MPVOID)) std::this_thread::yield();
    });
    QMSG qmsg;
    paints = 0;
    WinInvalidateRect(child, nullptr, FALSE);
    // Without fairness the flood would keep the paint waiting for ever.
    for (int dispatched = 0; paints == 0 && dispatched < 5000000 && WinGetMsg(0, &qmsg, 0, 0, 0); ++dispatched)
        WinDispatchMsg(0, &qmsg);
    stop = true;
    poster.join();
    EXPECT_EQ(paints, 1);
    while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
}

TEST_F(Queue, QuitEndsTheLoopWhilePostedMessagesKeepComing) {
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        for (ULONG i = 0; !stop; ++i)
            while (!stop && !WinPostMsg(child, UM_SEQ, MPFROMLONG(i), MPVOID)) std::this_thread::yield();
    });
    DispatchUntil(100);
    WinPostMsg(child, WM_QUIT, MPVOID, MPVOID);
    QMSG qmsg;
    int dispatched = 0;
    while (dispatched < 5000000 && WinGetMsg(0, &qmsg, 0, 0, 0)) {
        WinDispatchMsg(0, &qmsg);
        ++dispatched;
    }
    stop = true;
    poster.join();
    EXPECT_EQ(qmsg.msg, ULONG(WM_QUIT));
    EXPECT_LT(dispatched, 1000) << "WM_QUIT waited behind later posts";
    while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
}

TEST_F(Queue, FramesReachTheScreenWhilePostedMessagesKeepComing) {
    host::WindowId hostWindow = pm::Find(frame)->hostWindow;
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        for (ULONG i = 0; !stop; ++i)
            while (!stop && !WinPostMsg(child, UM_SEQ, MPFROMLONG(i), MPVOID)) std::this_thread::yield();
    });
    QMSG qmsg;
    int before = host::headless::State(hostWindow).presents;
    for (int frames = 0; frames < 3; ++frames) {
        WinInvalidateRect(child, nullptr, FALSE);
        int seen = host::headless::State(hostWindow).presents;
        for (int dispatched = 0;
             dispatched < 5000000 && host::headless::State(hostWindow).presents == seen && WinGetMsg(0, &qmsg, 0, 0, 0);
             ++dispatched)
            WinDispatchMsg(0, &qmsg);
    }
    stop = true;
    poster.join();
    EXPECT_GE(host::headless::State(hostWindow).presents, before + 3);
    while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
}

}  // namespace

// A peek that does not remove leaves the message where it was: an input
// message stays input, ahead of posted ones and behind nothing that came later.
TEST_F(Queue, PeekingWithoutRemovingLeavesEachMessageInItsPlace) {
    QMSG qmsg;
    while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
    auto key = [&](unsigned character) {
        host::Event e;
        e.kind = host::Event::KeyEvent;
        e.window = pm::Find(frame)->hostWindow;
        e.key.character = character;
        host::headless::Inject(e);
    };
    WinPostMsg(child, UM_SEQ, MPFROMLONG(1), MPVOID);
    key('a');
    ASSERT_TRUE(WinPeekMsg(0, &qmsg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(qmsg.msg, ULONG(WM_CHAR));
    key('b');
    ASSERT_TRUE(WinPeekMsg(0, &qmsg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(SHORT1FROMMP(qmsg.mp2), 'a') << "peeked again, the same message";

    std::vector<std::string> order;
    while (order.size() < 3 && WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) {
        if (qmsg.msg == WM_CHAR) order.push_back(std::string(1, char(SHORT1FROMMP(qmsg.mp2))));
        if (qmsg.msg == UM_SEQ) order.push_back("posted");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "posted"}));
}

// Another thread posts `count` messages as the owner goes to sleep until
// its next frame; what the owner saw of the first of them.
struct FrameWaitPost {
    ULONG painted = 0;          // the last frame before
    ULONG taken = 0;            // when the first was taken
    bool paintedFirst = false;  // a paint came before it
};

// A post from another thread while the window sleeps until its next frame
// does not wake it: it is taken when the frame is due, before the frame is
// painted, so what it brings shows in that frame.  So does a post right
// after a frame that left nothing to paint (a trickle).  A second post at
// once (a flood) wakes it.  On a stopped clock each is exact.
TEST_F(Queue, APostWhileTheNextFrameIsAwaitedWaitsForItAndShowsInItButAStreamWakes) {
    test::StoppedClock clock;
    auto attempt = [this](int count, bool moreToPaint) {
        FrameWaitPost seen;
        QMSG qmsg;
        WinInvalidateRect(child, nullptr, FALSE);
        while (!seen.painted && WinGetMsg(0, &qmsg, 0, 0, 0)) {
            WinDispatchMsg(0, &qmsg);
            if (qmsg.msg == WM_PAINT) seen.painted = qmsg.time;
        }
        while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);  // the frame ends
        received.clear();
        if (moreToPaint) WinInvalidateRect(child, nullptr, FALSE);  // to be painted a frame after the last
        host::headless::OnNextWait([count, this] {
            std::thread poster([count, this] {
                for (int i = 0; i < count; ++i) WinPostMsg(child, UM_SEQ, MPFROMLONG(ULONG(i)), MPVOID);
            });
            poster.join();
        });
        while (received.empty() && WinGetMsg(0, &qmsg, 0, 0, 0)) {
            if (qmsg.msg == WM_PAINT) seen.paintedFirst = true;
            if (qmsg.msg == UM_SEQ) seen.taken = pm::Now();
            WinDispatchMsg(0, &qmsg);
        }
        while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
        return seen;
    };
    for (const bool moreToPaint : {true, false}) {
        const FrameWaitPost seen = attempt(1, moreToPaint);
        EXPECT_FALSE(seen.paintedFirst) << "taken after the frame it came in time for";
        EXPECT_EQ(seen.taken - seen.painted, 16u)
            << "not taken when the frame was due" << (moreToPaint ? "" : ", with nothing to paint");
    }
    for (const bool moreToPaint : {true, false}) {
        const FrameWaitPost seen = attempt(2, moreToPaint);
        EXPECT_EQ(seen.taken - seen.painted, 0u) << "two posts at once did not wake the window";
    }
}

// Painting right after a frame waits for the next frame; painting after a
// pause happens at once.  On a stopped clock both are exact and instant.
TEST_F(Queue, PaintingKeepsToFramesButNotAfterAPause) {
    test::StoppedClock clock;
    auto nextPaint = [] {
        QMSG qmsg;
        while (WinGetMsg(0, &qmsg, 0, 0, 0)) {
            WinDispatchMsg(0, &qmsg);
            if (qmsg.msg == WM_PAINT) return qmsg.time;
        }
        return ULONG(0);
    };
    QMSG qmsg;
    WinInvalidateRect(child, nullptr, FALSE);
    const ULONG first = nextPaint();
    while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);  // the frame ends

    WinInvalidateRect(child, nullptr, FALSE);
    const ULONG paced = nextPaint();
    EXPECT_EQ(paced - first, 16u) << "one frame after the last";
    while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);

    host::headless::AdvanceClock(500);
    WinInvalidateRect(child, nullptr, FALSE);
    EXPECT_EQ(nextPaint() - paced, 500u) << "at once after a pause";
}
