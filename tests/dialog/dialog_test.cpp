// Dialogs as a program meets them, on the headless host: a template of push
// buttons, static text and a masked entry field; clicks and keys; the
// dialog's modal loop; and what the controls drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/api/platform.h"
#include "platform/host/headless/headless.h"
#include "platform/pm/core/window.h"
#include "tests/dialog/test_dialog.h"
#include "tests/support/headless_window.h"

namespace {

using test::Pump;
using test::PumpUntil;

struct Command {
    USHORT id;
    USHORT source;
    bool pointer;
};
std::vector<Command> commands;  // WM_COMMANDs the dialog got
std::string answer;             // the field's text when OK came

MRESULT TestDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        commands.push_back(Command{SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2) != 0});
        if (SHORT1FROMMP(mp1) == DID_OK) {
            char buffer[128] = "";
            WinQueryWindowText(WinWindowFromID(hwnd, ID_TESTFIELD), sizeof buffer, buffer);
            answer = buffer;
        }
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class Dialog : public testing::Test {
protected:
    static void SetUpTestSuite() { test::StartHeadless(); }

    void SetUp() override {
        commands.clear();
        answer.clear();
        dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, TestDlgProc, 0, ID_TESTDLG, nullptr);
        ASSERT_NE(dlg, 0u);
        field = WinWindowFromID(dlg, ID_TESTFIELD);
        ok = WinWindowFromID(dlg, DID_OK);
        cancel = WinWindowFromID(dlg, DID_CANCEL);
        other = WinWindowFromID(dlg, ID_TESTOTHER);
        prompt = WinWindowFromID(dlg, ID_TESTPROMPT);
        ASSERT_TRUE(field && ok && cancel && other && prompt);
        WinShowWindow(dlg, TRUE);
        Pump();
    }
    void TearDown() override { WinDestroyWindow(dlg); }

    host::WindowId HostWindow() const { return pm::Find(dlg)->hostWindow; }

    // A key as the host gives it, into the focus window through the queue.
    void Key(unsigned vk, unsigned character, bool up = false, bool shift = false) {
        host::Event e;
        e.kind = host::Event::KeyEvent;
        e.window = HostWindow();
        e.key.vk = vk;
        e.key.character = character;
        e.key.up = up;
        e.key.shift = shift;
        host::headless::Inject(e);
    }
    void Press(unsigned vk, unsigned character = 0) {
        Key(vk, character);
        Key(vk, character, true);
    }
    void Text(const std::string& text) {
        host::Event e;
        e.kind = host::Event::TextInput;
        e.window = HostWindow();
        e.text = text;
        host::headless::Inject(e);
    }
    // Button 1 pressed at (x, y) of the dialog and released at (x2, y2),
    // the press taken before the hand moves on.
    void Drag(int x, int y, int x2, int y2) {
        host::Event e;
        e.kind = host::Event::MouseButton;
        e.window = HostWindow();
        e.button = 1;
        e.down = true;
        e.x = x;
        e.y = y;
        host::headless::Inject(e);
        Pump();
        e.kind = host::Event::MouseMove;
        e.x = x2;
        e.y = y2;
        host::headless::Inject(e);
        e.kind = host::Event::MouseButton;
        e.down = false;
        host::headless::Inject(e);
    }
    std::string FieldText() const {
        char buffer[128] = "";
        WinQueryWindowText(field, sizeof buffer, buffer);
        return buffer;
    }

    gpi::Surface Screen() const { return host::headless::State(HostWindow()).screen; }
    // The pixels of a child's rectangle as last presented, bottom row first.
    std::vector<std::uint32_t> PixelsOf(HWND child) const {
        SWP swp;
        WinQueryWindowPos(child, &swp);
        const gpi::Surface screen = Screen();
        std::vector<std::uint32_t> out;
        for (LONG y = swp.y; y < swp.y + swp.cy; ++y)
            for (LONG x = swp.x; x < swp.x + swp.cx; ++x) out.push_back(screen.Pixel(x, y));
        return out;
    }
    static int CountColour(const std::vector<std::uint32_t>& pixels, std::uint32_t colour) {
        return int(std::count(pixels.begin(), pixels.end(), colour));
    }
    // Pixels of text drawn in black: every channel dark.
    static bool Dark(std::uint32_t p) {
        return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
    }
    static int CountDark(const std::vector<std::uint32_t>& pixels) {
        return int(std::count_if(pixels.begin(), pixels.end(), Dark));
    }

    HWND dlg = 0, field = 0, ok = 0, cancel = 0, other = 0, prompt = 0;
};

TEST_F(Dialog, TheTemplateMakesEachControlWithItsTextAndTheFocusGoesToTheFirstTabStop) {
    char buffer[64];
    WinQueryWindowText(prompt, sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "Passphrase:");
    WinQueryWindowText(ok, sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "~OK");
    EXPECT_EQ(pm::Find(ok)->cls->name, std::string(WC_BUTTON));
    EXPECT_EQ(pm::Find(prompt)->cls->name, std::string(WC_STATIC));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field);
}

TEST_F(Dialog, AClickIsAPressAndAReleaseOverTheButtonAndTellsTheOwner) {
    // Pressed on Cancel, released away from it: no click, and the button is up again.
    Drag(250, 25, 250, 80);
    ASSERT_TRUE(PumpUntil([&] { return WinQueryFocus(HWND_DESKTOP) == cancel; }));
    Pump();
    EXPECT_TRUE(commands.empty());
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(cancel, BM_QUERYHILITE, MPVOID, MPVOID)));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);

    Drag(250, 25, 260, 30);
    ASSERT_TRUE(PumpUntil([&] { return !commands.empty(); }));
    EXPECT_EQ(commands[0].id, DID_CANCEL);
    EXPECT_EQ(commands[0].source, CMDSRC_PUSHBUTTON);
    EXPECT_TRUE(commands[0].pointer);

    // BS_NOPOINTERFOCUS: clicked, and the focus stays where it was.
    commands.clear();
    WinSetFocus(HWND_DESKTOP, field);
    Drag(50, 25, 50, 25);
    ASSERT_TRUE(PumpUntil([&] { return !commands.empty(); }));
    EXPECT_EQ(commands[0].id, ID_TESTOTHER);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), field);
}

TEST_F(Dialog, KeysOfADialogTabEnterSpaceAndEscape) {
    struct Case {
        const char* what;
        char focus;  // 'f' the field, 'o' OK, 'c' Cancel
        unsigned vk, character;
        USHORT expected;  // the command that follows, 0 for none
    };
    const Case cases[] = {
        {"Enter in the field clicks the default button", 'f', VK_NEWLINE, 0x0D, DID_OK},
        {"keypad Enter too", 'f', VK_ENTER, 0x0D, DID_OK},
        {"Enter on a button clicks that one", 'c', VK_NEWLINE, 0x0D, DID_CANCEL},
        {"Space on a button clicks it", 'c', VK_SPACE, ' ', DID_CANCEL},
        {"Space in the field is a blank", 'f', VK_SPACE, ' ', 0},
        {"Escape anywhere is Cancel", 'f', VK_ESC, 0x1B, DID_CANCEL},
        {"Escape on OK too", 'o', VK_ESC, 0x1B, DID_CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        commands.clear();
        WinSetFocus(HWND_DESKTOP, c.focus == 'f' ? field : c.focus == 'o' ? ok : cancel);
        Press(c.vk, c.character);
        if (c.character == ' ') Text(" ");
        Pump();
        if (c.expected == 0) {
            EXPECT_TRUE(commands.empty());
            continue;
        }
        ASSERT_TRUE(PumpUntil([&] { return !commands.empty(); }));
        Pump();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].id, c.expected);
        EXPECT_FALSE(commands[0].pointer);
    }
    EXPECT_EQ(FieldText(), " ");

    // Tab goes field, OK, Cancel and round; the button without WS_TABSTOP is passed over.
    WinSetFocus(HWND_DESKTOP, field);
    const HWND order[] = {ok, cancel, field, ok};
    for (HWND next : order) {
        Press(VK_TAB, 0x09);
        ASSERT_TRUE(PumpUntil([&] { return WinQueryFocus(HWND_DESKTOP) == next; }));
    }
    Key(VK_BACKTAB, 0x09, false, true);
    ASSERT_TRUE(PumpUntil([&] { return WinQueryFocus(HWND_DESKTOP) == field; }));
}

TEST_F(Dialog, SpaceClicksOnlyWhenReleasedOnTheButtonItWentDownOn) {
    WinSetFocus(HWND_DESKTOP, ok);
    Key(VK_SPACE, ' ');
    Pump();
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(ok, BM_QUERYHILITE, MPVOID, MPVOID)));
    EXPECT_TRUE(commands.empty());
    // The focus leaves before the release: nothing is clicked.
    WinSetFocus(HWND_DESKTOP, cancel);
    Key(VK_SPACE, ' ', true);
    Pump();
    EXPECT_TRUE(commands.empty());
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(ok, BM_QUERYHILITE, MPVOID, MPVOID)));
}

TEST_F(Dialog, TheModalLoopEndsWithTheCommandAndGivesItBack) {
    WinSetFocus(HWND_DESKTOP, field);
    Text("hunter2");
    Press(VK_NEWLINE, 0x0D);
    EXPECT_EQ(WinProcessDlg(dlg), ULONG(DID_OK));
    EXPECT_EQ(answer, "hunter2");
    EXPECT_FALSE(WinIsWindowVisible(dlg));

    // The window manager's close button is Cancel.
    host::Event close;
    close.kind = host::Event::CloseRequest;
    close.window = HostWindow();
    host::headless::Inject(close);
    EXPECT_EQ(WinProcessDlg(dlg), ULONG(DID_CANCEL));

    // A dialog not run modally stays when a button is clicked.
    WinShowWindow(dlg, TRUE);
    WinSendMsg(cancel, BM_CLICK, MPVOID, MPVOID);
    Pump();
    EXPECT_TRUE(WinIsWindowVisible(dlg));
}

TEST_F(Dialog, ADialogOwnedByAWindowIsKeptAboveThatWindowsFrameByTheHost) {
    EXPECT_EQ(host::headless::State(HostWindow()).owner, 0u);  // owned by the desktop: by nothing
    // Owned by the frame itself, or by a control in it: the frame's host window.
    for (HWND owner : {dlg, field}) {
        HWND owned = WinLoadDlg(HWND_DESKTOP, owner, TestDlgProc, 0, ID_TESTDLG, nullptr);
        ASSERT_NE(owned, 0u);
        EXPECT_EQ(host::headless::State(pm::Find(owned)->hostWindow).owner, HostWindow());
        WinDestroyWindow(owned);
    }
}

TEST_F(Dialog, ButtonsDrawTheirLabelTheDefaultBorderThePressAndTheFocusMark) {
    constexpr std::uint32_t kDefaultBorder = 0x3465A4, kPressedFace = 0xC4C4C4;
    WinSetFocus(HWND_DESKTOP, field);
    ASSERT_TRUE(PumpUntil([&] { return CountColour(PixelsOf(ok), kDefaultBorder) > 0; }));
    const std::vector<std::uint32_t> cancelAlone = PixelsOf(cancel);
    EXPECT_EQ(CountColour(cancelAlone, kDefaultBorder), 0);
    EXPECT_GT(CountDark(cancelAlone), 40);  // the label

    WinSetFocus(HWND_DESKTOP, cancel);
    ASSERT_TRUE(PumpUntil([&] { return PixelsOf(cancel) != cancelAlone; }));
    EXPECT_GT(CountDark(PixelsOf(cancel)), CountDark(cancelAlone) + 40);  // the dotted mark

    WinSendMsg(cancel, BM_SETHILITE, MPFROMLONG(TRUE), MPVOID);
    ASSERT_TRUE(PumpUntil([&] { return CountColour(PixelsOf(cancel), kPressedFace) > 100; }));
    WinSendMsg(cancel, BM_SETHILITE, MPFROMLONG(FALSE), MPVOID);

    // The default moves: the border follows BM_SETDEFAULT.
    WinSendMsg(ok, BM_SETDEFAULT, MPFROMLONG(FALSE), MPVOID);
    WinSendMsg(cancel, BM_SETDEFAULT, MPFROMLONG(TRUE), MPVOID);
    ASSERT_TRUE(PumpUntil([&] { return CountColour(PixelsOf(ok), kDefaultBorder) == 0; }));
    ASSERT_TRUE(PumpUntil([&] { return CountColour(PixelsOf(cancel), kDefaultBorder) > 0; }));
    commands.clear();
    WinSetFocus(HWND_DESKTOP, field);
    Press(VK_NEWLINE, 0x0D);
    ASSERT_TRUE(PumpUntil([&] { return !commands.empty(); }));
    EXPECT_EQ(commands[0].id, DID_CANCEL);
}

// Where a static control's dark pixels are: the leftmost and rightmost
// columns and the number of rows that have any.
struct Ink {
    LONG left = 1 << 20, right = -1;
    int rows = 0;
};

TEST_F(Dialog, StaticTextIsPlacedByItsAlignmentFlags) {
    const LONG cx = 300, cy = 60;
    auto inkOf = [&](ULONG flags, PCSZ text) {
        HWND s = WinCreateWindow(dlg, WC_STATIC, text, WS_VISIBLE | SS_TEXT | flags, 10, 45, cx, cy, dlg, HWND_TOP, 900,
                                 nullptr, nullptr);
        Pump();
        const std::vector<std::uint32_t> px = PixelsOf(s);
        WinDestroyWindow(s);
        Pump();
        Ink ink;
        for (LONG y = 0; y < cy; ++y) {
            bool any = false;
            for (LONG x = 0; x < cx; ++x)
                if (Dark(px[std::size_t(y) * std::size_t(cx) + std::size_t(x)])) {
                    any = true;
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                }
            ink.rows += any;
        }
        return ink;
    };
    const Ink left = inkOf(DT_LEFT | DT_TOP, "Password:");
    const Ink centre = inkOf(DT_CENTER | DT_VCENTER, "Password:");
    const Ink right = inkOf(DT_RIGHT | DT_BOTTOM, "Password:");
    EXPECT_LT(left.left, 3);
    EXPECT_LE(std::abs(centre.left + centre.right - cx), 8);  // the middle of the ink is the middle
    EXPECT_GT(right.right, cx - 8);                           // the colon keeps a little room on its right
    EXPECT_EQ(centre.right - centre.left, left.right - left.left);

    const Ink oneLine = inkOf(DT_LEFT, "a few words that will not fit on one line of three hundred pixels");
    const Ink broken =
        inkOf(DT_LEFT | DT_WORDBREAK, "a few words that will not fit on one line of three hundred pixels");
    EXPECT_GT(broken.rows, oneLine.rows + 4);  // a second line
    EXPECT_LE(broken.right, cx - 1);
}

TEST_F(Dialog, AMaskedFieldShowsBulletsAndALockAndGivesNothingAway) {
    WinSetFocus(HWND_DESKTOP, field);
    Text("sécret");
    ASSERT_TRUE(PumpUntil([&] { return FieldText() == "sécret"; }));
    // A readable field beside it, holding six bullets, draws the same text.
    SWP swp;
    WinQueryWindowPos(field, &swp);
    HWND plain = WinCreateWindow(dlg, WC_ENTRYFIELD, "\u2022\u2022\u2022\u2022\u2022\u2022",
                                 WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL, swp.x, 84, swp.cx, swp.cy, dlg, HWND_TOP, 901,
                                 nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, plain);
    WinSendMsg(plain, EM_SETSEL, MPFROM2SHORT(18, 18), MPVOID);
    Pump();
    WinSetFocus(HWND_DESKTOP, 0);
    Pump();
    const gpi::Surface screen = Screen();
    auto row = [&](LONG y, LONG x0, LONG x1) {
        return std::vector<std::uint32_t>(screen.Row(int(y)) + x0, screen.Row(int(y)) + x1);
    };
    const LONG textLeft = swp.x, textRight = swp.x + swp.cx / 2;
    int dark = 0;
    for (LONG dy = 0; dy < swp.cy; ++dy) {
        EXPECT_EQ(row(swp.y + dy, textLeft, textRight), row(84 + dy, textLeft, textRight)) << "row " << dy;
        for (std::uint32_t p : row(swp.y + dy, swp.x + swp.cx - 24, swp.x + swp.cx - 3)) dark += Dark(p);
    }
    EXPECT_GT(dark, 30);  // the lock at the right
    for (LONG dy = 0; dy < swp.cy; ++dy)
        for (std::uint32_t p : row(84 + dy, swp.x + swp.cx - 24, swp.x + swp.cx - 3)) EXPECT_FALSE(Dark(p));
    WinDestroyWindow(plain);

    // Neither copy, cut, a mouse selection nor the menu's copy gives it out.
    pm::SetClipboardText("before", false);
    pm::SetClipboardText("before", true);
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(0, 7), MPVOID);
    WinSendMsg(field, EM_COPY, MPVOID, MPVOID);
    WinSendMsg(field, EM_CUT, MPVOID, MPVOID);
    WinSendMsg(field, WM_COMMAND, MPFROMSHORT(pm::CMD_COPY), MPVOID);
    WinSetFocus(HWND_DESKTOP, field);
    WinSendMsg(field, WM_CHAR, MPFROMLONG(KC_SCANCODE | KC_CTRL | (1u << 16)), MPFROM2SHORT('c', 0));
    Drag(12, 60, 300, 60);
    Pump();
    EXPECT_EQ(pm::ClipboardText(false), "before");
    EXPECT_EQ(pm::ClipboardText(true), "before");
    EXPECT_EQ(FieldText(), "sécret");
}

}  // namespace
