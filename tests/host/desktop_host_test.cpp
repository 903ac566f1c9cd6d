// The desktop host on a real (virtual) X server: where windows land, what they
// show, and what the keyboard, the mouse, the window manager's requests and
// the clipboard bring in.  Every X fact is read with the X tools, as another
// program on the desktop would see it.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "blocked_thread.h"
#include "child_process.h"
#include "frames.h"
#include "platform/api/win.h"
#include "platform/host/host.h"
#include "xvfb_server.h"

namespace {

using host_test::Finish;
using host_test::Spawn;

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

gpi::Surface Filled(int width, int height, std::uint32_t colour) { return gpi::Surface(width, height, colour); }

class DesktopHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        unsetenv("PM_HOST");
        for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "xprop", "xclip", "import"})
            if (!host_test::Installed(tool)) {
                skipWhy = std::string(tool) + " is not installed";
                return;
            }
        std::string why;
        if (!server.Start(kScreenWidth, kScreenHeight, why)) {
            startError = why;
            return;
        }
        setenv("DISPLAY", server.Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");  // the X server of the tests, whatever the desktop is
        if (!host::Current().Open()) startError = host::Current().Error();
    }

    static void TearDownTestSuite() {
        host::Current().Close();
        server.Stop();
    }

    void SetUp() override {
        if (!skipWhy.empty()) GTEST_SKIP() << skipWhy;
        ASSERT_EQ(startError, "");
        backlog.clear();
    }

    void TearDown() override {
        for (host::WindowId w : made) driver.DestroyWindow(w);
        made.clear();
    }

    // A window, shown and holding the keyboard focus.
    host::WindowId ShownWindow(const std::string& title, const host::Geometry& where) {
        const host::WindowId w = driver.CreateWindow(where, title);
        made.push_back(w);
        driver.Show(w, true, true);
        EXPECT_TRUE(WaitFor([&](const host::Event& e) { return e.kind == host::Event::FocusGained && e.window == w; }))
            << "no focus for " << title;
        return w;
    }

    // The next event, from what was pumped while a tool ran, else from the host.
    bool Next(host::Event& event, int timeoutMs) {
        if (!backlog.empty()) {
            event = backlog.front();
            backlog.pop_front();
            return true;
        }
        return driver.Wait(event, timeoutMs);
    }

    // Takes events until one matches (true) or 10 s pass.
    bool WaitFor(const std::function<bool(const host::Event&)>& match, host::Event* found = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        host::Event event;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (!Next(event, int(left.count()) + 1)) continue;
            if (match(event)) {
                if (found) *found = event;
                return true;
            }
        }
        return false;
    }

    // Runs an X tool to its end while serving our X events; its stdout.
    std::string Run(const std::vector<std::string>& argv, const std::string& input = {}) {
        host_test::ChildProcess child = Spawn(argv, input);
        EXPECT_GT(child.pid, 0) << argv[0];
        const host_test::Finished done = Finish(child, [this] { Pump(); });
        EXPECT_TRUE(done.exited && done.status == 0) << argv[0] << " failed";
        return done.output;
    }

    void Pump() {
        host::Event event;
        while (driver.Poll(event)) backlog.push_back(event);
    }

    // Checks again and again until check holds or 10 s pass.
    static bool Eventually(const std::function<bool()>& check) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
            if (check()) return true;
        return check();
    }

    // The X window's geometry as xwininfo reports it: x, y of the top-left, width, height.
    std::array<int, 4> XGeometry(const std::string& title) {
        const std::string info = Run({"xwininfo", "-name", title});
        std::array<int, 4> geometry{-1, -1, -1, -1};
        const char* labels[] = {"Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:"};
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = info.find(labels[i]);
            if (at != std::string::npos) geometry[i] = std::atoi(info.c_str() + at + std::strlen(labels[i]));
        }
        return geometry;
    }

    std::string XWindowId(const std::string& title) {
        std::string id = Run({"xdotool", "search", "--name", "^" + title + "$"});
        return id.substr(0, id.find('\n'));
    }

    // The screen's pixel at (x, y), y from the top, as 0xRRGGBB (ImageMagick writes "... #RRGGBB ...").
    std::uint32_t ScreenPixel(int x, int y) {
        const std::string text = Run({"import", "-window", "root", "-crop",
                                      "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8", "txt:-"});
        const std::size_t at = text.find('#', text.find('\n'));
        if (at == std::string::npos) return 0xFFFFFFFF;
        return std::uint32_t(std::strtoul(text.substr(at + 1, 6).c_str(), nullptr, 16));
    }

    static inline host_test::XvfbServer server;
    static inline std::string skipWhy, startError;
    host::Driver& driver = host::Current();
    std::deque<host::Event> backlog;   // events pumped while a tool ran
    std::vector<host::WindowId> made;  // windows to destroy after the test
};

TEST_F(DesktopHost, ReportsTheScreen) {
    EXPECT_EQ(driver.ScreenWidth(), kScreenWidth);
    EXPECT_EQ(driver.ScreenHeight(), kScreenHeight);
    EXPECT_EQ(driver.Dpi(), 96);  // Xvfb tells no real size
}

TEST_F(DesktopHost, PlacesWindowsFromTheBottomLeftOfTheScreen) {
    const host::WindowId w = ShownWindow("placed", host::Geometry{0, 0, 400, 300});
    EXPECT_EQ(XGeometry("placed"), (std::array<int, 4>{0, kScreenHeight - 300, 400, 300}));
    host::Geometry g = driver.QueryGeometry(w);
    EXPECT_EQ((std::array<int, 4>{g.x, g.y, g.cx, g.cy}), (std::array<int, 4>{0, 0, 400, 300}));

    driver.SetGeometry(w, host::Geometry{100, 200, 320, 240});
    EXPECT_TRUE(Eventually([&] {
        return XGeometry("placed") == std::array<int, 4>{100, kScreenHeight - 200 - 240, 320, 240};
    }));
    g = driver.QueryGeometry(w);
    EXPECT_EQ((std::array<int, 4>{g.x, g.y, g.cx, g.cy}), (std::array<int, 4>{100, 200, 320, 240}));
    EXPECT_FALSE(g.minimized || g.maximized);
}

TEST_F(DesktopHost, PresentsPixelsUpsideUpAndOnlyTheRectGiven) {
    const host::WindowId w = ShownWindow("pixels", host::Geometry{0, 0, 400, 300});
    gpi::Surface surface;
    surface.Resize(400, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) surface.Row(y)[x] = y < 150 ? 0xFF0000 : 0x0000FF;
    driver.Present(w, host_test::Whole(surface, {RECTL{0, 0, 400, 300}}));
    // Row 0 of the surface is the window's bottom row, on the screen's last line.
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(10, kScreenHeight - 1) == 0xFF0000; }));
    EXPECT_EQ(ScreenPixel(10, kScreenHeight - 300), 0x0000FFu);

    // Only rect: the green square goes up, the green elsewhere does not.
    surface.Fill(0x00FF00);
    driver.Present(w, host_test::Whole(surface, {RECTL{50, 20, 60, 30}}));
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(55, kScreenHeight - 1 - 25) == 0x00FF00; }));
    EXPECT_EQ(ScreenPixel(45, kScreenHeight - 1 - 25), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(55, kScreenHeight - 1 - 35), 0xFF0000u);

    // A surface of another size than the window (a resize on its way) is cut to fit.
    gpi::Surface bigger = Filled(500, 400, 0xFFFF00);
    driver.Present(w, host_test::Whole(bigger, {RECTL{0, 0, 500, 400}}));
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(399, kScreenHeight - 300) == 0xFFFF00; }));
}

// A patch (a few pixels painted while the framebuffer is given back) goes
// up at its place in the window, upside up, and only its rects do.
TEST_F(DesktopHost, PresentsOnlyThePatchsRectsAtItsPlace) {
    const host::WindowId w = ShownWindow("patch", host::Geometry{0, 0, 400, 300});
    gpi::Surface surface = Filled(400, 300, 0xFF0000);
    driver.Present(w, host_test::Whole(surface, {RECTL{0, 0, 400, 300}}));
    ASSERT_TRUE(Eventually([&] { return ScreenPixel(10, kScreenHeight - 1) == 0xFF0000; }));

    // 40 x 30 at (50, 20): green in its lower half, cyan in its upper half.
    gpi::Surface patch;
    patch.Resize(40, 30);
    for (int y = 0; y < 30; ++y) std::fill_n(patch.Row(y), 40, y < 15 ? 0x00FF00u : 0x00FFFFu);
    driver.Present(w, host_test::Patch(patch, 50, 20, 400, 300, {RECTL{50, 20, 60, 50}, RECTL{80, 20, 90, 30}}));
    auto shown = [&](int x, int windowRow) { return ScreenPixel(x, kScreenHeight - 1 - windowRow); };
    EXPECT_TRUE(Eventually([&] { return shown(55, 49) == 0x00FFFF; }));
    EXPECT_EQ(shown(55, 20), 0x00FF00u);
    EXPECT_EQ(shown(55, 19), 0xFF0000u) << "below the patch";
    EXPECT_EQ(shown(55, 50), 0xFF0000u) << "above the patch";
    EXPECT_EQ(shown(70, 25), 0xFF0000u) << "in the patch, in no rect";
    EXPECT_EQ(shown(85, 25), 0x00FF00u);
    EXPECT_EQ(shown(85, 35), 0xFF0000u) << "above the second rect";
}

// Through shared memory (where the server offers it) and down the socket the
// window shows the very same pixels: every one of them, in a surface taller
// than one staged band, with a second rect put at once after the first, and
// with narrow rects of one frame staged one after another.
TEST_F(DesktopHost, ShowsTheSamePixelsWithSharedMemoryAndWithout) {
    constexpr int cx = 300, cy = 700;
    constexpr RECTL kPatch{37, 101, 251, 655};
    const std::vector<RECTL> kStrips = {{280, 10, 294, 690}, {3, 20, 9, 40}, {100, 660, 299, 661}};
    auto pattern = [](int x, int y, std::uint32_t salt) {
        return ((std::uint32_t(x) * 7919u + std::uint32_t(y) * 104729u + salt) * 2654435761u) >> 8;
    };
    gpi::Surface surface;
    surface.Resize(cx, cy);
    std::string expected;  // the screen's bytes, RGB, top row first
    for (int row = 0; row < cy; ++row)
        for (int x = 0; x < cx; ++x) {
            const int y = cy - 1 - row;
            auto inside = [&](const RECTL& r) { return x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop; };
            const bool stripped = std::any_of(kStrips.begin(), kStrips.end(), inside);
            const std::uint32_t rgb = pattern(x, y, stripped ? 2 : inside(kPatch) ? 1 : 0);
            expected += {char(rgb >> 16), char(rgb >> 8), char(rgb)};
        }
    const char* before = std::getenv("PM_X11_SHM");
    const std::string kept = before ? before : "";
    auto shown = [&](const char* shm) {
        driver.Close();
        setenv("PM_X11_SHM", shm, 1);
        EXPECT_TRUE(driver.Open()) << driver.Error();
        backlog.clear();
        const host::WindowId w = ShownWindow(std::string("same pixels ") + shm, host::Geometry{0, 0, cx, cy});
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) surface.Row(y)[x] = pattern(x, y, 0);
        driver.Present(w, host_test::Whole(surface, {RECTL{0, 0, cx, cy}}));
        for (int y = kPatch.yBottom; y < kPatch.yTop; ++y)
            for (int x = kPatch.xLeft; x < kPatch.xRight; ++x) surface.Row(y)[x] = pattern(x, y, 1);
        driver.Present(w, host_test::Whole(surface, {kPatch}));
        for (const RECTL& r : kStrips)
            for (int y = r.yBottom; y < r.yTop; ++y)
                for (int x = r.xLeft; x < r.xRight; ++x) surface.Row(y)[x] = pattern(x, y, 2);
        driver.Present(w, host_test::Whole(surface, kStrips));
        const RECTL& lastStrip = kStrips.back();
        const std::uint32_t last = pattern(lastStrip.xRight - 1, lastStrip.yBottom, 2) & 0xFFFFFF;
        EXPECT_TRUE(Eventually(
            [&] { return ScreenPixel(lastStrip.xRight - 1, kScreenHeight - 1 - lastStrip.yBottom) == last; }));
        return Run({"import", "-window", "root", "-crop",
                    std::to_string(cx) + "x" + std::to_string(cy) + "+0+" + std::to_string(kScreenHeight - cy),
                    "-depth", "8", "rgb:-"});
    };
    const std::string shared = shown("1"), socket = shown("0");
    driver.Close();
    if (before) setenv("PM_X11_SHM", kept.c_str(), 1);
    else unsetenv("PM_X11_SHM");
    ASSERT_TRUE(driver.Open());
    EXPECT_TRUE(shared == expected) << "through shared memory";
    EXPECT_TRUE(socket == expected) << "down the socket";
}

// An idle program gives back what presenting keeps between frames: no
// shared segment stays mapped, and the next frame still shows.
TEST_F(DesktopHost, ReleasingWhatPresentingKeepsUnmapsItsMemory) {
#ifndef DESKTOP_HOST_X11
    GTEST_SKIP() << "SDL's window surfaces are its own";
#endif
    auto sharedSegments = [] {
        std::ifstream maps("/proc/self/maps");
        int count = 0;
        for (std::string line; std::getline(maps, line);) count += line.find("SYSV") != std::string::npos ? 1 : 0;
        return count;
    };
    const host::WindowId w = ShownWindow("release", host::Geometry{0, 0, 200, 100});
    gpi::Surface surface = Filled(200, 100, 0xFF0000);
    driver.Present(w, host_test::Whole(surface, {RECTL{0, 0, 200, 100}}));
    ASSERT_TRUE(Eventually([&] { return ScreenPixel(10, kScreenHeight - 50) == 0xFF0000; }));
    driver.Present(w, host::Frame{});  // the program goes idle
    EXPECT_EQ(sharedSegments(), 0);
    surface.Fill(0x00FF00);
    driver.Present(w, host_test::Whole(surface, {RECTL{0, 0, 200, 100}}));
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(10, kScreenHeight - 50) == 0x00FF00; }));
}

TEST_F(DesktopHost, CopyAreaMovesWhatIsShownWithinTheRect) {
    const host::WindowId w = ShownWindow("copy", host::Geometry{0, 0, 400, 300});
    gpi::Surface surface;
    surface.Resize(400, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) surface.Row(y)[x] = y < 150 ? 0xFF0000 : 0x0000FF;
    driver.Present(w, host_test::Whole(surface, {RECTL{0, 0, 400, 300}}));
    ASSERT_TRUE(Eventually([&] { return ScreenPixel(10, kScreenHeight - 300) == 0x0000FF; }));
    // Up by 100 within the left half: the red reaches surface row 249 there, the right half stays.
    // A host that cannot move what it shows says so, and its callers present instead.
    if (!driver.CopyArea(w, surface, RECTL{0, 0, 200, 300}, 0, 100)) GTEST_SKIP() << "this host presents instead";
    auto shownRow = [&](int x, int surfaceRow) { return ScreenPixel(x, kScreenHeight - 1 - surfaceRow); };
    EXPECT_TRUE(Eventually([&] { return shownRow(10, 249) == 0xFF0000; }));
    EXPECT_EQ(shownRow(10, 250), 0x0000FFu);
    EXPECT_EQ(shownRow(10, 299), 0x0000FFu);
    EXPECT_EQ(shownRow(10, 50), 0xFF0000u);
    EXPECT_EQ(shownRow(300, 249), 0x0000FFu);
}

// Copies within a window nothing covers need no word back from the server;
// once another window comes over it, the window is presented again (a copy
// may have been carried out under the cover before we knew), and a copy
// from under the cover asks for the pixels it could not move.
TEST_F(DesktopHost, ACoveredWindowIsPresentedAgainAndItsCopiesAskForWhatTheyMissed) {
#ifndef DESKTOP_HOST_X11
    GTEST_SKIP() << "SDL presents whole frames";
#endif
    const host::WindowId w = ShownWindow("covered", host::Geometry{0, 0, 400, 300});
    const gpi::Surface surface = Filled(400, 300, 0xFF0000);
    driver.Present(w, host_test::Whole(surface, {RECTL{0, 0, 400, 300}}));
    ASSERT_TRUE(Eventually([&] { return ScreenPixel(10, kScreenHeight - 10) == 0xFF0000; }));
    auto exposed = [&](const host::Event& e) { return e.kind == host::Event::Exposed && e.window == w; };
    ASSERT_TRUE(driver.CopyArea(w, surface, RECTL{0, 0, 400, 300}, 0, 10));

    const host::WindowId cover = driver.CreateWindow(host::Geometry{0, 0, 400, 100}, "cover");  // the bottom third
    made.push_back(cover);
    driver.Show(cover, true, false);
    ASSERT_TRUE(WaitFor(exposed)) << "covered without being presented again";
    ASSERT_TRUE(driver.CopyArea(w, surface, RECTL{0, 0, 400, 300}, 0, 50));  // up, from under the cover
    EXPECT_TRUE(WaitFor(exposed)) << "a copy from under the cover did not ask for what it missed";
}

TEST_F(DesktopHost, IconReachesTheWindowManagerTopRowFirst) {
    const host::WindowId w = ShownWindow("icon", host::Geometry{0, 0, 200, 100});
    driver.SetIcon(w, 2, 2, {0xFF112233, 0x80445566, 0xFF778899, 0x00AABBCC});
    const std::string icon = Run({"xprop", "-name", "icon", "-f", "_NET_WM_ICON", "32x", " = $0+\n", "_NET_WM_ICON"});
    EXPECT_NE(icon.find("= 0x2, 0x2, 0xff112233, 0x80445566, 0xff778899, 0xaabbcc"), std::string::npos) << icon;
}

struct KeyCase {
    const char* xdotoolName;  // what xdotool presses
    unsigned vk;              // expected virtual key
    unsigned character;       // expected character code
    bool shift;               // expected shift state
};
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.xdotoolName; }

class DesktopKeys : public DesktopHost, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DesktopKeys, ArriveAsTheWindowSystemsKeys) {
    const KeyCase& c = GetParam();
    const host::WindowId w = ShownWindow("keys", host::Geometry{0, 0, 200, 100});
    Run({"xdotool", "key", c.xdotoolName});
    auto isModifier = [](unsigned vk) { return vk == VK_SHIFT || vk == VK_CTRL || vk == VK_ALT; };
    host::Event press;
    ASSERT_TRUE(WaitFor(
        [&](const host::Event& e) { return e.kind == host::Event::KeyEvent && !e.key.up && !isModifier(e.key.vk); },
        &press));
    EXPECT_EQ(press.window, w);
    EXPECT_EQ(press.key.vk, c.vk);
    EXPECT_EQ(press.key.character, c.character);
    EXPECT_EQ(press.key.shift, c.shift);
    EXPECT_FALSE(press.key.repeat);
    host::Event release;
    ASSERT_TRUE(WaitFor(
        [&](const host::Event& e) {
            return e.kind == host::Event::KeyEvent && e.key.up && e.key.scancode == press.key.scancode;
        },
        &release));
    EXPECT_EQ(release.key.vk, c.vk);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DesktopKeys,
    ::testing::Values(KeyCase{"Return", VK_NEWLINE, 0x0D, false}, KeyCase{"KP_Enter", VK_ENTER, 0x0D, false},
                      KeyCase{"BackSpace", VK_BACKSPACE, 0x08, false}, KeyCase{"Tab", VK_TAB, 0x09, false},
                      KeyCase{"shift+Tab", VK_BACKTAB, 0x09, true}, KeyCase{"Escape", VK_ESC, 0x1B, false},
                      KeyCase{"space", VK_SPACE, ' ', false}, KeyCase{"a", 0, 'a', false},
                      KeyCase{"shift+a", 0, 'a', true}, KeyCase{"7", 0, '7', false}, KeyCase{"Left", VK_LEFT, 0, false},
                      KeyCase{"Up", VK_UP, 0, false}, KeyCase{"Home", VK_HOME, 0, false},
                      KeyCase{"End", VK_END, 0, false}, KeyCase{"Prior", VK_PAGEUP, 0, false},
                      KeyCase{"Next", VK_PAGEDOWN, 0, false}, KeyCase{"Insert", VK_INSERT, 0, false},
                      KeyCase{"Delete", VK_DELETE, 0, false}, KeyCase{"F1", VK_F1, 0, false},
                      KeyCase{"F10", VK_F10, 0, false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
        std::string name = info.param.xdotoolName;
        std::replace(name.begin(), name.end(), '+', '_');
        return "key_" + name;
    });

TEST_F(DesktopHost, TypedTextArrivesAsTextInput) {
    const host::WindowId w = ShownWindow("typing", host::Geometry{0, 0, 200, 100});
    driver.SetTextInput(w, true);
    Run({"xdotool", "type", "Hello, world!"});
    std::string text;
    EXPECT_TRUE(WaitFor([&](const host::Event& e) {
        if (e.kind == host::Event::TextInput) text += e.text;
        return text.size() >= 13;
    }));
    EXPECT_EQ(text, "Hello, world!");
}

TEST_F(DesktopHost, MouseClicksArriveInBottomLeftWindowCoordinates) {
    const host::WindowId w = ShownWindow("mouse", host::Geometry{0, 0, 400, 300});
    const std::string id = XWindowId("mouse");
    Run({"xdotool", "mousemove", "--window", id, "10", "20", "click", "--repeat", "2", "--delay", "50", "1"});
    host::Event click;
    ASSERT_TRUE(WaitFor([](const host::Event& e) { return e.kind == host::Event::MouseButton && e.down; }, &click));
    EXPECT_EQ(click.window, w);
    EXPECT_EQ(click.button, 1);
    EXPECT_EQ(click.x, 10);
    EXPECT_EQ(click.y, 300 - 1 - 20);
    EXPECT_EQ(click.clicks, 1);
    ASSERT_TRUE(WaitFor([](const host::Event& e) { return e.kind == host::Event::MouseButton && e.down; }, &click));
    EXPECT_EQ(click.clicks, 2);
}

TEST_F(DesktopHost, MovesAndResizesByOthersArriveInPlatformCoordinates) {
    const host::WindowId w = ShownWindow("moved", host::Geometry{0, 0, 400, 300});
    const std::string id = XWindowId("moved");
    // Taller with the top-left kept: the bottom-left goes down.
    Run({"xdotool", "windowsize", id, "500", "400"});
    host::Event resized, moved;
    ASSERT_TRUE(WaitFor([](const host::Event& e) { return e.kind == host::Event::Resized; }, &resized));
    EXPECT_EQ(resized.window, w);
    EXPECT_EQ((std::array<int, 2>{resized.cx, resized.cy}), (std::array<int, 2>{500, 400}));
    ASSERT_TRUE(WaitFor([](const host::Event& e) { return e.kind == host::Event::Moved; }, &moved));
    EXPECT_EQ((std::array<int, 2>{moved.x, moved.y}), (std::array<int, 2>{0, -100}));

    Run({"xdotool", "windowmove", id, "100", "50"});
    ASSERT_TRUE(WaitFor([](const host::Event& e) { return e.kind == host::Event::Moved; }, &moved));
    EXPECT_EQ((std::array<int, 2>{moved.x, moved.y}), (std::array<int, 2>{100, kScreenHeight - 50 - 400}));
    const host::Geometry g = driver.QueryGeometry(w);
    EXPECT_EQ((std::array<int, 4>{g.x, g.y, g.cx, g.cy}), (std::array<int, 4>{100, kScreenHeight - 450, 500, 400}));
}

struct SelectionCase {
    bool primary;           // the driver's name for the selection
    const char* xclipName;  // xclip's
};
void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.xclipName; }

class DesktopSelections : public DesktopHost, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(DesktopSelections, OtherProgramsReadOursAndWeReadTheirs) {
    const SelectionCase& c = GetParam();
    ShownWindow("clipboard", host::Geometry{0, 0, 200, 100});
    const std::string ours = std::string("ours \xC3\xB6 ") + c.xclipName;
    driver.SetClipboardText(ours, c.primary);
    EXPECT_EQ(Run({"xclip", "-o", "-selection", c.xclipName}), ours);

    // xclip -quiet stays in the foreground, serving its text until stopped.
    const std::string theirs = std::string("theirs \xC3\xBC ") + c.xclipName;
    host_test::ChildProcess owner = Spawn({"xclip", "-i", "-quiet", "-selection", c.xclipName}, theirs);
    ASSERT_GT(owner.pid, 0);
    EXPECT_TRUE(Eventually([&] { return driver.ClipboardText(c.primary) == theirs; }));
    host_test::Stop(owner);
}

INSTANTIATE_TEST_SUITE_P(Table, DesktopSelections,
                         ::testing::Values(SelectionCase{false, "clipboard"}, SelectionCase{true, "primary"}),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) {
                             return std::string(info.param.xclipName);
                         });

// The lines of seq -f "line %06g of the paste" 1 n.
std::string PastedLines(int n) {
    std::string text;
    char line[64];
    for (int i = 1; i <= n; ++i)
        text.append(line, std::size_t(std::snprintf(line, sizeof line, "line %06d of the paste\n", i)));
    return text;
}

// Larger texts go piece by piece (INCR), both ways, on the X11 host: xclip
// sends pieces of a megabyte and reads ours as they come.  A paste comes in
// whole, or is refused whole over 64 MiB; either way the owner is free
// again afterwards (xclip answers nothing else while a transfer of its own
// is unfinished).
TEST_F(DesktopHost, LargePastesComeInWholeOrNotAtAllAndTheirOwnerIsNotLeftWaiting) {
#ifndef DESKTOP_HOST_X11
    GTEST_SKIP() << "the incremental transfer is the X11 host's";
#endif
    ShownWindow("large paste", host::Geometry{0, 0, 200, 100});
    struct Case {
        const char* name;
        std::string text;
        host::Paste::Fault fault;
    };
    const Case cases[] = {
        {"a megabyte of lines, just over xclip's piece", PastedLines(41960), host::Paste::None},
        {"64 MiB, the most a paste brings", std::string(host::kLargestPaste, 'a'), host::Paste::None},
        {"a byte more", std::string(host::kLargestPaste + 1, 'b'), host::Paste::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_test::ChildProcess owner = Spawn({"xclip", "-i", "-quiet", "-selection", "clipboard"}, c.text);
        ASSERT_GT(owner.pid, 0);
        host::Paste paste;
        EXPECT_TRUE(Eventually([&] {
            paste = driver.ReadClipboard(false);
            return paste.fault != host::Paste::None || paste.text.size() == c.text.size();
        }));
        EXPECT_EQ(paste.fault, c.fault);
        EXPECT_TRUE(paste.text == (c.fault == host::Paste::None ? c.text : std::string())) << "the text differs";
        const std::string targets = Run({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
        EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << "the owner is still busy with our paste";
        host_test::Stop(owner);
    }
}

// Ours larger than a request goes piece by piece to whoever asks, up to
// sizes past the big-requests extension's limit, which one property cannot hold.
TEST_F(DesktopHost, OtherProgramsPasteOurLargeTextsPieceByPiece) {
#ifndef DESKTOP_HOST_X11
    GTEST_SKIP() << "the incremental transfer is the X11 host's";
#endif
    ShownWindow("large copy", host::Geometry{0, 0, 200, 100});
    struct Case {
        const char* name;
        std::string text;
        const char* target;
        std::string pasted;
    };
    std::string latin1Pasted(300000, '\xF6');
    const Case cases[] = {
        {"just over one piece", PastedLines(12000), "UTF8_STRING", PastedLines(12000)},
        {"a pane that keeps more output", PastedLines(175000), "UTF8_STRING", PastedLines(175000)},
        {"past one request of the big-requests extension", PastedLines(900000), "UTF8_STRING", PastedLines(900000)},
        {"as Latin-1",
         [] {
             std::string o;
             for (int i = 0; i < 300000; ++i) o += "\xC3\xB6";
             return o;
         }(),
         "STRING", latin1Pasted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver.SetClipboardText(c.text, false);
        const std::string pasted = Run({"xclip", "-o", "-selection", "clipboard", "-t", c.target});
        EXPECT_EQ(pasted.size(), c.pasted.size());
        EXPECT_TRUE(pasted == c.pasted) << "the text differs";
    }
}

// A program that reads a line of the peer's output, serving our events meanwhile.
std::string ReadLineServing(host_test::ChildProcess& peer, const std::function<void()>& pump) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{peer.output, POLLIN, 0};
        if (poll(&entry, 1, 10) > 0) {
            char c;
            if (read(peer.output, &c, 1) != 1) break;
            line += c;
        }
        pump();
    }
    return line;
}

// Another program that stops in the middle of a transfer holds up nothing
// of ours: a paste from it ends in a while, cut short, and one that stops
// taking our pieces leaves us serving everybody else.
TEST_F(DesktopHost, AProgramThatStopsInTheMiddleOfATransferHoldsNothingUp) {
#ifndef DESKTOP_HOST_X11
    GTEST_SKIP() << "the incremental transfer is the X11 host's";
#endif
    ShownWindow("stalled", host::Geometry{0, 0, 200, 100});
    host_test::ChildProcess owner = Spawn({SELECTION_PEER, "stalled-owner", "1000000"});
    ASSERT_GT(owner.pid, 0);
    ASSERT_EQ(ReadLineServing(owner, [this] { Pump(); }), "owning\n");
    const auto asked = std::chrono::steady_clock::now();
    const host::Paste paste = driver.ReadClipboard(false);
    EXPECT_EQ(paste.fault, host::Paste::CutShort);
    EXPECT_EQ(paste.text, "");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(15)) << "the paste waited without end";
    host_test::Stop(owner);

    const std::string ours = PastedLines(50000);
    driver.SetClipboardText(ours, false);
    host_test::ChildProcess requestor = Spawn({SELECTION_PEER, "stalled-requestor"});
    ASSERT_GT(requestor.pid, 0);
    EXPECT_EQ(ReadLineServing(requestor, [this] { Pump(); }), "stalled " + std::to_string(ours.size()) + "\n");
    const std::string pasted = Run({"xclip", "-o", "-selection", "clipboard"});
    EXPECT_TRUE(pasted == ours) << "another paste, " << pasted.size() << " bytes, was held up";
    host_test::Stop(requestor);
}

TEST_F(DesktopHost, WakeUpFromAnotherThreadEndsABlockedWait) {
    ShownWindow("wake", host::Geometry{0, 0, 200, 100});
    Pump();
    backlog.clear();
    std::thread waker([this, waiter = gettid()] {
        host_test::AwaitAsleep(waiter);
        driver.WakeUp();
    });
    host::Event event;
    EXPECT_TRUE(WaitFor([](const host::Event& e) { return e.kind == host::Event::Wake; }, &event));
    waker.join();
}

// A wait that times out has slept its time, down to the last millisecond:
// one ended at once would be asked again and again, spinning the program.
TEST_F(DesktopHost, AWaitThatTimesOutHasSleptItsWholeTime) {
    ShownWindow("timeout", host::Geometry{0, 0, 200, 100});
    Pump();
    for (const int timeoutMs : {1, 2, 5}) {
        host::Event event;
        std::chrono::steady_clock::duration slept{};
        for (bool timedOut = false; !timedOut;) {  // an event of the window's own may end one early
            const auto start = std::chrono::steady_clock::now();
            timedOut = !driver.Wait(event, timeoutMs);
            slept = std::chrono::steady_clock::now() - start;
        }
        EXPECT_GE(slept, std::chrono::milliseconds(timeoutMs)) << timeoutMs << " ms";
    }
}

TEST_F(DesktopHost, TermSignalOnAnotherThreadEndsABlockedWait) {
    ShownWindow("terminate", host::Geometry{0, 0, 200, 100});
    Pump();
    backlog.clear();
    // The signal goes to the sending thread itself, not to the one blocked on X.
    std::thread sender([waiter = gettid()] {
        host_test::AwaitAsleep(waiter);
        raise(SIGTERM);
    });
    EXPECT_TRUE(WaitFor([](const host::Event& e) { return e.kind == host::Event::Terminate; }));
    sender.join();
}

TEST(DesktopHostWithoutDisplay, OpenFailsAndSaysWhy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: SDL must not be started yet
    EXPECT_EXIT(
        {
            unsetenv("PM_HOST");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            host::Driver& driver = host::Current();
            if (driver.Open()) std::_Exit(1);
            fprintf(stderr, "%s\n", driver.Error().c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "cannot open the display: .*DISPLAY is not set");
}

}  // namespace
