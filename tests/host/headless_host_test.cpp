// The headless host: its event queue, its wake-ups (threads and signals) and
// what it keeps of windows.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "blocked_thread.h"
#include "frames.h"
#include "platform/host/headless/headless.h"
#include "platform/host/host.h"

namespace {

// host::Current() picks its driver on first use, before any test runs.
const bool kHeadless = (setenv("PM_HOST", "headless", 1), true);

// Fixture that opens the driver before a test and closes it after. The driver is held by reference
// from host::Current(), so the tests share whatever object that returns and rely on this Open and
// Close pair to start over.
class HeadlessHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The geometry test depends on these numbers too: a maximized window is expected to fill
        // 1600 x 900.
        host::headless::SetScreen(1600, 900, 120);
        ASSERT_TRUE(driver.Open());
    }
    void TearDown() override { driver.Close(); }

    // Window and character serve as tags that a test reads back: which injector sent the event,
    // and its place in that injector's sequence.
    static host::Event Keyed(host::WindowId w, unsigned character) {
        host::Event event;
        event.kind = host::Event::KeyEvent;
        event.window = w;
        event.key.character = character;
        return event;
    }

    host::Driver& driver = host::Current();
};

TEST_F(HeadlessHost, ReportsTheScreenItWasGiven) {
    EXPECT_EQ(driver.ScreenWidth(), 1600);
    EXPECT_EQ(driver.ScreenHeight(), 900);
    EXPECT_EQ(driver.Dpi(), 120);
}

TEST_F(HeadlessHost, HandsOutInjectedEventsInOrderThenTimesOut) {
    // No window 7 is created: the id only has to come out of the queue as it went in.
    for (unsigned c : std::initializer_list<unsigned>{'a', 'b', 'c'}) host::headless::Inject(Keyed(7, c));
    host::Event event;
    for (unsigned c : std::initializer_list<unsigned>{'a', 'b', 'c'}) {
        ASSERT_TRUE(driver.Wait(event, 1000));
        EXPECT_EQ(event.kind, host::Event::KeyEvent);
        EXPECT_EQ(event.window, 7u);
        EXPECT_EQ(event.key.character, c);
    }
    // Shows that the queue is empty, so the Wait below can end by its timeout alone. Only a lower
    // bound on the time is checked, which a slow machine cannot break.
    EXPECT_FALSE(driver.Poll(event));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(driver.Wait(event, 50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST_F(HeadlessHost, KeepsEachThreadsOrderUnderConcurrentInjection) {
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> injectors;
    for (int t = 0; t < kThreads; ++t)
        injectors.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) host::headless::Inject(Keyed(host::WindowId(t) + 1, unsigned(i)));
        });
    // The next number due from each thread. Threads may interleave freely, but within one the
    // numbers must rise without a gap: the first event of thread 2 arrives as window 3, character
    // 0, and moves next[2] from 0 to 1.
    std::vector<int> next(kThreads, 0);
    host::Event event;
    for (int received = 0; received < kThreads * kEach; ++received) {
        ASSERT_TRUE(driver.Wait(event, 10000));
        const int from = int(event.window) - 1;
        ASSERT_EQ(int(event.key.character), next[from]) << "thread " << from;
        ++next[from];
    }
    // Joined before the last Poll, so that no injection is still under way when the queue is
    // expected to be empty after 2000 events.
    for (std::thread& injector : injectors) injector.join();
    EXPECT_FALSE(driver.Poll(event));
}

TEST_F(HeadlessHost, WakeUpFromAnotherThreadEndsAWaitForEver) {
    // gettid() in the capture runs on the test's thread, before the new one starts, so waiter
    // names the thread that is about to wait. With a timeout of -1 a lost wake-up shows as a hang,
    // not as a failed check.
    std::thread waker([this, waiter = gettid()] {
        host_test::AwaitAsleep(waiter);
        driver.WakeUp();
    });
    host::Event event;
    ASSERT_TRUE(driver.Wait(event, -1));
    EXPECT_EQ(event.kind, host::Event::Wake);
    waker.join();
}

// Wake-ups merge only while one is pending: two before the first Poll give a single event, and one
// after it was taken gives a new event.
TEST_F(HeadlessHost, WakeUpsNotYetTakenMakeOneWake) {
    driver.WakeUp();
    driver.WakeUp();
    host::Event event;
    ASSERT_TRUE(driver.Poll(event));
    EXPECT_EQ(event.kind, host::Event::Wake);
    EXPECT_FALSE(driver.Poll(event));
    driver.WakeUp();
    ASSERT_TRUE(driver.Poll(event));
    EXPECT_EQ(event.kind, host::Event::Wake);
}

class HeadlessTermination : public HeadlessHost, public ::testing::WithParamInterface<int> {};

// raise() delivers to the calling thread, so the waiter's own sleep is not interrupted by the
// signal; the driver has to carry the news across to it. Without a handler installed, the default
// action would end the process.
TEST_P(HeadlessTermination, SignalOnAnotherThreadEndsAWaitForEver) {
    // The signal goes to the sending thread itself, not to the one waiting.
    std::thread sender([waiter = gettid()] {
        host_test::AwaitAsleep(waiter);
        raise(GetParam());
    });
    host::Event event;
    ASSERT_TRUE(driver.Wait(event, -1));
    EXPECT_EQ(event.kind, host::Event::Terminate);
    sender.join();
}

TEST_P(HeadlessTermination, CloseGivesTheSignalBack) {
    driver.Close();
    struct sigaction now {};
    // A null new action makes this a pure query. SIG_DFL is expected because the signal is taken
    // to have had its default action before Open.
    sigaction(GetParam(), nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    // Opened again so that TearDown closes an open driver, as after the other tests.
    ASSERT_TRUE(driver.Open());
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessTermination, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

TEST_F(HeadlessHost, KeepsWhatTheProgramSetsOnAWindow) {
    const host::WindowId w = driver.CreateWindow(host::Geometry{10, 20, 300, 200}, "first");
    const host::WindowId other = driver.CreateWindow(host::Geometry{0, 0, 50, 50}, "second");
    EXPECT_EQ(host::headless::Windows(), (std::vector<host::WindowId>{w, other}));

    host::headless::WindowState state = host::headless::State(w);
    EXPECT_TRUE(state.exists);
    EXPECT_FALSE(state.visible);
    EXPECT_EQ(state.title, "first");

    driver.Show(w, true, true);
    driver.SetTitle(w, "renamed");
    // Six different pixels for 3 x 2, with alpha of 255, 128 and 0 among them, so a reordering or
    // a change to the alpha would show.
    const std::vector<std::uint32_t> icon = {0xFF000001, 0xFF000002, 0x80000003, 0x00000004, 0xFF000005, 0xFF000006};
    driver.SetIcon(w, 3, 2, icon);
    // state is a copy from before the changes, so it has to be fetched again.
    state = host::headless::State(w);
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(state.title, "renamed");
    EXPECT_EQ(state.iconWidth, 3);
    EXPECT_EQ(state.iconHeight, 2);
    EXPECT_EQ(state.icon, icon);

    driver.DestroyWindow(other);
    EXPECT_FALSE(host::headless::State(other).exists);
    EXPECT_EQ(host::headless::Windows(), std::vector<host::WindowId>{w});
}

TEST_F(HeadlessHost, GeometryFollowsTheProgramAndTheUser) {
    const host::WindowId w = driver.CreateWindow(host::Geometry{10, 20, 300, 200}, "frame");
    auto expect = [&](int x, int y, int cx, int cy, bool minimized, bool maximized) {
        const host::Geometry g = driver.QueryGeometry(w);
        EXPECT_EQ(g.x, x);
        EXPECT_EQ(g.y, y);
        EXPECT_EQ(g.cx, cx);
        EXPECT_EQ(g.cy, cy);
        EXPECT_EQ(g.minimized, minimized);
        EXPECT_EQ(g.maximized, maximized);
    };
    expect(10, 20, 300, 200, false, false);
    driver.SetMaximized(w);
    expect(0, 0, 1600, 900, false, true);
    // Minimizing keeps the maximized flag and size; the SetGeometry below clears both flags.
    driver.SetMinimized(w);
    expect(0, 0, 1600, 900, true, true);
    driver.SetGeometry(w, host::Geometry{40, 50, 320, 240});
    expect(40, 50, 320, 240, false, false);

    // The user moves and resizes: the host knows before the program hears of it.
    host::Event moved;
    moved.kind = host::Event::Moved;
    moved.window = w;
    moved.x = 5, moved.y = 6;
    host::headless::Inject(moved);
    host::Event resized;
    resized.kind = host::Event::Resized;
    resized.window = w;
    resized.cx = 111, resized.cy = 99;
    host::headless::Inject(resized);
    // Checked with neither event taken from the queue. The move supplies 5, 6 and the resize 111 x
    // 99.
    expect(5, 6, 111, 99, false, false);
    EXPECT_EQ(host::headless::State(w).geometry.cx, 111);
}

TEST_F(HeadlessHost, KeepsPresentedPixelsOfTheRectOnly) {
    const host::WindowId w = driver.CreateWindow(host::Geometry{0, 0, 4, 3}, "pixels");
    gpi::Surface surface;
    surface.Resize(4, 3);
    surface.Fill(0x111111);
    driver.Present(w, host_test::Whole(surface, {RECTL{0, 0, 4, 3}}));
    // Each value tells its place: 0x100006 is i = 6, row 1, column 2. The right and top edges of a
    // RECTL are exclusive, so {1, 1, 3, 5} covers columns 1 and 2 and rows 1 to 4, of which only
    // rows 1 and 2 exist. The other pixels must keep 0x111111 from the first Present.
    for (int i = 0; i < 12; ++i) surface.Row(i / 4)[i % 4] = 0x100000u + std::uint32_t(i);
    // Columns 1..2 of rows 1..2 (row 0 is the bottom one), the rest reaching outside.
    driver.Present(w, host_test::Whole(surface, {RECTL{1, 1, 3, 5}}));

    const host::headless::WindowState state = host::headless::State(w);
    EXPECT_EQ(state.presents, 2);
    ASSERT_EQ(state.screen.Width(), 4);
    ASSERT_EQ(state.screen.Height(), 3);
    const std::uint32_t o = 0x111111;
    const std::vector<std::uint32_t> expected = {o, o,        o,        o,  // row 0
                                                 o, 0x100005, 0x100006, o,  // row 1
                                                 o, 0x100009, 0x10000A, o};
    EXPECT_EQ(state.screen.Pixels(), expected);
}

TEST_F(HeadlessHost, KeepsBothSelectionsAndCountsBeeps) {
    driver.SetClipboardText("copied", false);
    // The flag selects one of two separate texts; with a shared one, this call would replace
    // "copied".
    driver.SetClipboardText("selected", true);
    EXPECT_EQ(driver.ClipboardText(false), "copied");
    EXPECT_EQ(host::headless::Clipboard(true), "selected");
    // Compared as a difference, so beeps counted earlier do not matter.
    const int before = host::headless::Beeps();
    driver.Beep();
    EXPECT_EQ(host::headless::Beeps(), before + 1);
}

}  // namespace
