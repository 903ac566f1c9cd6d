// The Wayland host toward a compositor that sends what real ones should
// not: too few globals, configures of no size and of absurd size, a keymap
// that does not compile, clipboard offers that never end.  The compositor is
// a small one of the test's own (fake_compositor.cpp), in a thread; the host
// is the one the program uses.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_compositor.h"
#include "frames.h"
#include "platform/api/win.h"
#include "platform/clock/clock.h"
#include "platform/host/host.h"

namespace {

using host_test::FakeCompositor;
using host_test::FakeOptions;
using host_test::Paste;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(20);  // for what must come, on a busy machine

gpi::Surface Filled(int width, int height, std::uint32_t colour) { return gpi::Surface(width, height, colour); }

// The Wayland driver, chosen before anything asks for the driver in use.
host::Driver& WaylandDriver() {
    setenv("PM_HOST", "wayland", 1);
    return host::Current();
}

class WaylandHost : public ::testing::Test {
protected:
    void StartWith(const FakeOptions& options) {
        char pattern[] = "/tmp/pm-wayland-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtime = pattern;
        ASSERT_TRUE(compositor.Start(runtime, "wayland-fake", options));
        setenv("WAYLAND_DISPLAY", "wayland-fake", 1);
        ASSERT_TRUE(driver.Open()) << driver.Error();
        opened = true;
    }

    void TearDown() override {
        if (window) driver.DestroyWindow(window);
        if (opened) driver.Close();
        if (!runtime.empty()) {
            unlink((runtime + "/wayland-fake").c_str());
            unlink((runtime + "/wayland-fake.lock").c_str());
            rmdir(runtime.c_str());
        }
    }

    // A window shown and configured: the host asked to present all of it.
    void ShowWindow(int cx, int cy) {
        window = driver.CreateWindow(host::Geometry{0, 0, cx, cy}, "fake");
        ASSERT_NE(window, 0u);
        driver.SetTextInput(window, true);
        driver.Show(window, true, true);
        ASSERT_TRUE(Await(host::Event::Exposed).has_value());
    }

    // Serves the host until an event of kind comes (others are kept).
    std::optional<host::Event> Await(host::Event::Kind kind) {
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline) {
            host::Event event;
            if (!driver.Wait(event, 50)) continue;
            if (event.kind == kind) return event;
            seen.push_back(event);
        }
        return std::nullopt;
    }

    // Serves the host until the compositor has had commits commits with a buffer.
    host_test::Committed AwaitCommit(int commits) {
        const auto deadline = Clock::now() + kPatience;
        for (;;) {
            host::Event event;
            driver.Wait(event, 20);
            host_test::Committed now = compositor.LastCommit();
            if (now.commits >= commits || Clock::now() > deadline) return now;
        }
    }

    FakeCompositor compositor;
    host::Driver& driver = WaylandDriver();
    std::string runtime;
    bool opened = false;
    host::WindowId window = 0;
    std::deque<host::Event> seen;
};

TEST_F(WaylandHost, TheCoreGlobalsAloneShowAWindowAndKeepTheClipboardWithin) {
    FakeOptions bare;
    bare.seat = bare.dataDevice = bare.output = false;
    StartWith(bare);
    EXPECT_EQ(driver.ScreenWidth(), 1920);  // no output told its size
    EXPECT_EQ(driver.Dpi(), 96);
    ShowWindow(320, 200);
    const gpi::Surface surface = Filled(320, 200, 0x123456);
    driver.Present(window, host_test::Whole(surface, {RECTL{0, 0, 320, 200}}));
    const host_test::Committed shown = AwaitCommit(1);
    ASSERT_EQ(shown.width, 320);
    ASSERT_EQ(shown.height, 200);
    EXPECT_EQ(shown.pixels[0], 0xFF123456u);
    EXPECT_EQ(shown.pixels.back(), 0xFF123456u);
    // No clipboard to be had: the text stays with the program.
    driver.SetClipboardText("kept", false);
    EXPECT_EQ(driver.ClipboardText(false), "kept");
}

// Idle, the host keeps only the last picture; a patch (a caret's blink) is
// then drawn into it and goes out as its own damage, the rest as it was.
TEST_F(WaylandHost, APatchWhileIdleIsItsDamageAloneOverTheLastPicture) {
    StartWith(FakeOptions{});
    ShowWindow(320, 200);
    gpi::Surface surface = Filled(320, 200, 0x123456);
    for (int y = 0; y < 100; ++y) std::fill_n(surface.Row(y), 320, 0x654321u);  // the lower half
    driver.Present(window, host_test::Whole(surface, {RECTL{0, 0, 320, 200}}));
    const int first = AwaitCommit(1).commits;
    ASSERT_GE(first, 1);
    driver.Present(window, host::Frame{});  // the program goes idle, its framebuffer given back

    const gpi::Surface patch = Filled(10, 20, 0x00FF00);
    driver.Present(window, host_test::Patch(patch, 30, 40, 320, 200, {RECTL{30, 40, 40, 60}, RECTL{0, 0, 5, 5}}));
    const host_test::Committed shown = AwaitCommit(first + 1);
    ASSERT_EQ(shown.commits, first + 1);
    ASSERT_EQ(shown.width, 320);
    ASSERT_EQ(shown.height, 200);
    // Damage outside the patch is none of it: the one rect, top-left origin.
    ASSERT_EQ(shown.damage.size(), 1u);
    EXPECT_EQ(shown.damage[0], (std::array<int, 4>{30, 200 - 60, 10, 20}));
    auto at = [&](int x, int windowY) { return shown.pixels[std::size_t(200 - 1 - windowY) * 320 + std::size_t(x)]; };
    EXPECT_EQ(at(30, 40), 0xFF00FF00u);
    EXPECT_EQ(at(39, 59), 0xFF00FF00u);
    EXPECT_EQ(at(40, 50), 0xFF654321u) << "beside the patch, the picture as it was";
    EXPECT_EQ(at(2, 2), 0xFF654321u);
    EXPECT_EQ(at(300, 150), 0xFF123456u);

    // Busy again: a whole frame after the idle one shows all of the framebuffer.
    surface.Fill(0xABCDEF);
    driver.Present(window, host_test::Whole(surface, {RECTL{0, 0, 320, 200}}));
    const host_test::Committed whole = AwaitCommit(first + 2);
    EXPECT_EQ(whole.pixels.front(), 0xFFABCDEFu);
    EXPECT_EQ(whole.pixels.back(), 0xFFABCDEFu);
}

// With a compositor that holds the buffer it shows until the next comes,
// frames go out in two buffers by turns: each must show the framebuffer as
// it is, what it missed while the other was shown brought beside or under
// the frame's own damage.  Rows of a width no multiple of four, and areas of
// odd sizes, take the copy's short ends.
TEST_F(WaylandHost, EachCommitShowsTheFramebufferWhicheverBufferItGoesOutIn) {
    FakeOptions holding;
    holding.holdBuffers = true;
    StartWith(holding);
    constexpr int kWidth = 322, kHeight = 200;
    ShowWindow(kWidth, kHeight);
    gpi::Surface surface = Filled(kWidth, kHeight, 0x000000);
    struct Change {
        RECTL rect;  // what changes, window coordinates
        std::uint32_t colour;
        const char* what;
    };
    const Change changes[] = {
        {{0, 0, kWidth, kHeight}, 0x101010, "all"},
        {{1, 10, kWidth - 1, 190}, 0x202020, "a pane"},
        {{5, 20, 9, 23}, 0x303030, "a small part of it: the pane comes with it"},
        {{1, 10, kWidth - 1, 190}, 0x404040, "the pane again, over all the other buffer missed"},
        {{kWidth - 21, 0, kWidth, kHeight}, 0x505050, "a strip beside it"},
        {{0, 0, 3, 1}, 0x606060, "three pixels"},
    };
    int commits = compositor.LastCommit().commits;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        for (int y = int(change.rect.yBottom); y < int(change.rect.yTop); ++y)
            std::fill(surface.Row(y) + change.rect.xLeft, surface.Row(y) + change.rect.xRight, change.colour);
        driver.Present(window, host_test::Whole(surface, {change.rect}));
        const host_test::Committed shown = AwaitCommit(++commits);
        ASSERT_EQ(shown.commits, commits);
        ASSERT_EQ(shown.pixels.size(), std::size_t(kWidth) * kHeight);
        int wrong = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (shown.pixels[std::size_t(kHeight - 1 - y) * kWidth + std::size_t(x)] !=
                    (surface.Row(y)[x] | 0xFF000000u)) {
                    if (!wrong++) firstX = x, firstY = y;
                }
        EXPECT_EQ(wrong, 0) << "the first at " << firstX << ", " << firstY;
    }
}

TEST_F(WaylandHost, ConfiguresOfNoSizeAndOfAbsurdSizeGetSaneSizes) {
    StartWith(FakeOptions{});
    ShowWindow(320, 200);
    // 0 x 0 leaves the size to the window: the next size it hears of is the next real one.
    compositor.Configure(0, 0);
    compositor.Configure(640, 480);
    std::optional<host::Event> resized = Await(host::Event::Resized);
    ASSERT_TRUE(resized.has_value());
    EXPECT_EQ(resized->cx, 640);
    EXPECT_EQ(resized->cy, 480);
    // Beyond any monitor: held to a size a buffer can have.
    compositor.Configure(100000, 100000);
    resized = Await(host::Event::Resized);
    ASSERT_TRUE(resized.has_value());
    EXPECT_LE(resized->cx, 4096);
    EXPECT_LE(resized->cy, 4096);
    EXPECT_GE(resized->cx, 1280);
    const host::Geometry now = driver.QueryGeometry(window);
    EXPECT_EQ(now.cx, resized->cx);
    const gpi::Surface surface = Filled(now.cx, now.cy, 0xABCDEF);
    const int before = compositor.LastCommit().commits;
    driver.Present(window, host_test::Whole(surface, {RECTL{0, 0, now.cx, now.cy}}));
    const host_test::Committed shown = AwaitCommit(before + 1);
    EXPECT_EQ(shown.width, now.cx);
    EXPECT_EQ(shown.height, now.cy);
}

TEST_F(WaylandHost, AKeymapThatDoesNotCompileLeavesTheDefaultLayout) {
    FakeOptions options;
    options.keymap = "xkb_keymap { this is no keymap";
    StartWith(options);
    ShowWindow(320, 200);
    compositor.Key(30);  // the key left of S on a PC keyboard
    const std::optional<host::Event> key = Await(host::Event::KeyEvent);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->key.character, unsigned('a'));
    const std::optional<host::Event> text = Await(host::Event::TextInput);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->text, "a");
}

TEST_F(WaylandHost, TheWaitKeepsThePlatformsClock) {
    StartWith(FakeOptions{});
    ShowWindow(320, 200);
    timing::StopClock();
    // A wait with a timeout that nothing ends returns once poll's own time
    // has passed, though the stopped clock never reaches its deadline.
    host::Event event;
    while (driver.Wait(event, 5)) seen.push_back(event);
    // The connection was just found quiet: a look without waiting does not
    // read it again until the clock has moved, however long the compositor's
    // news has waited on the socket.
    compositor.Configure(400, 300);
    EXPECT_FALSE(driver.Poll(event));
    EXPECT_FALSE(driver.Poll(event));
    timing::AdvanceClock(1);
    bool resized = false;
    for (int look = 0; look < 100 && !resized; ++look)
        resized = driver.Poll(event) && event.kind == host::Event::Resized && event.cx == 400;
    timing::RunClock();
    EXPECT_TRUE(resized);
}

TEST_F(WaylandHost, PopUpsArePlacedByTheCompositorAndTheirKeysAreTheirWindows) {
    StartWith(FakeOptions{});
    ShowWindow(320, 200);
    const host::WindowId menu = driver.CreatePopup(window, host::Geometry{10, 100, 80, 60});
    ASSERT_NE(menu, 0u);
    driver.Show(menu, true, false);
    // Until the compositor has made this many pop-ups.
    const auto awaitPopups = [&](std::size_t count) {
        const auto deadline = Clock::now() + kPatience;
        host::Event event;
        while (compositor.PopupParents().size() != count && Clock::now() < deadline)
            if (driver.Wait(event, 10)) seen.push_back(event);
        return compositor.PopupParents().size() == count;
    };
    ASSERT_TRUE(awaitPopups(1));
    // The compositor put it elsewhere: the program hears where, in its window's coordinates.
    compositor.PlacePopup(30, 40, 80, 60);
    std::optional<host::Event> moved = Await(host::Event::Moved);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->window, menu);
    EXPECT_EQ(moved->x, 30);
    EXPECT_EQ(moved->y, 200 - (40 + 60));
    EXPECT_EQ(driver.QueryGeometry(menu).x, 30);
    // A submenu hangs from the menu, not from the window.
    const host::WindowId submenu = driver.CreatePopup(window, host::Geometry{110, 120, 50, 30});
    driver.Show(submenu, true, false);
    ASSERT_TRUE(awaitPopups(2));
    compositor.PlacePopup(80, 0, 50, 30);
    moved = Await(host::Event::Moved);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->window, submenu);
    EXPECT_EQ(moved->x, 30 + 80);
    EXPECT_EQ(compositor.PopupParents(), (std::vector<int>{-1, 0}));
    // The grab takes the keys to the pop-up: they stay the window's, which keeps the focus.
    compositor.GrabKeyboardForPopup();
    compositor.Key(30);
    const std::optional<host::Event> key = Await(host::Event::KeyEvent);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->window, window);
    EXPECT_TRUE(
        std::none_of(seen.begin(), seen.end(), [](const host::Event& e) { return e.kind == host::Event::FocusLost; }));
    // Taken down by the compositor: a close request for each, and their roles go.
    compositor.DismissPopups();
    std::vector<host::WindowId> closed;
    for (int i = 0; i < 2; ++i)
        if (std::optional<host::Event> close = Await(host::Event::CloseRequest)) closed.push_back(close->window);
    EXPECT_EQ(closed, (std::vector<host::WindowId>{submenu, menu}));
    driver.DestroyWindow(submenu);
    driver.DestroyWindow(menu);
    EXPECT_TRUE(awaitPopups(0));
}

TEST_F(WaylandHost, TheInputMethodsCompositionIsToldUntilItIsCommitted) {
    StartWith(FakeOptions{});
    ShowWindow(320, 200);
    compositor.Compose("ni", 2, "");
    std::optional<host::Event> preedit = Await(host::Event::Preedit);
    ASSERT_TRUE(preedit.has_value());
    EXPECT_EQ(preedit->text, "ni");
    EXPECT_EQ(preedit->x, 2);
    // Composing on, the caret moved back; the same again tells nothing new.
    compositor.Compose("nih", 1, "");
    compositor.Compose("nih", 1, "");
    preedit = Await(host::Event::Preedit);
    ASSERT_TRUE(preedit.has_value());
    EXPECT_EQ(preedit->text, "nih");
    EXPECT_EQ(preedit->x, 1);
    // Committed: typed text, then no composition.
    compositor.Compose("", 0, "\xE4\xBD\xA0");
    const std::optional<host::Event> typed = Await(host::Event::TextInput);
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->text, "\xE4\xBD\xA0");
    preedit = Await(host::Event::Preedit);
    ASSERT_TRUE(preedit.has_value());
    EXPECT_EQ(preedit->text, "");
    EXPECT_TRUE(
        std::none_of(seen.begin(), seen.end(), [](const host::Event& e) { return e.kind == host::Event::Preedit; }));
}

struct PasteCase {
    const char* name;
    Paste paste;
    std::string expected;      // what the paste brings
    host::Paste::Fault fault;  // and why it brings nothing
    bool endsBySize;           // the size ends it, not the time: read on a stopped clock
};

class WaylandPaste : public WaylandHost, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(WaylandPaste, AnOfferIsReadWithinBoundsAndTheWindowGoesOn) {
    FakeOptions options;
    options.paste = GetParam().paste;
    options.pasteText = "pasted text";
    StartWith(options);
    ShowWindow(320, 200);
    compositor.OfferClipboard();
    // Events come in order: once this configure is seen, so is the offer.
    compositor.Configure(400, 300);
    ASSERT_TRUE(Await(host::Event::Resized).has_value());
    // 64 MiB take a busy machine or a sanitizer longer than the paste's
    // 5 s: what is refused for its size is read on a stopped clock, so that
    // the size ends it whatever the machine.  The time ends the others.
    if (GetParam().endsBySize) timing::StopClock();
    const auto started = Clock::now();
    const host::Paste pasted = driver.ReadClipboard(false);
    const auto took = Clock::now() - started;
    timing::RunClock();
    EXPECT_EQ(pasted.text, GetParam().expected);
    EXPECT_EQ(pasted.fault, GetParam().fault);
    if (!GetParam().endsBySize) {
        EXPECT_LT(took, std::chrono::seconds(8));
    }
    // The window is still served.
    compositor.Configure(500, 350);
    const std::optional<host::Event> resized = Await(host::Event::Resized);
    ASSERT_TRUE(resized.has_value());
    EXPECT_EQ(resized->cx, 500);
}

INSTANTIATE_TEST_SUITE_P(Offers, WaylandPaste,
                         ::testing::Values(PasteCase{"Text", Paste::Text, "pasted text", host::Paste::None, false},
                                           // Beyond what a paste may be (64 MiB): refused whole.
                                           PasteCase{"Endless", Paste::Endless, "", host::Paste::TooLarge, true},
                                           // An owner that never writes: given up.
                                           PasteCase{"Silent", Paste::Silent, "", host::Paste::CutShort, false}),
                         [](const ::testing::TestParamInfo<PasteCase>& info) { return info.param.name; });

}  // namespace
