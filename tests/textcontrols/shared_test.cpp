// What both text controls share, asked of each: their text copied out whole
// characters at a time, and Shift+F10 opening their context menu.
#include <gtest/gtest.h>

#include <string>

#include "platform/api/platform.h"
#include "platform/pm/controls/menu/context_menu.h"
#include "platform/pm/controls/menu/menu_state.h"
#include "tests/support/headless_window.h"

namespace {

// The parameter is the window class, so each test runs once per control. Each run gets its own
// frame with the control as the client filling it, shown and focused.
class TextControl : public testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { test::StartHeadless(); }
    void SetUp() override {
        ULONG fcf = FCF_TITLEBAR;
        frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "text", 0, 100, 100, 400, 120, 0, HWND_TOP, 1, &fcf, nullptr);
        control = WinCreateWindow(frame, GetParam(), "", WS_VISIBLE, 0, 0, 400, 120, frame, HWND_TOP, FID_CLIENT,
                                  nullptr, nullptr);
        ASSERT_NE(control, 0u);
        WinShowWindow(frame, TRUE);
        WinSetFocus(HWND_DESKTOP, control);
        test::Pump();
    }
    // The Shift+F10 test leaves its menu open, so it is closed here before the frame is destroyed;
    // the last Pump dispatches what that leaves waiting.
    void TearDown() override {
        pm::CloseContextMenu();
        WinDestroyWindow(frame);
        test::Pump();
    }
    HWND frame = 0, control = 0;
};

TEST_P(TextControl, WindowTextIsCutBetweenCharacters) {
    WinSetWindowText(control, "a\xC3\xA9z");  // a, e acute (two bytes), z
    char buffer[8];
    // The size includes the terminating zero. Size 3 leaves two bytes, which would split the e
    // acute, so only a comes back; size 4 holds a and both bytes of the accented letter, size 5
    // the whole text.
    for (LONG size : {2, 3, 4, 5}) {
        std::string expected = size == 5 ? "a\xC3\xA9z" : size == 4 ? "a\xC3\xA9" : "a";
        EXPECT_EQ(WinQueryWindowText(control, size, buffer), LONG(expected.size())) << size;
        EXPECT_EQ(std::string(buffer), expected) << "a buffer of " << size;
    }
    EXPECT_EQ(WinQueryWindowTextLength(control), 4);
}

TEST_P(TextControl, ShiftF10OpensTheContextMenu) {
    // A key press, as KC_KEYUP is absent; 1u << 16 puts a repeat count of 1 above the flags. F10
    // has no character, so that half is 0.
    WinSendMsg(control, WM_CHAR, MPFROMLONG(KC_VIRTUALKEY | KC_SCANCODE | KC_SHIFT | (1u << 16)),
               MPFROM2SHORT(0, VK_F10));
    test::Pump();
    EXPECT_NE(pm::menu::Current(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Both, TextControl, testing::Values(WC_MLE, WC_ENTRYFIELD),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == WC_MLE ? "Mle" : "EntryField";
                         });

}  // namespace
