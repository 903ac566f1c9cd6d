// The chrome at the window's scale, on the headless host: scroll bars, their
// thumbs' least length, the entry field's border and the menu's rows at
// scales 1, 1.5 and 2, read back from the pixels the host was given; lines
// stay whole pixels of one colour at a fractional scale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/api/platform.h"
#include "platform/host/headless/headless.h"
#include "platform/pm/controls/menu/menu_state.h"
#include "platform/pm/controls/mle/mle_state.h"
#include "platform/pm/core/look.h"
#include "platform/pm/core/window.h"
#include "tests/support/headless_window.h"

namespace {

using test::Pump;

constexpr LONG kWidth = 420, kHeight = 260;

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_ERASEBACKGROUND) return MRFROMLONG(TRUE);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class Scale : public testing::Test {
protected:
    static void SetUpTestSuite() {
        test::StartHeadless();
        ASSERT_TRUE(WinRegisterClass(0, "ScaleOwner", OwnerProc, 0, 0));
    }
    void SetUp() override {
        const test::HeadlessFrame made = test::MakeFrame("ScaleOwner", "scale", 100, 300, kWidth, kHeight);
        frame = made.frame;
        mle = WinCreateWindow(made.client, WC_MLE, "", WS_VISIBLE | MLS_VSCROLL | MLS_HSCROLL | MLS_READONLY, 0, 40,
                              kWidth, kHeight - 40, made.client, HWND_TOP, 7, nullptr, nullptr);
        field = WinCreateWindow(made.client, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 0, 0, kWidth, 36, made.client,
                                HWND_TOP, 8, nullptr, nullptr);
        std::string text;
        for (int i = 0; i < 2000; ++i)
            text += "a line long enough to need the horizontal bar, more and more and more\n";
        WinSendMsg(mle, MLM_SETTEXTLIMIT, MPFROMLONG(1 << 20), MPVOID);
        WinSendMsg(mle, MLM_INSERT, MPFROMP(text.c_str()), MPVOID);
        WinShowWindow(frame, TRUE);
        Pump();
    }
    void TearDown() override {
        pm::CloseContextMenu();
        WinDestroyWindow(frame);
        SetScale(1);
    }
    static void SetScale(double scale) {
        host::Look look;
        look.scale = scale;
        host::headless::SetLook(look);
        Pump();
    }
    gpi::Surface Screen() const { return host::headless::State(pm::Find(frame)->hostWindow).screen; }
    // The run of pixels of one colour leftwards from the pane's right edge, in row y (window coordinates).
    static int RunFromRight(const gpi::Surface& s, int y, int right) {
        const std::uint32_t edge = s.Row(y)[right - 1];
        int n = 0;
        while (n < right && s.Row(y)[right - 1 - n] == edge) ++n;
        return n;
    }

    HWND frame = 0, mle = 0, field = 0;
};

TEST_F(Scale, BarsThumbsBordersAndMenuRowsGrowWithTheScale) {
    struct Case {
        double scale;
        int bar, minThumb, border;  // pixels expected
    };
    int menuRowAt1 = 0;
    for (const Case& c : {Case{1, 14, 20, 1}, Case{1.5, 21, 30, 1}, Case{2, 28, 40, 2}}) {
        SCOPED_TRACE(c.scale);
        SetScale(c.scale);
        EXPECT_DOUBLE_EQ(pm::Scale(mle), c.scale);
        const gpi::Surface s = Screen();
        // The vertical bar: its track at the pane's right edge, below the thumb (scrolled to the end).
        pm::mle::MleState* state = pm::mle::StateOf(mle);
        ASSERT_NE(state, nullptr);
        const RECTL v = pm::mle::VerticalBar(*state);
        EXPECT_EQ(v.xRight - v.xLeft, c.bar);
        const int row = int(40 + v.yTop - 2);  // near the top, where the thumb is not (the view is at the end)
        EXPECT_EQ(RunFromRight(s, row, kWidth), c.bar);
        // The horizontal thumb stays at least its least length, though the text is wide.
        const pm::mle::Thumb h = pm::mle::HorizontalThumb(*state);
        EXPECT_TRUE(h.shown);
        EXPECT_GE(h.length, c.minThumb);
        EXPECT_EQ(pm::mle::HorizontalBar(*state).yTop - pm::mle::HorizontalBar(*state).yBottom, c.bar);
        // The entry field's border: whole pixels of one colour, never a blend.
        const std::uint32_t border = s.Row(0)[kWidth / 2];
        for (int y = 0; y < c.border; ++y) EXPECT_EQ(s.Row(y)[kWidth / 2], border) << "row " << y;
        EXPECT_NE(s.Row(c.border)[kWidth / 2], border) << "the border is " << c.border << " px";
        // The menu's rows.
        pm::OpenContextMenu(mle, 50, 100, {});
        Pump();
        ASSERT_NE(pm::menu::Current(), nullptr);
        const int rowHeight = int(pm::menu::Current()->metrics.itemHeight);
        if (c.scale == 1) menuRowAt1 = rowHeight;
        EXPECT_NEAR(rowHeight, menuRowAt1 * c.scale, 0.2 * menuRowAt1 * c.scale);
        EXPECT_EQ(pm::menu::Current()->levels.front()->layout.columns.size(), 1u);
        pm::CloseContextMenu();
        Pump();
    }
}

TEST_F(Scale, AThumbsHoverShadeEndsWhenThePointerLeavesItsWindow) {
    pm::mle::MleState* state = pm::mle::StateOf(mle);
    ASSERT_NE(state, nullptr);
    const pm::mle::Thumb h = pm::mle::HorizontalThumb(*state);
    ASSERT_TRUE(h.shown);
    const POINTL origin = pm::OriginInFrame(pm::Find(mle));
    const POINTL onThumb{origin.x + h.track.xLeft + h.start + h.length / 2,
                         origin.y + (h.track.yBottom + h.track.yTop) / 2};
    const POINTL fieldOrigin = pm::OriginInFrame(pm::Find(field));
    const POINTL onField{fieldOrigin.x + 60, fieldOrigin.y + 18};
    auto thumb = [&] {
        Pump();
        return Screen().Row(int(onThumb.y))[onThumb.x];
    };
    auto inject = [&](host::Event::Kind kind, POINTL at) {
        host::Event e;
        e.kind = kind;
        e.window = pm::Find(frame)->hostWindow;
        e.x = int(at.x);
        e.y = int(at.y);
        host::headless::Inject(e);
    };
    const std::uint32_t plain = thumb();
    // Off the window altogether, and over another window of it.
    for (host::Event::Kind away : {host::Event::PointerLeft, host::Event::MouseMove}) {
        SCOPED_TRACE(int(away));
        inject(host::Event::MouseMove, onThumb);
        const std::uint32_t hovered = thumb();
        EXPECT_NE(hovered, plain) << "the thumb darkens under the pointer";
        inject(away, onField);
        EXPECT_EQ(thumb(), plain) << "and no longer once the pointer went";
    }
}

TEST_F(Scale, TheLookupTakesOurSettingFirstAndClampsEveryScale) {
    host::Look desktop;
    desktop.scale = 1.5;
    desktop.resourceDpi = 192;
    struct Case {
        const char* what;
        const char* own;
        host::Look look;
        const char* toolkit;
        double expected;
    };
    host::Look dpiOnly;
    dpiOnly.resourceDpi = 144;
    host::Look nothing;
    host::Look huge;
    huge.scale = 1e9;
    const Case cases[] = {
        {"our own first", "1.75", desktop, "3", 1.75},
        {"then the desktop's window scale", nullptr, desktop, "3", 1.5},
        {"then the resource dpi", nullptr, dpiOnly, "3", 1.5},
        {"then the toolkit's integer", nullptr, nothing, "3", 3},
        {"then 1", nullptr, nothing, nullptr, 1},
        {"a scale of 0", "0", desktop, nullptr, 1},
        {"a negative one", "-2", desktop, nullptr, 1},
        {"a huge one", "1e6", desktop, nullptr, 4},
        {"a huge desktop scale", nullptr, huge, nullptr, 4},
        {"no number says nothing", "big", desktop, nullptr, 1.5},
        {"nor a number with junk", "2x", desktop, nullptr, 1.5},
        {"nor NaN", "nan", desktop, nullptr, 1.5},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(pm::ScaleFrom(c.own, c.look, c.toolkit), c.expected) << c.what;
}

}  // namespace
