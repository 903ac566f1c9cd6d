// The frame toward the desktop: asking for the user's attention.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/api/platform.h"
#include "platform/host/headless/headless.h"
#include "platform/pm/core/window.h"
#include "tests/support/headless_window.h"

namespace {

class Frame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::StartHeadless(); }
    void SetUp() override {
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "f", 0, 0, 0, 200, 100, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(frame, 0u);
        WinShowWindow(frame, TRUE);
        hostWindow = pm::Find(frame)->hostWindow;
        ASSERT_NE(hostWindow, 0u);
    }
    void TearDown() override { WinDestroyWindow(frame); }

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
    test::Pump();
    EXPECT_FALSE(Urgent());
}

TEST_F(Frame, FlashRefusesWindowsWithoutADesktopWindow) {
    const HWND child =
        WinCreateWindow(frame, WC_FRAME, "", WS_VISIBLE, 0, 0, 10, 10, frame, HWND_TOP, 2, nullptr, nullptr);
    ASSERT_NE(child, 0u);
    EXPECT_FALSE(WinFlashWindow(child, TRUE));
    EXPECT_FALSE(WinFlashWindow(0, TRUE));
    EXPECT_FALSE(Urgent());
}

}  // namespace
