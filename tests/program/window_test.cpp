// The console window as the window system builds and lays it out.
#include <thread>
#include <vector>

#include "platform/pm/controls/menu/context_menu.h"
#include "platform/pm/core/window.h"
#include "tests/program/console_fixture.h"

namespace {

using test::Console;
using test::PumpPending;
using test::PumpUntil;

// Loads the console dialog and checks the order of its first messages, its size and layout, its
// context menu and its end. Two recording procedures note a message in events and pass it on to
// the real procedure, so the window behaves as usual. A test that uses them clears events, sets
// pfnClientProc and registers the recorder before WinLoadDlg, then registers the real procedure
// again. The other tests start with Open.
std::vector<std::string> events;  // what the recording procedures saw, in order
// Must be set before a window of the recording class is created, since the recorder calls through
// it for each message.
PFNWP pfnClientProc = nullptr;

// Notes the message before passing it on, so events holds the order of arrival. The output text is
// copied, as events is read long after the message is done.
MRESULT RecordingClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) events.push_back("client WM_CREATE");
    if (msg == UM_LOADSETTINGS) events.push_back("UM_LOADSETTINGS");
    if (msg == UM_OUTPUT) events.push_back(std::string("UM_OUTPUT ") + static_cast<PCHAR>(PVOIDFROMMP(mp1)));
    return pfnClientProc(hwnd, msg, mp1, mp2);
}

// WM_INITDLG brings WinLoadDlg's create parameter in mp2, here the title. The controls are
// children of the client, not of the frame, hence the lookup in two steps.
MRESULT RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        HWND client = WinWindowFromID(hwnd, FID_CLIENT);
        bool children = WinWindowFromID(client, ID_OUTPUT) && WinWindowFromID(client, ID_INPUT);
        events.push_back(std::string("frame WM_INITDLG ") + static_cast<PCSZ>(PVOIDFROMMP(mp2)) +
                         (children ? " with children" : " without children"));
    }
    return ConsoleDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(Console, CreateComesDuringLoadingAndInitDialogAfterTheChildren) {
    events.clear();
    pfnClientProc = ClientWndProc;
    // Registering the class again makes the client created by this load use the recorder.
    WinRegisterClass(0, CLIENT_CLASS, RecordingClientProc, 0, 0);
    hwndFrame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, RecordingDlgProc, 0, ID_CONSOLE, const_cast<char*>("title"));
    // Later windows get the real procedure again, while the client already created keeps the
    // recorder.
    WinRegisterClass(0, CLIENT_CLASS, ClientWndProc, 0, 0);
    ASSERT_NE(hwndFrame, 0u);
    ++readers;
    // UM_LOADSETTINGS is absent: it has not reached the client when WinLoadDlg returns, and comes
    // only once messages are dispatched.
    std::vector<std::string> expected = {"client WM_CREATE", "frame WM_INITDLG title with children"};
    EXPECT_EQ(events, expected);
    char title[64];
    WinQueryWindowText(hwndFrame, sizeof title, title);
    EXPECT_STREQ(title, "title");
}

TEST_F(Console, OutputWrittenBeforeTheLoopRunsComesAfterTheSettings) {
    events.clear();
    pfnClientProc = ClientWndProc;
    WinRegisterClass(0, CLIENT_CLASS, RecordingClientProc, 0, 0);
    hwndFrame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, ConsoleDlgProc, 0, ID_CONSOLE, const_cast<char*>("t"));
    WinRegisterClass(0, CLIENT_CLASS, ClientWndProc, 0, 0);
    ASSERT_NE(hwndFrame, 0u);
    ++readers;
    // As while the command processor runs: output arrives, nothing is dispatched.
    WriteOutput("one\n");
    // Pumps until an entry starting with UM_OUTPUT has been recorded.
    ASSERT_TRUE(PumpUntil([] {
        return std::find_if(events.begin(), events.end(), [](auto& e) { return e.rfind("UM_OUTPUT", 0) == 0; }) !=
               events.end();
    }));
    // Entry 0 is the client's WM_CREATE. The frame uses the plain ConsoleDlgProc here, so no
    // WM_INITDLG entry comes between.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[1], "UM_LOADSETTINGS");
    EXPECT_EQ(events[2], "UM_OUTPUT one\n");
}

TEST_F(Console, OpensAtTheBottomLeftAtAThirdOfTheScreen) {
    Open();
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(hwndFrame, &swp));
    EXPECT_EQ(swp.x, 0);
    EXPECT_EQ(swp.y, 0);
    EXPECT_EQ(swp.cx, 1920 / 3);
    EXPECT_EQ(swp.cy, 1080 / 3);
    // The host's window must agree with what the frame reports, not just the frame's own record.
    auto state = host::headless::State(pm::Find(hwndFrame)->hostWindow);
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(state.geometry.x, 0);
    EXPECT_EQ(state.geometry.y, 0);
    EXPECT_EQ(state.geometry.cx, 640);
    EXPECT_EQ(state.geometry.cy, 360);
    EXPECT_EQ(state.iconWidth, 32);
    EXPECT_EQ(state.iconHeight, 32);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndInput);
}

struct LayoutCase {
    LONG cx, cy;       // frame size
    const char* font;  // input font, nullptr for the default
};

TEST_F(Console, InputLineIsOneEmHighAtTheBottomAndThePaneTakesTheRest) {
    Open();
    // The cases run on one window and a font once set stays, so the default font has to come
    // first.
    const LayoutCase cases[] = {
        {640, 360, nullptr},
        {300, 200, "24.DejaVu Sans Mono"},
        {1000, 50, "8.DejaVu Sans"},
        {200, 20, "12.DejaVu Sans Mono"},  // lower than the em plus one: the pane gets nothing
        {200, 5, "30.DejaVu Sans Mono"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy) + " " + (c.font ? c.font : "default"));
        if (c.font) WinSetPresParam(hwndInput, PP_FONTNAMESIZE, ULONG(strlen(c.font) + 1), const_cast<char*>(c.font));
        WinSetWindowPos(hwndFrame, 0, 0, 0, c.cx, c.cy, SWP_SIZE);
        PumpPending();
        FONTMETRICS fm;
        HPS hps = WinGetPS(hwndInput);
        GpiQueryFontMetrics(hps, sizeof fm, &fm);
        WinReleasePS(hps);
        // The expected layout follows the measured em. If it were 16, a frame of 360 would put the
        // pane at y 17 with a height of 360 - 16 - 1 = 343.
        LONG h = fm.lEmHeight;
        ASSERT_GT(h, 0);
        SWP in, out;
        WinQueryWindowPos(hwndInput, &in);
        WinQueryWindowPos(hwndOutput, &out);
        EXPECT_EQ(in.x, 0);
        EXPECT_EQ(in.y, 0);
        EXPECT_EQ(in.cx, c.cx);
        EXPECT_EQ(in.cy, h);
        EXPECT_EQ(out.x, 0);
        EXPECT_EQ(out.y, h + 1);
        EXPECT_EQ(out.cx, c.cx);
        // The input line keeps its full em even in a frame 5 high; the pane stops at 0 and does
        // not go negative.
        EXPECT_EQ(out.cy, std::max<LONG>(c.cy - h - 1, 0));
    }
}

TEST_F(Console, ARightClickOnEitherControlOpensTheContextMenu) {
    Open();
    for (HWND control : {hwndOutput, hwndInput}) {
        WinSendMsg(control, WM_CONTEXTMENU, MPFROM2SHORT(5, 5), MPVOID);
        // The open menu takes the focus, which is how the test finds its handle.
        HWND menu = WinQueryFocus(HWND_DESKTOP);
        ASSERT_NE(pm::Find(menu), nullptr);
        EXPECT_EQ(pm::Find(menu)->cls->name, "#MENU");
        EXPECT_EQ(pm::Find(menu)->popupOf, hwndFrame) << "a pop-up over the frame";
        // The one child is the client.
        EXPECT_EQ(pm::Find(hwndFrame)->children.size(), 1u) << "nothing drawn inside the frame";
        pm::CloseContextMenu();
        PumpPending();
        EXPECT_EQ(pm::Find(menu), nullptr);
    }
}

TEST_F(Console, ClosingTheFrameSavesAndEndsTheLoop) {
    Open();
    WinPostMsg(hwndFrame, WM_CLOSE, MPVOID, MPVOID);
    QMSG qmsg;
    int dispatched = 0;
    // WinGetMsg returns false on WM_QUIT. The limit of 1000 ends the test if that never comes, and
    // the check on qmsg.msg then fails.
    while (WinGetMsg(0, &qmsg, 0, 0, 0) && dispatched < 1000) {
        WinDispatchMsg(0, &qmsg);
        ++dispatched;
    }
    EXPECT_EQ(qmsg.msg, ULONG(WM_QUIT));
    ULONG cb = 0;
    EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "MERVOLAT", "POSITION", &cb));
    EXPECT_EQ(cb, 36u);
}

}  // namespace
