// The context menu as a user meets it, on the headless host: a frame, its
// client, and a control that records the commands it gets.  The mouse and
// keys come in as host events where the path through the capture and the
// focus matters, and as messages to the menu's windows elsewhere.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/platform.h"
#include "platform/host/headless/headless.h"
#include "platform/pm/controls/menu/context_menu.h"
#include "platform/pm/controls/menu/menu_state.h"
#include "platform/pm/core/window.h"
#include "tests/support/headless_window.h"
#include "tests/support/surface_png.h"

namespace {

using test::Pump;
using test::PumpUntil;

using pm::menu::Level;

// MakeFrame makes the control 20 smaller than the frame each way, here 460 x 400, so a strip of
// the client 10 wide stays free around it.
constexpr LONG kFrameCx = 480, kFrameCy = 420;
constexpr LONG kControlX = 10, kControlY = 10;  // the control in the client (and so in the frame)

// Global because a window procedure has no access to the fixture. MakeFrame empties it for each
// test; a test that chooses several times empties it itself.
std::vector<USHORT> commands;  // WM_COMMAND ids the control got

// Stands in for a text control: it keeps the commands instead of acting on them, and repaints all
// of itself when a presentation parameter changes, so that a chosen colour shows on the frame's
// screen.
MRESULT ControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_COMMAND: commands.push_back(SHORT1FROMMP(mp1)); return MRFROMLONG(0);
    case WM_PRESPARAMCHANGED: WinInvalidateRect(hwnd, nullptr, FALSE); return MRFROMLONG(0);
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        if (gpi::PS* ps = gpi::FromHandle(hps)) {
            RECTL r;
            WinQueryWindowRect(hwnd, &r);
            // The last argument is the colour used when the parameter is not set: white here and
            // black for the text. The tests that expect White checked and Black highlighted on an
            // untouched control agree with these two.
            gpi::FillRect(*ps, r, pm::WindowColour(hwnd, PP_BACKGROUNDCOLOR, 0xFFFFFF));
            gpi::Colour text = pm::WindowColour(hwnd, PP_FOREGROUNDCOLOR, 0);
            // y grows upwards, so yTop - 20 puts the text just below the top edge.
            gpi::DrawText(*ps, 6, r.yTop - 20, "Some text of the control", text);
        }
        WinEndPaint(hps);
        return MRFROMLONG(0);
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The defaulted comparison lets a test compare the whole list at once, which also catches a
// command sent twice or from another source.
struct OwnerCommand {
    USHORT id;
    USHORT source;
    bool operator==(const OwnerCommand&) const = default;
};
// MakeFrame does not empty this list, so a test that reads it has to clear it first.
std::vector<OwnerCommand> ownerCommands;  // WM_COMMAND the client (the controls' owner) got

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_ERASEBACKGROUND) return MRFROMLONG(TRUE);
    if (msg == WM_COMMAND) {
        ownerCommands.push_back(OwnerCommand{SHORT1FROMMP(mp1), SHORT1FROMMP(mp2)});
        return MRFROMLONG(0);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The control's own font as "size.family", or an empty string when it has none. QPF_NOINHERIT
// keeps an owner's font from being taken for the control's, and the zeroed buffer with one byte
// held back keeps the text terminated.
std::string FontParam(HWND hwnd) {
    char value[256] = {0};
    ULONG n = WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof value - 1, value, QPF_NOINHERIT);
    return std::string(value, n ? std::strlen(value) : 0);
}

// The control's own colour as the bytes stored, blue first, or an empty vector when none is set.
// An unset colour can so be told from black, which is three zero bytes.
std::vector<BYTE> ColourParam(HWND hwnd, ULONG id) {
    BYTE value[16];
    ULONG n = WinQueryPresParam(hwnd, id, 0, nullptr, sizeof value, value, QPF_NOINHERIT);
    return std::vector<BYTE>(value, value + n);
}

// Each test gets a fresh frame holding a client, which holds the control. The menu itself is not a
// member: there is one current session, reached through pm::menu::Current(), with level 0 for the
// menu and level 1 for an open submenu. Helpers named Send talk to a level's window directly,
// while those named Inject queue host events, which take effect at the next Pump.
class ContextMenu : public testing::Test {
protected:
    // The host and the window classes are set up once and shared by the suite's tests, so a test
    // that changes the host, such as its look, has to put it back.
    static void SetUpTestSuite() {
        test::StartHeadless();
        ASSERT_TRUE(WinRegisterClass(0, "MenuTestClient", ClientProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(0, "MenuTestControl", ControlProc, 0, 0));
    }

    void SetUp() override { MakeFrame(kFrameCx, kFrameCy); }
    // Closes the menu while the frame and control it belongs to still exist. The last Pump works
    // off what the destruction queued, so that nothing of it reaches the next test.
    void TearDown() override {
        pm::CloseContextMenu();
        WinDestroyWindow(frame);
        Pump();
    }

    // Also used by the test that destroys its frame, to leave a new one behind. It ends with the
    // focus on the control, since that is where ExpectClosedAndGivenBack looks for it after the
    // menu has closed.
    void MakeFrame(LONG cx, LONG cy) {
        commands.clear();
        const test::HeadlessFrame made = test::MakeFrame("MenuTestClient", "menu", 100, 100, cx, cy);
        frame = made.frame;
        client = made.client;
        control = WinCreateWindow(client, "MenuTestControl", "", WS_VISIBLE, kControlX, kControlY, cx - 20, cy - 20,
                                  client, HWND_TOP, 7, nullptr, nullptr);
        ASSERT_NE(control, 0u);
        WinShowWindow(frame, TRUE);
        WinSetFocus(HWND_DESKTOP, control);
        Pump();
    }

    // Opens the menu at (x, y) of the control, as its WM_CONTEXTMENU would.
    void Open(LONG x, LONG y, const pm::ContextMenuOptions& options = {}) {
        // The Pump lets the menu's windows appear and paint before they are looked at. A failed
        // ASSERT below leaves only this helper, not the test that called it.
        pm::OpenContextMenu(control, x, y, options);
        Pump();
        ASSERT_TRUE(IsOpen());
    }
    static bool IsOpen() { return pm::menu::Current() != nullptr; }
    static std::size_t Levels() { return IsOpen() ? pm::menu::Current()->levels.size() : 0; }
    // The reference is good only while that level stays open: closing or choosing destroys it. A
    // depth that is not open throws, through at(), instead of reading past the end.
    static Level& LevelAt(std::size_t depth) { return *pm::menu::Current()->levels.at(depth); }

    // For a level this is in the coordinates of the frame, with y at its bottom edge; the top edge
    // is y + cy.
    static SWP Pos(HWND hwnd) {
        SWP swp;
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }
    static POINTL Centre(const RECTL& r) { return POINTL{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2}; }

    // A mouse message to a level's window, at a point of the frame.
    static void SendMouse(const Level& level, ULONG msg, POINTL inFrame) {
        // The message wants a point in the level's own window, so the window's origin is taken
        // off: with the origin at (50, 90), the frame's (150, 200) becomes (100, 110). A point
        // left of or below the window gives a negative number, which passes through SHORT so that
        // its sign survives in the 16 bits.
        POINTL o = pm::OriginInFrame(pm::Find(level.hwnd));
        WinSendMsg(level.hwnd, msg, MPFROM2SHORT(USHORT(SHORT(inFrame.x - o.x)), USHORT(SHORT(inFrame.y - o.y))),
                   MPFROM2SHORT(HT_NORMAL, 0));
    }
    // Clicks the item with this label on the level at depth.
    void ClickItem(std::size_t depth, const std::string& label) {
        ASSERT_LT(depth, Levels());
        Level& level = LevelAt(depth);
        // FindItem gives a negative number when no item has the label, so the index must be
        // checked before it is used.
        int item = pm::menu::FindItem(level, label);
        ASSERT_GE(item, 0) << label;
        POINTL p = Centre(pm::menu::ItemRectInFrame(level, item));
        // The window handle is copied because the press may already close the level and leave the
        // reference dangling. The release goes out only if LevelOf still finds a level for that
        // handle.
        HWND hwnd = level.hwnd;
        SendMouse(level, WM_BUTTON1DOWN, p);
        if (Level* still = pm::menu::LevelOf(hwnd)) SendMouse(*still, WM_BUTTON1UP, p);
        Pump();
    }

    host::WindowId HostWindow() const { return pm::Find(frame)->hostWindow; }
    // The event names the frame's host window, even for a point over a pop-up that has a host
    // window of its own. The test thereby relies on the capture to bring the mouse to the menu.
    void InjectButton(int button, bool down, POINTL inFrame) {
        host::Event e;
        e.kind = host::Event::MouseButton;
        e.window = HostWindow();
        e.button = button;
        e.down = down;
        e.x = inFrame.x;
        e.y = inFrame.y;
        host::headless::Inject(e);
    }
    void InjectMove(POINTL inFrame) {
        host::Event e;
        e.kind = host::Event::MouseMove;
        e.window = HostWindow();
        e.x = inFrame.x;
        e.y = inFrame.y;
        host::headless::Inject(e);
    }
    // A whole keystroke. Where the state between press and release matters, as with Alt held down,
    // the tests call InjectKeyPress for each half.
    void InjectKey(unsigned vk, unsigned character = 0, bool alt = false) {
        InjectKeyPress(vk, character, alt, false);
        InjectKeyPress(vk, character, alt, true);
    }
    void InjectKeyPress(unsigned vk, unsigned character, bool alt, bool up) {
        host::Event e;
        e.kind = host::Event::KeyEvent;
        e.window = HostWindow();
        e.key.vk = vk;
        e.key.character = character;
        e.key.alt = alt;
        e.key.up = up;
        host::headless::Inject(e);
    }
    // Returned by value, so that a picture taken before a key can be compared with one taken after
    // it. The Pump first lets pending painting finish.
    gpi::Surface LevelPixels(std::size_t depth) {
        Pump();
        return host::headless::State(pm::Find(LevelAt(depth).hwnd)->hostWindow).screen;
    }

    // Closed, nothing left holding the mouse, the keys back at the control.
    void ExpectClosedAndGivenBack() {
        EXPECT_FALSE(IsOpen());
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), control);
        // A level's window left among the frame's children would still be known to LevelOf, so
        // this finds a menu that was dropped without its windows.
        for (HWND k : pm::Find(frame)->children) EXPECT_EQ(pm::menu::LevelOf(k), nullptr);
    }

    // A help for looking at the result by eye: without MENU_PICTURES in the environment it does
    // nothing, and no check depends on the file.
    void SavePicture(const std::string& name) {
        const char* dir = std::getenv("MENU_PICTURES");
        if (!dir) return;
        Pump();
        test::WritePng(std::string(dir) + "/" + name + ".png", host::headless::State(HostWindow()).screen);
    }

    HWND frame = 0, client = 0, control = 0;
};

// --- where it opens -------------------------------------------------------

TEST_F(ContextMenu, OpensAtThePointAsAPopUpThatMayReachBeyondTheFrame) {
    // Far from the screen's edges (the headless screen is 1920 x 1080).
    WinSetWindowPos(frame, 0, 300, 500, kFrameCx, kFrameCy, SWP_MOVE);
    // Lets the move take effect in the host before the menu works out its place from it.
    Pump();
    struct Case {
        const char* where;
        LONG x, y;  // in the control
    };
    // Three pixels inside the control's right and top edges: 480 - 20 - 3 = 457 and 420 - 20 - 3 =
    // 397.
    const LONG right = kFrameCx - 20 - 3, top = kFrameCy - 20 - 3;
    for (const Case& c : {Case{"middle", 100, 380}, Case{"right edge", right, 380}, Case{"bottom edge", 100, 5},
                          Case{"top left corner", 0, top}}) {
        SCOPED_TRACE(c.where);
        Open(c.x, c.y);
        const HWND hwnd = LevelAt(0).hwnd;
        SWP menu = Pos(hwnd);  // a pop-up's place is in its frame's coordinates
        // Open takes a point of the control, while a level's place is in the frame's coordinates,
        // so the control's offset is added: (100, 380) becomes (110, 390).
        const POINTL click{kControlX + c.x, kControlY + c.y};
        // Its top-left corner at the click: the frame's edges do not turn it.
        EXPECT_EQ(menu.x, click.x);
        // With y growing upwards, the top edge is y + cy; comparing y itself would test the bottom
        // edge.
        EXPECT_EQ(menu.y + menu.cy, click.y);
        // A window of its own over the frame, not a child drawn inside it.
        EXPECT_EQ(WinQueryWindow(hwnd, QW_PARENT), HWND_DESKTOP);
        EXPECT_EQ(pm::Find(hwnd)->popupOf, frame);
        const host::headless::WindowState shown = host::headless::State(pm::Find(hwnd)->hostWindow);
        EXPECT_EQ(shown.popupOf, HostWindow());
        EXPECT_TRUE(shown.visible);
        // The host must have been given the same place as the window, in the same coordinates of
        // the frame, or the pop-up would be drawn away from where its clicks are expected.
        EXPECT_EQ(shown.geometry.x, menu.x);
        EXPECT_EQ(shown.geometry.cy, menu.cy);
        EXPECT_EQ(LevelAt(0).layout.columns.size(), 1u) << "never split into columns";
        // Taken before closing, because afterwards the window handle no longer leads to its host
        // window.
        const host::WindowId popup = pm::Find(hwnd)->hostWindow;
        pm::CloseContextMenu();
        EXPECT_FALSE(host::headless::State(popup).exists) << "its pop-up goes with it";
    }
}

TEST_F(ContextMenu, StaysOnTheScreenNearItsEdges) {
    // The frame in the screen's bottom-right corner (the headless screen is 1920 x 1080).
    WinSetWindowPos(frame, 0, 1920 - kFrameCx, 0, kFrameCx, kFrameCy, SWP_MOVE);
    Pump();
    const LONG right = kFrameCx - 20 - 3;
    // The frame's left edge is at 1920 - 480 = 1440 and the click at 10 + 457 = 467 within it, so
    // 13 pixels are left to the screen's right edge and 15 to its bottom. The menu has to turn
    // both ways, which puts its bottom-right corner at the click.
    Open(right, 5);
    SWP menu = Pos(LevelAt(0).hwnd);
    const POINTL click{kControlX + right, kControlY + 5};
    EXPECT_EQ(menu.x + menu.cx, click.x) << "turned left of the click";
    EXPECT_EQ(menu.y, click.y) << "turned above the click";
    ClickItem(0, "Size");
    ASSERT_EQ(Levels(), 2u);
    SWP sub = Pos(LevelAt(1).hwnd);
    // The 1 leaves room for the border that the submenu shares with its menu, here on the menu's
    // left side.
    EXPECT_LE(sub.x + sub.cx, menu.x + 1) << "a submenu with no room on the right opens on the left";
    EXPECT_GE(sub.y, 0) << "above the screen's bottom";
    // The submenu's place is in the frame's coordinates, so the frame's own 1440 is added to
    // compare it with the screen's width.
    EXPECT_LE(1920 - kFrameCx + sub.x + sub.cx, 1920);
}

TEST_F(ContextMenu, SubmenuOpensBesideItsItem) {
    WinSetWindowPos(frame, 0, 300, 500, kFrameCx, kFrameCy, SWP_MOVE);
    Pump();
    Open(5, 380);
    ClickItem(0, "Text colour");
    ASSERT_EQ(Levels(), 2u);
    SWP menu = Pos(LevelAt(0).hwnd), sub = Pos(LevelAt(1).hwnd);
    // The submenu starts one border width before the menu's right edge, so the two borders lie on
    // each other and do not show as a double line.
    EXPECT_EQ(sub.x, menu.x + menu.cx - pm::menu::Current()->metrics.border) << "right of the menu, borders shared";
    // Its first item level with the opener, so the parent's items stay in view.
    const RECTL opener = pm::menu::ItemRectInFrame(LevelAt(0), pm::menu::FindItem(LevelAt(0), "Text colour"));
    const RECTL first = pm::menu::ItemRectInFrame(LevelAt(1), 0);
    EXPECT_EQ(first.yTop, opener.yTop);
}

// Calls LayOut directly with a room of 150 and then of 4000, which tests the breaking into columns
// without a screen of that height. The items and metrics come from a real menu, so the heights are
// those of the font in use.
TEST_F(ContextMenu, MenusTallerThanTheirRoomBreakIntoColumnsThatFitIt) {
    // Only where the screen itself is too low: the layout is told the room.
    Open(20, 120);
    const pm::menu::Session& s = *pm::menu::Current();
    // A missing "Size" item gives a negative index, which as size_t is huge and makes at() throw
    // instead of reading elsewhere.
    const auto& sizes = s.items.at(std::size_t(pm::menu::FindItem(LevelAt(0), "Size"))).submenu;
    pm::menu::Layout layout = pm::menu::LayOut(sizes, s.metrics, 150);
    EXPECT_GT(layout.columns.size(), 1u);
    EXPECT_LE(layout.cy, 150);
    EXPECT_EQ(pm::menu::LayOut(sizes, s.metrics, 4000).columns.size(), 1u);
}

// --- choosing ------------------------------------------------------------

TEST_F(ContextMenu, ChoosingASizeKeepsTheFamily) {
    // The control has no font of its own yet, so the family is the one it is drawn in. It is read
    // before the choice, because the choice writes it into the control's parameter together with
    // the new size.
    const std::string family = gpi::Info(pm::WindowFont(control)).family;
    Open(40, 380);
    ClickItem(0, "Size");
    ClickItem(1, "14");
    EXPECT_EQ(FontParam(control), "14." + family);
    ExpectClosedAndGivenBack();
    EXPECT_TRUE(commands.empty());
}

TEST_F(ContextMenu, ChoosingAFamilyKeepsTheSize) {
    const char* start = "12.DejaVu Sans Mono";
    WinSetPresParam(control, PP_FONTNAMESIZE, ULONG(std::strlen(start) + 1), const_cast<char*>(start));
    Open(40, 380);
    ClickItem(0, "Font");
    ASSERT_EQ(Levels(), 2u);
    // The menu lists this family only where the font is installed, so its absence is reported here
    // rather than as a wrong choice. The label must also match as a whole, as "DejaVu Sans" begins
    // "DejaVu Sans Mono", the family set at the start.
    ASSERT_GE(pm::menu::FindItem(LevelAt(1), "DejaVu Sans"), 0);
    ClickItem(1, "DejaVu Sans");
    EXPECT_EQ(FontParam(control), "12.DejaVu Sans");
    ExpectClosedAndGivenBack();
}

TEST_F(ContextMenu, ChoosingAColourSetsItsThreeBytes) {
    struct Case {
        const char* submenu;
        const char* colour;
        ULONG param;
        std::vector<BYTE> bytes;  // blue, green, red
    };
    // The cases share one control and its settings pile up: Dark blue has to replace the Red of
    // the case before, not merely fill an empty parameter.
    for (const Case& c : {Case{"Text colour", "Red", PP_FOREGROUNDCOLOR, {0x00, 0x00, 0xFF}},
                          Case{"Text colour", "Dark blue", PP_FOREGROUNDCOLOR, {0x80, 0x00, 0x00}},
                          Case{"Background", "Olive", PP_BACKGROUNDCOLOR, {0x00, 0x80, 0x80}},
                          Case{"Background", "Cyan", PP_BACKGROUNDCOLOR, {0xFF, 0xFF, 0x00}}}) {
        SCOPED_TRACE(c.colour);
        Open(40, 380);
        ClickItem(0, c.submenu);
        ClickItem(1, c.colour);
        EXPECT_EQ(ColourParam(control, c.param), c.bytes);
        ExpectClosedAndGivenBack();
    }
}

TEST_F(ContextMenu, ClipboardItemsSendTheirCommandsToTheControl) {
    struct Case {
        const char* label;
        USHORT command;
    };
    // With each option on, Cut and Paste are listed and Copy is not greyed, so all four items can
    // be clicked.
    pm::ContextMenuOptions all{true, true, true, true};
    for (const Case& c : {Case{"Copy", pm::CMD_COPY}, Case{"Cut", pm::CMD_CUT}, Case{"Paste", pm::CMD_PASTE},
                          Case{"Select all", pm::CMD_SELECTALL}}) {
        SCOPED_TRACE(c.label);
        commands.clear();
        Open(40, 380, all);
        ClickItem(0, c.label);
        // Compares the whole list, so a command sent at both the press and the release would fail
        // as well.
        EXPECT_EQ(commands, std::vector<USHORT>{c.command});
        ExpectClosedAndGivenBack();
    }
}

TEST_F(ContextMenu, OffersCutAndPasteOnlyWhenTheControlCanAndGreysCopy) {
    Open(40, 380, pm::ContextMenuOptions{false, false, false, true});
    Level& menu = LevelAt(0);
    // Left out altogether, unlike Copy, which stays in the menu but is greyed.
    EXPECT_LT(pm::menu::FindItem(menu, "Cut"), 0);
    EXPECT_LT(pm::menu::FindItem(menu, "Paste"), 0);
    ClickItem(0, "Copy");  // greyed: nothing happens, the menu stays
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(IsOpen());
}

TEST_F(ContextMenu, DefaultItemRemovesTheControlsFontAndColours) {
    const char* font = "18.DejaVu Sans";
    // RGB has blue first, so red is {0, 0, 0xFF}.
    RGB red{0, 0, 0xFF}, white{0xFF, 0xFF, 0xFF};
    WinSetPresParam(control, PP_FONTNAMESIZE, ULONG(std::strlen(font) + 1), const_cast<char*>(font));
    WinSetPresParam(control, PP_FOREGROUNDCOLOR, sizeof red, &red);
    WinSetPresParam(control, PP_BACKGROUNDCOLOR, sizeof white, &white);
    Open(40, 380);
    ClickItem(0, "Default font and colours");
    // Empty means that the parameter is gone. Writing the default values into the control would
    // look the same on the screen but fail here.
    EXPECT_EQ(FontParam(control), "");
    EXPECT_TRUE(ColourParam(control, PP_FOREGROUNDCOLOR).empty());
    EXPECT_TRUE(ColourParam(control, PP_BACKGROUNDCOLOR).empty());
    ExpectClosedAndGivenBack();
}

TEST_F(ContextMenu, ChecksTheControlsCurrentSettings) {
    const char* font = "12.DejaVu Sans Mono";
    RGB teal{0x80, 0x80, 0x00};
    WinSetPresParam(control, PP_FONTNAMESIZE, ULONG(std::strlen(font) + 1), const_cast<char*>(font));
    WinSetPresParam(control, PP_FOREGROUNDCOLOR, sizeof teal, &teal);
    // Collects the labels of the checked items. Comparing the whole list with one label also shows
    // that no second item is checked.
    auto checked = [](const std::vector<pm::menu::Item>& items) {
        std::vector<std::string> labels;
        for (const auto& item : items)
            if (item.checked) labels.push_back(item.label);
        return labels;
    };
    // The items are built without opening a menu, since the check marks depend only on the
    // control's settings.
    std::vector<pm::menu::Item> items = pm::menu::BuildItems(control, {});
    auto submenu = [&](const char* label) {
        for (const auto& item : items)
            if (item.label == label) return item.submenu;
        ADD_FAILURE() << label;
        return std::vector<pm::menu::Item>{};
    };
    EXPECT_EQ(checked(submenu("Font")), std::vector<std::string>{"DejaVu Sans Mono"});
    EXPECT_EQ(checked(submenu("Size")), std::vector<std::string>{"12"});
    EXPECT_EQ(checked(submenu("Text colour")), std::vector<std::string>{"Teal"});
    EXPECT_EQ(checked(submenu("Background")), std::vector<std::string>{"White"});  // what the controls paint unset
}

TEST_F(ContextMenu, StaysOnTopWhenTheControlUnderItRepaints) {
    Open(40, 380);
    Pump();
    const HWND hwnd = LevelAt(0).hwnd;
    SWP menu = Pos(hwnd);
    // Fetches the state at each call, so it gives the pixel as it is now and not as it was when
    // the lambda was made.
    auto shown = [&](LONG x, LONG y) {
        return host::headless::State(pm::Find(hwnd)->hostWindow).screen.Row(int(y))[x];
    };
    // The menu's corner pixel lies on its border and (3, 3) on its panel. Both are remembered to
    // compare with after the repaint.
    const std::uint32_t border = shown(0, 0), inside = shown(3, 3);
    // The control paints all of itself again, as it does when its text grows.
    WinSetPresParam(control, PP_BACKGROUNDCOLOR, 3, const_cast<BYTE*>(std::vector<BYTE>{0, 0, 0x80}.data()));
    Pump();
    EXPECT_EQ(shown(0, 0), border);
    EXPECT_EQ(shown(3, 3), inside);
    // The frame under it, a window of its own, shows the control's new colour there.
    const gpi::Surface& frameShows = host::headless::State(HostWindow()).screen;
    // The point under the menu's (3, 3), in the frame's coordinates. The bytes set above are blue
    // 0, green 0 and red 0x80, so the pixel is 0x800000. The menu's own panel colour here would
    // mean that it had been drawn into the frame's surface.
    EXPECT_EQ(frameShows.Row(int(menu.y + 3))[menu.x + 3], 0x800000u);
}

TEST_F(ContextMenu, IsDarkOnADarkDesktop) {
    struct Case {
        int dark;
        std::uint32_t panel;
    };
    for (const Case& c : {Case{1, 0x2D2D2Du}, Case{0, 0xFFFFFFu}}) {
        SCOPED_TRACE(c.dark);
        host::Look look;
        look.dark = c.dark;
        host::headless::SetLook(look);
        // Lets the change of look be handled before the menu opens.
        Pump();
        Open(40, 380);
        Pump();
        const gpi::Surface shown = host::headless::State(pm::Find(LevelAt(0).hwnd)->hostWindow).screen;
        // The top byte is masked off because only the red, green and blue parts are compared.
        EXPECT_EQ(shown.Row(3)[3] & 0xFFFFFF, c.panel);
        pm::CloseContextMenu();
    }
    // The host outlives this test, so the default look is put back for the tests that follow.
    host::headless::SetLook(host::Look{});
    Pump();
}

// --- closing without choosing --------------------------------------------

TEST_F(ContextMenu, ClickOutsideClosesWithoutChoosing) {
    Open(40, 380);
    ClickItem(0, "Size");  // a submenu open too
    ASSERT_EQ(Levels(), 2u);
    EXPECT_NE(WinQueryCapture(HWND_DESKTOP), 0u);
    // The point (475, 5) is still in the frame but right of the control, which ends at 470, and
    // below it, so the press would not reach the control even without the menu. The capture brings
    // it to the menu.
    InjectButton(1, true, POINTL{kFrameCx - 5, 5});
    InjectButton(1, false, POINTL{kFrameCx - 5, 5});
    Pump();
    ExpectClosedAndGivenBack();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(FontParam(control), "");
}

TEST_F(ContextMenu, EscClosesTheSubmenuThenTheMenu) {
    Open(40, 380);
    ClickItem(0, "Background");
    ASSERT_EQ(Levels(), 2u);
    // Esc takes away one level at a time, the deepest first, so the second one is needed to close
    // the menu and give the focus back.
    InjectKey(VK_ESC, 0x1B);
    Pump();
    EXPECT_EQ(Levels(), 1u);
    InjectKey(VK_ESC, 0x1B);
    Pump();
    ExpectClosedAndGivenBack();
    EXPECT_TRUE(ColourParam(control, PP_BACKGROUNDCOLOR).empty());
}

TEST_F(ContextMenu, LosingTheFocusClosesIt) {
    // A second control of 5 x 5 pixels in the corner, there only to have somewhere else to put the
    // focus.
    HWND other =
        WinCreateWindow(client, "MenuTestControl", "", WS_VISIBLE, 0, 0, 5, 5, client, HWND_TOP, 8, nullptr, nullptr);
    Open(40, 380);
    WinSetFocus(HWND_DESKTOP, other);
    Pump();
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    // The user has moved the focus on, so closing must leave it there. ExpectClosedAndGivenBack
    // would not fit, as it wants the focus at the first control.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), other);  // not taken back
}

TEST_F(ContextMenu, FrameLosingTheKeysClosesItAndTheControlHasThemWhenItIsBack) {
    Open(40, 380);
    host::Event e;
    e.window = HostWindow();
    // The whole frame loses the keyboard here, as when the user turns to another program, in
    // contrast to a change of focus between two windows of the frame.
    e.kind = host::Event::FocusLost;
    host::headless::Inject(e);
    Pump();
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    e.kind = host::Event::FocusGained;
    host::headless::Inject(e);
    Pump();
    // The menu's window had the focus when the frame lost it and is gone by now, so the frame must
    // find its way back to the control and not to the closed menu.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), control);
}

TEST_F(ContextMenu, GivesTheKeysBackToTheWindowThatHadThem) {
    HWND other =
        WinCreateWindow(client, "MenuTestControl", "", WS_VISIBLE, 0, 0, 5, 5, client, HWND_TOP, 8, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, other);
    Open(40, 380);  // on the control, which never had the keys
    // While the menu is open one of its windows has the focus. That is how the Esc below reaches
    // it, though the event names the frame's host window.
    EXPECT_TRUE(pm::menu::IsMenuWindow(WinQueryFocus(HWND_DESKTOP)));
    InjectKey(VK_ESC, 0x1B);
    Pump();
    EXPECT_FALSE(IsOpen());
    // The focus goes back to its holder at the time of opening, not to the control the menu was
    // opened for.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), other);
}

TEST_F(ContextMenu, ResizingTheFrameClosesIt) {
    Open(40, 380);
    // With SWP_SIZE alone only the 300 x 200 counts; the zeros given as the place are not used.
    WinSetWindowPos(frame, 0, 0, 0, 300, 200, SWP_SIZE);
    Pump();
    ExpectClosedAndGivenBack();
}

TEST_F(ContextMenu, DestroyingTheFrameEndsTheMenu) {
    Open(40, 380);
    ClickItem(0, "Font");
    // No Pump follows before the checks: the menu and its capture must be gone when the call
    // returns, or the session would point at destroyed windows while the next messages are
    // handled.
    WinDestroyWindow(frame);
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    MakeFrame(kFrameCx, kFrameCy);  // for TearDown
}

// --- mouse and keys through the host -------------------------------------

TEST_F(ContextMenu, RestingOnASubmenuItemOpensItAndMovingOnClosesIt) {
    Open(40, 380);
    InjectMove(Centre(pm::menu::ItemRectInFrame(LevelAt(0), pm::menu::FindItem(LevelAt(0), "Text colour"))));
    // Resting opens the submenu only after a while, so a single Pump might look too early.
    // PumpUntil keeps handling messages until the condition holds, and the ASSERT catches the case
    // that it never does.
    ASSERT_TRUE(PumpUntil([] { return Levels() == 2; }));
    const int opener = pm::menu::FindItem(LevelAt(0), "Text colour");
    // Compares addresses: a submenu's level points at the list inside its parent's item and has no
    // copy. The items must therefore stay where they are while the level is open.
    EXPECT_EQ(LevelAt(1).items, &(*LevelAt(0).items)[std::size_t(opener)].submenu);
    SavePicture("hover");
    InjectMove(Centre(pm::menu::ItemRectInFrame(LevelAt(0), pm::menu::FindItem(LevelAt(0), "Copy"))));
    ASSERT_TRUE(PumpUntil([] { return Levels() == 1; }));
    // Moving to Copy does two things, closing the submenu and moving the highlight, and the
    // highlight must not stay on the item that opened it.
    EXPECT_EQ(LevelAt(0).highlighted, pm::menu::FindItem(LevelAt(0), "Copy"));
}

TEST_F(ContextMenu, PressDragAndReleaseOfTheOpeningButtonChooses) {
    // The right press opened the menu; its release where it was chooses nothing.
    Open(40, 380);
    // The point of Open in the frame's coordinates: (10 + 40, 10 + 380) = (50, 390). Releasing
    // there must not count as a choice, or a plain right click would choose whatever lies under
    // the pointer.
    const POINTL opening{kControlX + 40, kControlY + 380};
    InjectButton(2, false, opening);
    Pump();
    EXPECT_TRUE(IsOpen());
    POINTL selectAll = Centre(pm::menu::ItemRectInFrame(LevelAt(0), pm::menu::FindItem(LevelAt(0), "Select all")));
    InjectMove(selectAll);
    // Button 2 is released without a new press, which is how a drag with the opening button ends.
    // The same release that was ignored at the opening point now chooses, since the pointer has
    // moved onto an item.
    InjectButton(2, false, selectAll);
    Pump();
    EXPECT_EQ(commands, std::vector<USHORT>{pm::CMD_SELECTALL});
    ExpectClosedAndGivenBack();
}

TEST_F(ContextMenu, KeyboardWalksIntoASubmenuAndChooses) {
    Open(40, 380);
    // Down from nothing: Copy, Select all, Font, Size, Text colour.
    for (int i = 0; i < 5; ++i) InjectKey(VK_DOWN);
    Pump();
    // Five presses get this far only if Down skips the separators; stopping on one would leave the
    // highlight short of this item.
    ASSERT_EQ(LevelAt(0).highlighted, pm::menu::FindItem(LevelAt(0), "Text colour"));
    InjectKey(VK_RIGHT);
    Pump();
    ASSERT_EQ(Levels(), 2u);
    // Entering by key starts at the checked colour. The control has no text colour of its own and
    // paints in black, so that is Black.
    EXPECT_EQ(LevelAt(1).highlighted, pm::menu::FindItem(LevelAt(1), "Black"));  // the current colour
    InjectKey(VK_DOWN);
    InjectKey(VK_DOWN);
    Pump();
    SavePicture("keyboard");
    InjectKey(VK_LEFT);  // back out, and in again
    Pump();
    EXPECT_EQ(Levels(), 1u);
    // Coming in again starts from Black once more and not from where the two earlier presses had
    // ended, so one Down is enough for the dark red checked below.
    InjectKey(VK_RIGHT);
    InjectKey(VK_DOWN);
    InjectKey(VK_NEWLINE, 0x0D);
    Pump();
    EXPECT_EQ(ColourParam(control, PP_FOREGROUNDCOLOR), (std::vector<BYTE>{0x00, 0x00, 0x80}));  // dark red
    ExpectClosedAndGivenBack();
}

// --- mnemonics -------------------------------------------------------------

TEST(Mnemonics, MarkedLettersFirstThenAWordsFirstFreeLetterThenAnyFreeLetter) {
    std::vector<pm::menu::Item> items(8);
    const char* labels[] = {"Copy", "Cut", "Paste", "Select all", "", "Size", "Show ~sent lines", "Ünïcode 12"};
    for (std::size_t i = 0; i < items.size(); ++i) items[i].label = labels[i];
    // The empty label belongs to a separator, which takes no letter and shows as the - in the
    // expected string.
    items[4].separator = true;
    items[5].submenu.resize(2);
    items[5].submenu[0].label = "Copy";  // a submenu's letters are its own
    items[5].submenu[1].label = "10";
    // The marked s of "~sent" is given out first. Then Copy takes c; Cut finds c taken and falls
    // back to u; Paste takes p; Select all cannot have s and takes a, the start of its second
    // word; Size cannot have s either and gets i.
    pm::menu::AssignMnemonics(items);
    std::u32string letters;
    for (const auto& item : items) letters += pm::menu::MnemonicOf(item) ? pm::menu::MnemonicOf(item) : U'-';
    EXPECT_EQ(letters, U"cupa-isü");               // any script's letter, folded
    EXPECT_EQ(items[6].label, "Show sent lines");  // the mark is not shown
    // The index counts in the label without its mark: "Show " is five bytes, so the s is at 5.
    EXPECT_EQ(items[6].mnemonic, 5);
    EXPECT_EQ(pm::menu::MnemonicOf(items[5].submenu[0]), U'c');
    EXPECT_EQ(pm::menu::MnemonicOf(items[5].submenu[1]), U'1');
}

TEST(Mnemonics, LettersOfAnyScriptEitherCaseNoMarksOrSigns) {
    struct Case {
        std::vector<const char*> labels;
        std::u32string letters;  // each item's, folded; - none
        std::vector<int> at;     // where in the label (bytes)
    };
    // The places count bytes, not characters. In the first row the third label's É is two bytes
    // long, so its next letter, c, is at 2. In the row of signs the ellipsis takes 3 bytes, the
    // check mark 3, the emoji 4 and the spaces 3, which puts x at 13.
    const Case cases[] = {
        {{"Éditer", "Enregistrer", "Échapper"}, U"éec", {0, 0, 2}},  // É and E are two letters; the third's É taken
        {{"Über", "übrig"}, U"üb", {0, 2}},                          // ü is Ü: the second takes its next letter
        {{"Копировать", "Вставить", "Выделить всё"}, U"квы", {0, 0, 2}},
        {{"~Ärger", "Ändern"}, U"än", {0, 2}},  // a marked non-ASCII letter; the other moves on
        {{"~Копия", "Кот"}, U"ко", {0, 2}},
        {{"e\xCC\x81t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}, U"eé", {0, 0}},    // e + combining acute is the letter e
        {{"\xE2\x80\xA6 \xE2\x9C\x93 \xF0\x9F\x98\x80 x"}, U"x", {13}},  // ellipsis, check mark, emoji: no letters
        {{"\xFF\xFE ok"}, U"o", {3}},                                    // invalid bytes are none either
        {{"Αντιγραφή", "αποκοπή"}, U"απ", {0, 2}},                       // Greek: Α and α one letter
        {{"12", "1x"}, U"1x", {0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<pm::menu::Item> items(c.labels.size());
        for (std::size_t i = 0; i < items.size(); ++i) items[i].label = c.labels[i];
        SCOPED_TRACE(items[0].label);
        pm::menu::AssignMnemonics(items);
        std::u32string letters;
        std::vector<int> at;
        for (const auto& item : items) {
            letters += pm::menu::MnemonicOf(item) ? pm::menu::MnemonicOf(item) : U'-';
            at.push_back(item.mnemonic);
        }
        EXPECT_EQ(letters, c.letters);
        EXPECT_EQ(at, c.at);
    }
}

TEST_F(ContextMenu, MnemonicsAreUnderlinedWhenOpenedByKeyboardOrWhileAltIsHeld) {
    // Tells whether the first item's C has gained an underline, by comparing two pictures of the
    // same menu pixel by pixel. Two equal pictures count nothing and give false.
    auto underlined = [&](const gpi::Surface& plain, const gpi::Surface& now) {
        // In the first item, Copy: pixels changed under its C, none under "opy".
        const Level& level = LevelAt(0);
        const pm::menu::Metrics& m = pm::menu::Current()->metrics;
        const RECTL& copy = level.layout.items[0];
        // The label starts after the column kept for check marks. From there the width of "C" in
        // the menu's font parts the pixels of the C from those of the rest.
        const LONG left = copy.xLeft + m.checkColumn, right = left + gpi::TextWidth(m.font, "C");
        const LONG end = left + gpi::TextWidth(m.font, "Copy");
        int underC = 0, underRest = 0;
        for (LONG y = copy.yBottom; y < copy.yTop; ++y) {
            for (LONG x = left; x < end; ++x)
                if (plain.Row(int(y))[x] != now.Row(int(y))[x]) ++(x < right ? underC : underRest);
        }
        EXPECT_EQ(underRest, 0);
        return underC > 0;
    };
    Open(40, 380);
    // Used as the picture without underlines for both openings. That works because the second menu
    // opens at the same point with the same items, so the underlines are the only difference
    // expected.
    const gpi::Surface plain = LevelPixels(0);
    InjectKeyPress(VK_ALT, 0, true, false);
    EXPECT_TRUE(underlined(plain, LevelPixels(0))) << "Alt held";
    InjectKeyPress(VK_ALT, 0, false, true);
    EXPECT_FALSE(underlined(plain, LevelPixels(0))) << "Alt let go";
    pm::CloseContextMenu();

    pm::ContextMenuOptions byKeyboard;
    byKeyboard.byKeyboard = true;
    Open(40, 380, byKeyboard);
    EXPECT_TRUE(underlined(plain, LevelPixels(0))) << "opened from the keyboard";
    // A press and release of Alt must not switch off underlines that are there because of the
    // keyboard: letting go of Alt ends only what holding it began.
    InjectKeyPress(VK_ALT, 0, true, false);
    InjectKeyPress(VK_ALT, 0, false, true);
    EXPECT_TRUE(underlined(plain, LevelPixels(0))) << "still, after Alt";
}

TEST_F(ContextMenu, ALettersKeyChoosesItsItemWithOrWithoutAlt) {
    Open(40, 380);
    // Key code 0 with a character is a letter key, in contrast to the named keys, which are given
    // by their VK code.
    InjectKey(0, 't');  // Text colour
    Pump();
    ASSERT_EQ(Levels(), 2u);
    InjectKey(0, 'g', true);  // Dark green, with Alt held
    Pump();
    EXPECT_EQ(ColourParam(control, PP_FOREGROUNDCOLOR), (std::vector<BYTE>{0x00, 0x80, 0x00}));
    ExpectClosedAndGivenBack();

    // A letter no item has does nothing.
    Open(40, 380);
    // The menu must stay open with one level: an unknown letter neither closes it nor opens a
    // submenu.
    InjectKey(0, 'q');
    Pump();
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(Levels(), 1u);
}

TEST_F(ContextMenu, TheTextAKeyTypesChoosesAnyScriptsLetterAndNeverReachesTheControl) {
    constexpr USHORT kEdit = 900, kOver = 901, kCat = 902, kZoom = 903;
    // A real entry field and not the recording control, since the test has to show that no typed
    // letter ends up in its text.
    HWND field = WinCreateWindow(client, WC_ENTRYFIELD, "", WS_VISIBLE, 0, 0, kFrameCx, 40, client, HWND_TOP, 20,
                                 nullptr, nullptr);
    ASSERT_TRUE(WinAddContextMenuItem(field, kEdit,
                                      "\xC3\x89"
                                      "diter"));  // Éditer
    ASSERT_TRUE(WinAddContextMenuItem(field, kOver,
                                      "\xC3\x9C"
                                      "ber"));                                    // Über
    ASSERT_TRUE(WinAddContextMenuItem(field, kCat, "\xD0\x9A\xD0\xBE\xD1\x82"));  // Кот
    ASSERT_TRUE(WinAddContextMenuItem(field, kZoom, "~Zoom"));
    WinSetFocus(HWND_DESKTOP, field);
    Pump();
    // Typed text is an event of its own, apart from the key's press and release, and may hold a
    // character of several bytes.
    auto text = [&](const char* utf8) {
        host::Event e;
        e.kind = host::Event::TextInput;
        e.window = HostWindow();
        e.text = utf8;
        host::headless::Inject(e);
    };
    struct Case {
        const char* what;
        unsigned key;       // the key's own character (the unshifted ASCII the host names it by; 0 none)
        const char* typed;  // the text it types in the layout, nullptr when none comes
        bool alt;
        USHORT chosen;
    };
    const Case cases[] = {
        {"É typed with Shift, a key of no ASCII", 0, "\xC3\x89", false, kEdit},
        {"é, lower case", 0, "\xC3\xA9", false, kEdit},
        {"ü", 0, "\xC3\xBC", false, kOver},
        {"к of a Cyrillic layout for К", 0, "\xD0\xBA", false, kCat},
        {"z with its text", 'z', "z", false, kZoom},
        {"Z, Shift held", 'z', "Z", false, kZoom},
        {"z where no text comes: at its release", 'z', nullptr, false, kZoom},
        {"Alt+z: no text comes", 'z', nullptr, true, kZoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ownerCommands.clear();
        WinSendMsg(field, WM_CONTEXTMENU, MPFROM2SHORT(40, 30), MPVOID);
        Pump();
        ASSERT_TRUE(IsOpen());
        // The host is asked for typed text while the menu has the keys, as the field had asked.
        ASSERT_TRUE(host::headless::State(HostWindow()).textInput);
        // The order of a real keystroke: press, then text if there is any, then release. For z the
        // press and the text both carry a letter, so the menu must act on one of them only; where
        // no text comes, the choice may wait until the release.
        InjectKeyPress(0, c.key, c.alt, false);
        if (c.typed) text(c.typed);
        InjectKeyPress(0, c.key, c.alt, true);
        Pump();
        EXPECT_FALSE(IsOpen());
        // Exactly one command, from the menu. Acting on both the key and its text would show as
        // two.
        EXPECT_EQ(ownerCommands, (std::vector<OwnerCommand>{{c.chosen, CMDSRC_MENU}}));
        char got[64] = "";
        WinQueryWindowText(field, sizeof got, got);
        EXPECT_STREQ(got, "") << "the letter chose; it typed nothing";
        EXPECT_TRUE(host::headless::State(HostWindow()).textInput) << "the field has the keys again";
        // Closes a menu that a failed case has left open, so that the next case does not start
        // with it.
        pm::CloseContextMenu();
        Pump();
    }
    // A control that takes no text has the keys back: the host stops typing text.
    WinSetFocus(HWND_DESKTOP, control);
    Pump();
    // The baseline for the two checks after it: with the focus on a control that takes no text,
    // the flag is off, so what turns it on next is the menu.
    EXPECT_FALSE(host::headless::State(HostWindow()).textInput);
    pm::OpenContextMenu(control, 40, 300, pm::ContextMenuOptions{});
    Pump();
    EXPECT_TRUE(host::headless::State(HostWindow()).textInput) << "the menu takes typed text";
    pm::CloseContextMenu();
    Pump();
    EXPECT_FALSE(host::headless::State(HostWindow()).textInput) << "and gives it up with the keys";
    WinDestroyWindow(field);
}

// --- the program's own items ----------------------------------------------

TEST_F(ContextMenu, ProgramItemsOfBothTextControlsGoToTheOwnerAndKeepTheirAttributes) {
    constexpr USHORT kStop = 900, kDone = 901;
    for (PCSZ cls : {WC_MLE, WC_ENTRYFIELD}) {
        SCOPED_TRACE(cls);
        // A new control for each class, as large as the frame so that it covers the fixture's own.
        // Its items and their attributes start empty and are not carried from one class to the
        // next.
        HWND text = WinCreateWindow(client, cls, "", WS_VISIBLE, 0, 0, kFrameCx, kFrameCy, client, HWND_TOP, 20,
                                    nullptr, nullptr);
        ASSERT_TRUE(WinAddContextMenuItem(text, kStop, "Stop"));
        ASSERT_TRUE(WinAddContextMenuItem(text, kDone, "Done"));
        // An id may be used once per control, as it is what the owner gets and what the attributes
        // are set by. Likewise 902, which was never added, cannot be given an attribute.
        EXPECT_FALSE(WinAddContextMenuItem(text, kStop, "Stop again"));
        EXPECT_FALSE(WinSetContextMenuItemAttr(text, 902, MIA_CHECKED, MIA_CHECKED));
        auto open = [&] {
            WinSendMsg(text, WM_CONTEXTMENU, MPFROM2SHORT(40, 300), MPVOID);
            Pump();
            ASSERT_TRUE(IsOpen());
        };
        // Last, behind a separator of their own.
        open();
        // The reference is into the open menu and is not used after the click on Stop below, which
        // closes it.
        const std::vector<pm::menu::Item>& items = *LevelAt(0).items;
        // At least four items must be there before the last four are read by counting back from
        // the end.
        ASSERT_GE(items.size(), 4u);
        EXPECT_EQ(items[items.size() - 1].label, "Done");
        EXPECT_EQ(items[items.size() - 2].label, "Stop");
        EXPECT_TRUE(items[items.size() - 3].separator);
        EXPECT_EQ(items[items.size() - 4].label, "Default font and colours");

        ownerCommands.clear();
        ClickItem(0, "Stop");
        EXPECT_FALSE(IsOpen());
        EXPECT_EQ(ownerCommands, (std::vector<OwnerCommand>{{kStop, CMDSRC_MENU}}));

        // Disabled: grey, and neither the mouse nor the keys choose it.
        ASSERT_TRUE(WinSetContextMenuItemAttr(text, kStop, MIA_DISABLED, MIA_DISABLED));
        open();
        ClickItem(0, "Stop");
        EXPECT_TRUE(IsOpen());
        // End goes to the last item, Done, and Up goes on from there. It has to pass over the
        // disabled Stop and the separator, so neither Stop nor Done is highlighted afterwards.
        InjectKey(VK_END);
        InjectKey(VK_UP);
        Pump();
        EXPECT_NE(LevelAt(0).highlighted, pm::menu::FindItem(LevelAt(0), "Stop"));
        EXPECT_NE(LevelAt(0).highlighted, pm::menu::FindItem(LevelAt(0), "Done"));
        pm::CloseContextMenu();
        Pump();
        // The one command is still that of the first choice, so neither the click nor the keys
        // sent another.
        EXPECT_EQ(ownerCommands.size(), 1u);

        // Checked: a mark beside it, and only there; the other attribute stays.
        auto inkInCheckColumn = [&](const char* label) {
            open();
            Pump();
            const Level& level = LevelAt(0);
            RECTL r = level.layout.items.at(std::size_t(pm::menu::FindItem(level, label)));
            // The level's own drawing surface, which has the same coordinates as the rectangles of
            // its layout, so no origin has to be added.
            const gpi::Surface& surface = pm::Find(level.hwnd)->backing.Framebuffer();
            int dark = 0;
            for (LONG y = r.yBottom; y < r.yTop; ++y)
                for (LONG x = r.xLeft; x < r.xLeft + pm::menu::Current()->metrics.checkColumn; ++x)
                    if ((surface.Row(int(y))[x] & 0xFF) < 0x80) ++dark;
            pm::CloseContextMenu();
            Pump();
            return dark;
        };
        // Nothing dark may be there beforehand, or the count after checking would prove nothing.
        EXPECT_EQ(inkInCheckColumn("Done"), 0);
        ASSERT_TRUE(WinSetContextMenuItemAttr(text, kDone, MIA_CHECKED, MIA_CHECKED));
        EXPECT_GT(inkInCheckColumn("Done"), 0);
        // The third argument names the attribute to change and the fourth its new value, so this
        // enables Stop again and leaves other attributes alone.
        ASSERT_TRUE(WinSetContextMenuItemAttr(text, kStop, MIA_DISABLED, 0));
        open();
        EXPECT_TRUE((*LevelAt(0).items)[std::size_t(pm::menu::FindItem(LevelAt(0), "Done"))].checked);
        EXPECT_TRUE((*LevelAt(0).items)[std::size_t(pm::menu::FindItem(LevelAt(0), "Stop"))].enabled);
        ClickItem(0, "Done");
        Pump();
        // The list still begins with the command from Stop, so only its last entry is compared.
        EXPECT_EQ(ownerCommands.back(), (OwnerCommand{kDone, CMDSRC_MENU}));
        WinDestroyWindow(text);
    }
    // Only the text controls take items.
    EXPECT_FALSE(WinAddContextMenuItem(control, kStop, "Stop"));
}

}  // namespace
