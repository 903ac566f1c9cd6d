// A dialog from a template at scales 1, 1.5 and 2 on the headless host: its
// windows grow with the scale, the push buttons' borders (the default
// button's heavier) and the focus mark's dots are whole pixels of the
// scale's line width.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/api/platform.h"
#include "platform/host/headless/headless.h"
#include "platform/pm/core/look.h"
#include "platform/pm/core/window.h"
#include "tests/dialog/test_dialog.h"
#include "tests/support/headless_window.h"

namespace {

using test::Pump;

MRESULT ScaleDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefDlgProc(hwnd, msg, mp1, mp2); }

void SetScale(double scale) {
    host::Look look;
    look.scale = scale;
    host::headless::SetLook(look);
    Pump();
}

// The run of pixels of one colour from (x, y) rightwards.
int RunRight(const gpi::Surface& s, int x, int y) {
    const std::uint32_t c = s.Row(y)[x];
    int n = 0;
    while (x + n < s.Width() && s.Row(y)[x + n] == c) ++n;
    return n;
}

TEST(DialogScale, WindowsBordersAndFocusMarksFollowTheScale) {
    test::StartHeadless();
    struct Case {
        double scale;
        int line;  // the width of a line
    };
    for (const Case& c : {Case{1, 1}, Case{1.5, 1}, Case{2, 2}}) {
        SCOPED_TRACE(c.scale);
        SetScale(c.scale);
        HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, ScaleDlgProc, 0, ID_TESTDLG, nullptr);
        ASSERT_NE(dlg, 0u);
        const HWND ok = WinWindowFromID(dlg, DID_OK), cancel = WinWindowFromID(dlg, DID_CANCEL);
        WinShowWindow(dlg, TRUE);
        WinSetFocus(HWND_DESKTOP, cancel);
        Pump();
        SWP place;
        WinQueryWindowPos(cancel, &place);
        EXPECT_EQ(place.cx, LONG(90 * c.scale));
        EXPECT_EQ(place.cy, LONG(30 * c.scale));
        EXPECT_EQ(place.x, LONG(220 * c.scale));

        const gpi::Surface s = host::headless::State(pm::Find(dlg)->hostWindow).screen;
        auto origin = [](HWND h) { return pm::OriginInTopLevel(pm::Find(h)); };
        // Borders along the middle row of each button, from its left edge.
        for (auto [button, width] : {std::pair{cancel, c.line}, std::pair{ok, 2 * c.line}}) {
            SWP b;
            WinQueryWindowPos(button, &b);
            const POINTL at = origin(button);
            EXPECT_EQ(RunRight(s, int(at.x), int(at.y + b.cy / 2)), width) << "border of " << button;
        }
        // The focus mark: its top edge is the highest row of black in the
        // button (the label is inside it); dots and gaps each a line long,
        // as many rows deep.
        const POINTL at = origin(cancel);
        int top = -1;
        for (int y = int(at.y + place.cy) - 1; y >= int(at.y) && top < 0; --y)
            for (int x = int(at.x); x < int(at.x + place.cx); ++x)
                if ((s.Row(y)[x] & 0xFFFFFF) == 0) {
                    top = y;
                    break;
                }
        ASSERT_GE(top, 0) << "no focus mark";
        int left = int(at.x);
        while ((s.Row(top)[left] & 0xFFFFFF) != 0) ++left;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(RunRight(s, left, top), c.line) << "dot " << k;
            left += c.line;
            EXPECT_EQ(RunRight(s, left, top), c.line) << "gap " << k;
            left += c.line;
        }
        for (int d = 0; d < c.line; ++d) EXPECT_EQ(s.Row(top - d)[left] & 0xFFFFFF, 0u) << "a dot's row " << d;
        WinDestroyWindow(dlg);
        Pump();
    }
    SetScale(1);
}

// A dialog open while the desktop's scale changes: its windows take the
// template's places and sizes at the new scale, back and forth, and the
// dialog keeps its top left corner, or moves as far as it must to stay on
// the screen.
TEST(DialogScale, AnOpenDialogFollowsAScaleChange) {
    test::StartHeadless();
    SetScale(1);
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, ScaleDlgProc, 0, ID_TESTDLG, nullptr);
    ASSERT_NE(dlg, 0u);
    WinSetWindowPos(dlg, 0, 100, 400, 0, 0, SWP_MOVE);  // room below it to grow
    WinShowWindow(dlg, TRUE);
    Pump();
    auto place = [](HWND hwnd) {
        SWP swp;
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    };
    const SWP before = place(dlg);
    const LONG top = before.y + before.cy;
    for (double scale : {2.0, 1.5, 1.0}) {
        SCOPED_TRACE(scale);
        SetScale(scale);
        auto at = [scale](LONG v) { return LONG(std::lround(double(v) * scale)); };
        const SWP frame = place(dlg), cancel = place(WinWindowFromID(dlg, DID_CANCEL)),
                  field = place(WinWindowFromID(dlg, ID_TESTFIELD));
        EXPECT_EQ(frame.cx, at(320));
        EXPECT_EQ(frame.cy, at(120));
        EXPECT_EQ(frame.x, before.x);
        EXPECT_EQ(frame.y + frame.cy, top);
        EXPECT_EQ(cancel.x, at(220));
        EXPECT_EQ(cancel.y, at(10));
        EXPECT_EQ(cancel.cx, at(90));
        EXPECT_EQ(cancel.cy, at(30));
        EXPECT_EQ(field.cx, at(300));
        EXPECT_EQ(field.cy, at(26));
    }
    // Near the screen's bottom right corner, it grows onto the screen.
    RECTL screen;
    WinQueryWindowRect(HWND_DESKTOP, &screen);
    WinSetWindowPos(dlg, 0, screen.xRight - 330, 4, 0, 0, SWP_MOVE);
    SetScale(2);
    const SWP grown = place(dlg);
    EXPECT_EQ(grown.cx, 640);
    EXPECT_EQ(grown.x, screen.xRight - 640);
    EXPECT_EQ(grown.y, 0);
    SetScale(1);
    WinDestroyWindow(dlg);
    Pump();
}

}  // namespace
