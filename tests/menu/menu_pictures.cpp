// A tool, not a test: draws the context menu as a user meets it and writes
// each picture as a PNG, for a look at it by eye.
//   build/tests/menu/menu_pictures DIR
#include <cstdio>
#include <string>

#include "platform/api/platform.h"
#include "platform/pm/controls/menu/context_menu.h"
#include "platform/pm/controls/menu/menu_state.h"
#include "platform/pm/core/window.h"
#include "tests/support/headless_window.h"
#include "tests/support/surface_png.h"

namespace {

// Builds a headless frame holding a read-only MLE above an entry field, opens context menus over
// both and saves the screen as a PNG at each stage. Clicks are sent as button messages straight to
// the menu's windows, and messages are pumped after each click and before each save. The steps in
// main build on each other, since a picture shows whatever menu and text the earlier steps left.
constexpr LONG kFrameCx = 480, kFrameCy = 420;

std::string outDir;
test::HeadlessFrame shown;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // TRUE asks PM to fill the background itself, so this class needs no painting code.
    if (msg == WM_ERASEBACKGROUND) return MRFROMLONG(TRUE);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void Save(const std::string& name) {
    test::Pump();
    test::WritePng(outDir + "/" + name + ".png", shown.State().screen);
    std::printf("%s/%s.png\n", outDir.c_str(), name.c_str());
}

// Clicks the item with this label on the menu level at depth, as the mouse would.
bool Click(std::size_t depth, const std::string& label) {
    pm::menu::Session* session = pm::menu::Current();
    if (!session || depth >= session->levels.size()) return false;
    pm::menu::Level& level = *session->levels[depth];
    int item = pm::menu::FindItem(level, label);
    if (item < 0) return false;
    RECTL r = pm::menu::ItemRectInFrame(level, item);
    POINTL o = pm::OriginInTopLevel(pm::Find(level.hwnd));
    // The item's centre is in frame coordinates, so the level window's origin is subtracted to get
    // the window-relative point that mouse messages carry. An item spanning x 100 to 200 in a
    // level at x 90 is hit at 60.
    MPARAM at =
        MPFROM2SHORT(USHORT(SHORT((r.xLeft + r.xRight) / 2 - o.x)), USHORT(SHORT((r.yBottom + r.yTop) / 2 - o.y)));
    // Copied out because the button messages may end the level, after which the reference must not
    // be used.
    HWND hwnd = level.hwnd;
    WinSendMsg(hwnd, WM_BUTTON1DOWN, at, MPFROM2SHORT(HT_NORMAL, 0));
    // The release is sent only if the press left this window a menu level.
    if (pm::menu::LevelOf(hwnd)) WinSendMsg(hwnd, WM_BUTTON1UP, at, MPFROM2SHORT(HT_NORMAL, 0));
    test::Pump();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    outDir = argv[1];
    test::StartHeadless();
    WinRegisterClass(0, "MenuPicturesClient", ClientProc, 0, 0);
    shown = test::MakeFrame("MenuPicturesClient", "menu", 100, 100, kFrameCx, kFrameCy);
    WinShowWindow(shown.frame, TRUE);

    // Over the real controls, as the console window has them.
    HWND mle = WinCreateWindow(shown.client, WC_MLE, "", WS_VISIBLE | MLS_READONLY | MLS_VSCROLL, 0, 40, kFrameCx,
                               kFrameCy - 40, shown.client, HWND_TOP, 20, nullptr, nullptr);
    // The field fills the bottom 40 units and the MLE starts at y 40 with height 420 - 40 = 380,
    // so they don't overlap.
    HWND field = WinCreateWindow(shown.client, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 0, 0, kFrameCx, 40,
                                 shown.client, HWND_TOP, 21, nullptr, nullptr);
    WinSendMsg(mle, MLM_INSERT, MPFROMP("line one of the output\nline two\n"), MPVOID);
    WinSetWindowText(field, "typed input");
    WinSetFocus(HWND_DESKTOP, field);
    test::Pump();
    pm::OpenContextMenu(mle, 60, 300, pm::ContextMenuOptions{true, false, false, true});
    Save("over-controls");
    WinSendMsg(mle, MLM_INSERT, MPFROMP("more output that arrives while the menu is open\n"), MPVOID);
    Save("over-controls-output");
    // Dark blue sits on level 1, which exists only once Background has opened it, so a failed
    // first click skips the second.
    bool ok = Click(0, "Background") && Click(1, "Dark blue");
    Save("after-choice");

    pm::OpenContextMenu(field, 40, 30, pm::ContextMenuOptions{true, true, true, true});
    Save("menu");
    // Click stands before ok so that it still runs after an earlier failure.
    ok = Click(0, "Font") && ok;
    Save("font");
    pm::CloseContextMenu();
    // x is 480 - 40 = 440, leaving little room to the right for the submenu.
    pm::OpenContextMenu(mle, kFrameCx - 40, 300, pm::ContextMenuOptions{});
    ok = Click(0, "Background") && ok;
    Save("background-left");
    pm::CloseContextMenu();
    WinDestroyWindow(shown.frame);
    return ok ? 0 : 1;
}
