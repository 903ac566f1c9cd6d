// The frame toward the desktop: asking for the user's attention, and the
// handle another program names it by.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/api/platform.h"
#include "platform/host/headless/headless.h"
#include "platform/pm/core/window.h"
#include "tests/support/headless_window.h"

namespace {

class Frame : public ::testing::Test {
protected:
    // Runs once, ahead of the first SetUp, which already creates a window.
    static void SetUpTestSuite() { test::StartHeadless(); }
    void SetUp() override {
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "f", 0, 0, 0, 200, 100, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(frame, 0u);
        WinShowWindow(frame, TRUE);
        // The host's own id for the window, needed both to read its state and to address events to
        // it; 0 would mean that there is no desktop window.
        hostWindow = pm::Find(frame)->hostWindow;
        ASSERT_NE(hostWindow, 0u);
    }
    void TearDown() override { WinDestroyWindow(frame); }

    // Asks the headless host rather than the window, so it shows what actually reached the desktop
    // side.
    bool Urgent() const { return host::headless::State(hostWindow).urgent; }

    HWND frame = 0;
    host::WindowId hostWindow = 0;
};

TEST_F(Frame, FlashAsksForAttentionUntilClearedOrActivated) {
    EXPECT_FALSE(Urgent());
    ASSERT_TRUE(WinFlashWindow(frame, TRUE));
    EXPECT_TRUE(Urgent());
    ASSERT_TRUE(WinFlashWindow(frame, FALSE));
    EXPECT_FALSE(Urgent());

    // The user coming to the window ends the asking without the program.
    ASSERT_TRUE(WinFlashWindow(frame, TRUE));
    host::Event focus;
    focus.kind = host::Event::FocusGained;
    focus.window = hostWindow;
    host::headless::Inject(focus);
    // Has to run between the injection and the check, so that the focus event gets handled.
    test::Pump();
    EXPECT_FALSE(Urgent());
}

TEST_F(Frame, FlashRefusesWindowsWithoutADesktopWindow) {
    // Its parent is the frame, not HWND_DESKTOP, so flashing must fail, and without marking the
    // parent instead.
    const HWND child =
        WinCreateWindow(frame, WC_FRAME, "", WS_VISIBLE, 0, 0, 10, 10, frame, HWND_TOP, 2, nullptr, nullptr);
    ASSERT_NE(child, 0u);
    EXPECT_FALSE(WinFlashWindow(child, TRUE));
    EXPECT_FALSE(WinFlashWindow(0, TRUE));
    EXPECT_FALSE(Urgent());
}

// The handle goes out whole or not at all: a cut one would name another window.
TEST_F(Frame, TheDesktopHandleComesWholeOrNotAtAllAndNamesTheOwner) {
    const std::string handle = "headless:" + std::to_string(hostWindow);
    CHAR ach[64];
    ASSERT_TRUE(WinQueryDesktopWindowHandle(frame, ach, sizeof ach));
    EXPECT_STREQ(ach, handle.c_str());
    std::memset(ach, 'x', sizeof ach);
    EXPECT_FALSE(WinQueryDesktopWindowHandle(frame, ach, ULONG(handle.size())));  // no room for its zero
    EXPECT_EQ(ach[0], 'x');
    EXPECT_TRUE(WinQueryDesktopWindowHandle(frame, ach, ULONG(handle.size() + 1)));

    EXPECT_FALSE(WinSetDesktopOwnerHandle(frame, ""));
    EXPECT_FALSE(WinSetDesktopOwnerHandle(0, "headless:1"));
    EXPECT_EQ(host::headless::State(hostWindow).transientHandle, "");
    ASSERT_TRUE(WinSetDesktopOwnerHandle(frame, "headless:77"));
    EXPECT_EQ(host::headless::State(hostWindow).transientHandle, "headless:77");
}

}  // namespace
