// The program's own windows at the desktop's look, on the headless host:
// the find bar, the gap between the controls and the askpass dialog at
// scales 1, 1.5 and 2 (the scale alone, the text's dpi staying 96), and the
// find bar, the Save dialog and the askpass dialog dark when the portal
// prefers dark and light when it prefers light, the two main controls'
// stored colours winning.  Read back from the pixels the host was given.
#include <stdlib.h>

#include <cmath>
#include <string>
#include <utility>

#include "platform/pm/core/window.h"
#include "tests/portal/fake_portal.h"
#include "tests/program/console_fixture.h"

namespace {

using test::Console;
using test::PumpPending;
using test::PumpUntil;

constexpr std::uint32_t kLightDialog = 0xD6D6D6, kDarkDialog = 0x2B2B2B;  // what dialogs stand on
constexpr std::uint32_t kLightFace = 0xE6E6E6, kDarkFace = 0x3C3C3C;      // a push button's face
constexpr std::uint32_t kLightField = 0xFFFFFF, kDarkField = 0x1E1E1E;    // an entry field's background

test::FakePortal* bus = nullptr;

void SetScale(double scale) {
    host::Look look;
    look.scale = scale;
    host::headless::SetLook(look);
    PumpPending();
}

// Pixels at scale 1 at this scale, rounded as the program rounds them.
LONG At(LONG pixels, double scale) { return LONG(std::lround(double(pixels) * scale)); }

class Look : public Console {
protected:
    static void SetUpTestSuite() {
        if (!bus) {
            bus = new test::FakePortal;
            ASSERT_TRUE(bus->Running()) << "dbus-daemon did not start";
            bus->Answer(test::FakePortal::Answer::Number, 2);
            setenv("DBUS_SESSION_BUS_ADDRESS", bus->Address().c_str(), 1);
            host::headless::FollowDesktopPortal(true);
        }
        Console::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        delete bus;
        bus = nullptr;
    }
    void TearDown() override {
        if (hwndFrame && FindBarIsOpen())
            CloseFindBar(hwndClient);  // the program has one window: the bar's state is one
        if (hwndFrame) CloseConsole();
        SetScale(1);
        Console::TearDown();
    }

public:
    void Press(unsigned vk, unsigned character = 0, bool ctrl = false, bool shift = false) {
        Key(vk, character, false, shift, false, ctrl);
        Key(vk, character, true, shift, false, ctrl);
        PumpPending();
    }
    HWND Bar(ULONG id) { return WinWindowFromID(hwndClient, id); }
    static SWP Place(HWND hwnd) {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }
    // A window as its top-level window's host shows it, taken once: the
    // host hands out a copy of its whole screen on each ask.
    struct Picture {
        explicit Picture(HWND hwnd)
            : screen(host::headless::State(pm::TopLevel(pm::Find(hwnd))->hostWindow).screen),
              origin(pm::OriginInTopLevel(pm::Find(hwnd))), size(Place(hwnd)) {}
        // The pixel at (x, y) of the window.
        std::uint32_t At(LONG x, LONG y) const {
            const LONG sx = origin.x + x, sy = origin.y + y;
            if (sx < 0 || sy < 0 || sx >= screen.Width() || sy >= screen.Height())
                return 0xFF000000u;  // nothing shown there
            return screen.Row(int(sy))[sx] & 0xFFFFFF;
        }
        gpi::Surface screen;
        POINTL origin;
        SWP size;
    };
    static std::uint32_t Pixel(HWND hwnd, LONG x, LONG y) { return Picture(hwnd).At(x, y); }
    // The run of pixels of one colour from (x, y) of a window along (dx, dy).
    static LONG Run(HWND hwnd, LONG x, LONG y, LONG dx, LONG dy) {
        const Picture shown(hwnd);
        const std::uint32_t first = shown.At(x, y);
        LONG n = 0;
        while (x >= 0 && y >= 0 && x < shown.size.cx && y < shown.size.cy && shown.At(x, y) == first)
            x += dx, y += dy, ++n;
        return n;
    }
    static int Grey(std::uint32_t c) { return int(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3; }
    // The darkest and the lightest of a window's pixels, as greys.
    static std::pair<int, int> GreyRange(HWND hwnd) {
        const Picture shown(hwnd);
        int least = 255, most = 0;
        for (LONG y = 0; y < shown.size.cy; ++y)
            for (LONG x = 0; x < shown.size.cx; ++x) {
                const int grey = Grey(shown.At(x, y));
                least = std::min(least, grey);
                most = std::max(most, grey);
            }
        return {least, most};
    }
    // Its text stands out from the ground: light ink on dark (the lightest
    // pixel is its ink), dark ink on light (the darkest is).
    static bool InkStandsOut(HWND hwnd, bool dark) {
        const auto [darkest, lightest] = GreyRange(hwnd);
        return dark ? lightest > 0xA0 : darkest < 0x60;
    }
};

TEST_F(Look, TheFindBarAndTheGapBetweenTheControlsFollowTheScaleLive) {
    Open();
    // A narrow window, where at scale 2 the field has to give up room to the rest.
    WinSetWindowPos(hwndFrame, HWND_TOP, 0, 0, 560, 300, SWP_SIZE);
    PumpPending();
    Press(0, 'f', true, true);
    ASSERT_TRUE(WinIsWindowVisible(Bar(ID_FINDTEXT)));
    const LONG em = Place(hwndInput).cy;  // the input line is one em high: the text's, at 96 dpi throughout
    struct Case {
        double scale;
        LONG line;  // a border line, and the gap between the input line and what stands above it
    };
    for (const Case& c : {Case{1, 1}, Case{1.5, 1}, Case{2, 2}, Case{1, 1}}) {
        SCOPED_TRACE(c.scale);
        SetScale(c.scale);
        EXPECT_EQ(WinQuerySysValue(hwndFrame, SV_WINDOWSCALE), LONG(c.scale * 100));
        EXPECT_EQ(WinQuerySysValue(hwndInput, SV_CYBORDER), c.line);
        EXPECT_EQ(Place(hwndInput).cy, em) << "text keeps its size";
        const SWP field = Place(Bar(ID_FINDTEXT)), next = Place(Bar(ID_FINDNEXT)), pane = Place(hwndOutput);
        EXPECT_EQ(field.cy, em + At(8, c.scale)) << "room above and below the text";
        EXPECT_EQ(next.cy, field.cy);
        EXPECT_EQ(field.x, At(5, c.scale)) << "the gap at the bar's end";
        EXPECT_EQ(next.cx, 3 * em + At(16, c.scale)) << "room beside the label";
        EXPECT_EQ(field.y, em + c.line + At(4, c.scale));
        const SWP count = Place(Bar(ID_FINDCOUNT)), close = Place(Bar(ID_FINDCLOSE));
        EXPECT_LE(count.x + count.cx, close.x) << "the count is not covered by the close button";
        EXPECT_EQ(Place(hwndClient).cx - close.x - close.cx, field.x) << "the close button at the bar's end";
        EXPECT_LE(field.cx, 13 * em + At(16, c.scale));
        EXPECT_EQ(count.cx, 8 * em) << "whole while the field can give up room";
        EXPECT_EQ(pane.y, em + c.line + em + 2 * At(8, c.scale)) << "the bar's height";

        // By the pixels: left of the field, from the input line's top to the
        // pane, nothing but the client's ground; the button's border a line wide.
        EXPECT_EQ(Run(hwndClient, 1, em, 0, 1), pane.y - em);
        EXPECT_EQ(Run(Bar(ID_FINDNEXT), 0, next.cy / 2, 1, 0), c.line);
    }

    // Narrower than the field's least and the whole count: the count gives way, not to the close button.
    WinSetWindowPos(hwndFrame, HWND_TOP, 0, 0, 17 * em + 94, 300, SWP_SIZE);  // at scale 1: room for 4 ems of count
    PumpPending();
    const SWP count = Place(Bar(ID_FINDCOUNT)), close = Place(Bar(ID_FINDCLOSE));
    EXPECT_LT(count.cx, 8 * em);
    EXPECT_LE(count.x + count.cx, close.x);
}

TEST_F(Look, TheAskpassDialogsMarginsAndGapsFollowTheScale) {
    LONG lineAt1 = 0;
    for (double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        SetScale(scale);
        HWND dlg = CreateAskPassDlg("Password for alice@example.org: ");
        ASSERT_NE(dlg, 0u);
        WinShowWindow(dlg, TRUE);
        PumpPending();
        const LONG margin = At(12, scale);
        const SWP frame = Place(dlg), prompt = Place(WinWindowFromID(dlg, ID_ASKPROMPT)),
                  field = Place(WinWindowFromID(dlg, ID_ASKANSWER)), ok = Place(WinWindowFromID(dlg, DID_OK)),
                  cancel = Place(WinWindowFromID(dlg, DID_CANCEL));
        EXPECT_EQ(prompt.x, margin);
        EXPECT_EQ(field.x, margin);
        EXPECT_EQ(frame.cx - field.x - field.cx, margin);
        EXPECT_EQ(cancel.y, margin);
        EXPECT_EQ(frame.cx - cancel.x - cancel.cx, margin);
        EXPECT_EQ(cancel.x - ok.x - ok.cx, At(8, scale)) << "between the buttons";
        EXPECT_EQ(field.y - ok.y - ok.cy, margin);
        EXPECT_EQ(frame.cy - prompt.y - prompt.cy, margin);
        // The text's line stays its size: the field and buttons grow by their room alone.
        if (scale == 1.0) lineAt1 = field.cy - 8;
        EXPECT_EQ(field.cy, lineAt1 + At(8, scale));
        EXPECT_EQ(ok.cy, lineAt1 + At(10, scale));
        // By the pixels: the dialog's ground from its left edge to the field's border.
        EXPECT_EQ(Run(dlg, 0, field.y + field.cy / 2, 1, 0), margin);
        WinDestroyWindow(dlg);
        PumpPending();
    }
}

TEST_F(Look, DialogsButtonsTextAndFieldsAreDarkOnADarkDesktopAndTheStoredColoursWin) {
    Open();
    // The two main controls' colours as the profile stores them: a navy pane, a white line on black.
    const ULONG navy = 0x000080, black = 0x000000, white = 0xFFFFFF;
    WinSetPresParam(hwndOutput, PP_BACKGROUNDCOLOR, 3, const_cast<ULONG*>(&navy));
    WinSetPresParam(hwndInput, PP_BACKGROUNDCOLOR, 3, const_cast<ULONG*>(&black));
    WinSetPresParam(hwndInput, PP_FOREGROUNDCOLOR, 3, const_cast<ULONG*>(&white));
    Press(0, 'f', true, true);
    Type("zz");
    PumpPending();
    HWND save = LoadSaveDialog(hwndClient);
    ASSERT_NE(save, 0u);
    WinShowWindow(save, TRUE);
    HWND ask = CreateAskPassDlg("Password for alice@example.org: ");
    ASSERT_NE(ask, 0u);
    WinShowWindow(ask, TRUE);
    PumpPending();

    struct Scheme {
        unsigned portal;  // the portal's colour-scheme
        std::uint32_t dialog, face, field;
    };
    for (const Scheme& c :
         {Scheme{1, kDarkDialog, kDarkFace, kDarkField}, Scheme{2, kLightDialog, kLightFace, kLightField}}) {
        SCOPED_TRACE(c.portal == 1 ? "dark" : "light");
        bus->Change(c.portal);
        ASSERT_TRUE(PumpUntil([&] { return Pixel(save, 2, 2) == c.dialog; })) << std::hex << Pixel(save, 2, 2);
        const bool dark = c.portal == 1;
        for (HWND dlg : {save, ask}) {
            HWND prompt = WinWindowFromID(dlg, dlg == save ? ID_SAVEPROMPT : ID_ASKPROMPT);
            HWND field = WinWindowFromID(dlg, dlg == save ? ID_SAVENAME : ID_ASKANSWER);
            HWND cancel = WinWindowFromID(dlg, DID_CANCEL);
            EXPECT_EQ(Pixel(dlg, 2, 2), c.dialog);
            EXPECT_EQ(Pixel(prompt, 0, 0), c.dialog) << "the static text's ground";
            EXPECT_TRUE(InkStandsOut(prompt, dark));
            EXPECT_EQ(Pixel(cancel, 4, 4), c.face);
            EXPECT_TRUE(InkStandsOut(cancel, dark)) << "its label";
            EXPECT_EQ(Pixel(field, Place(field).cx - 4, Place(field).cy / 2), c.field);
        }
        // The find bar, the same.
        EXPECT_EQ(Pixel(Bar(ID_FINDNEXT), 4, 4), c.face);
        EXPECT_EQ(Pixel(Bar(ID_FINDCOUNT), 0, 0), c.dialog);
        EXPECT_TRUE(InkStandsOut(Bar(ID_FINDCOUNT), dark)) << "No matches";
        EXPECT_EQ(Pixel(Bar(ID_FINDTEXT), Place(Bar(ID_FINDTEXT)).cx - 4, 4), c.field);
        // The stored colours win, dark or light.
        EXPECT_EQ(Pixel(hwndOutput, Place(hwndOutput).cx / 2, Place(hwndOutput).cy / 2), navy);
        EXPECT_EQ(Pixel(hwndInput, Place(hwndInput).cx - 4, Place(hwndInput).cy / 2), black);
    }
    WinDestroyWindow(ask);
    WinDestroyWindow(save);
    PumpPending();
}

}  // namespace
