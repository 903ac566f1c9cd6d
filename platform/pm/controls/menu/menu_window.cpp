// The "#MENU" class: one window for the menu and one for each open submenu.
#include "platform/pm/controls/menu/menu_state.h"

namespace pm::menu {

namespace {

bool InSession(const Session& s, HWND hwnd) {
    for (const auto& level : s.levels)
        if (level->hwnd == hwnd) return true;
    return false;
}

MRESULT OnPaint(HWND hwnd) {
    Session* s = Current();
    Level* level = LevelOf(hwnd);
    if (!s || !level) {
        WinEndPaint(WinBeginPaint(hwnd, 0, nullptr));
        return MRFROMLONG(0);
    }
    // A frame that changed size has the menu in a place that no longer fits.
    if (Window* frame = Find(s->frame); frame && (frame->cx != s->frameCx || frame->cy != s->frameCy))
        WinPostMsg(s->levels.front()->hwnd, WM_MENU_CLOSE, MPFROMLONG(kCloseNow), MPVOID);
    Paint(hwnd, *level, s->metrics, s->showMnemonics);
    return MRFROMLONG(0);
}

// A click on an item through the bus: chosen as Enter chooses the
// highlighted item (a submenu opener opens its submenu).
MRESULT OnAccessPress(HWND hwnd, ULONG index) {
    Session* s = Current();
    Level* level = LevelOf(hwnd);
    if (!s || s->closing || !level || !InSession(*s, hwnd) || index >= level->items->size()) return MRFROMLONG(0);
    SetHighlight(*level, int(index));
    Choose(*s, *level, int(index));
    return MRFROMLONG(0);
}

// While a level has the keys its frame's host window takes typed text (the
// control that had the keys stopped it), so that a letter comes in as the
// layout types it, in any script, for the mnemonics.  Losing the keys to
// another window (or the frame losing them) ends the menu, once the window
// system is done moving the focus.
MRESULT OnFocus(HWND hwnd, HWND other, bool gaining) {
    Session* s = Current();
    if (!s) return MRFROMLONG(0);
    if (gaining) {
        Window* frame = FrameOfWindow(Find(hwnd));
        if (!s->textInput && frame && frame->hostWindow) {
            s->textInput = frame->hostWindow;
            SetHostTextInput(s->textInput, true);
        }
        ReportFocus(*s);
        return MRFROMLONG(0);
    }
    if (IsMenuWindow(other)) return MRFROMLONG(0);
    if (s->textInput) SetHostTextInput(s->textInput, false);
    s->textInput = 0;
    if (!s->closing) WinPostMsg(hwnd, WM_MENU_CLOSE, MPFROMLONG(kCloseUnlessFocused), MPVOID);
    return MRFROMLONG(0);
}

MRESULT MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE:
        if (Level* level = static_cast<Level*>(PVOIDFROMMP(mp1))) {
            level->hwnd = hwnd;
            WinSetWindowPtr(hwnd, QWL_USER, level);
            if (Session* s = Current()) ReportLevel(*s, *level);
        }
        return MRFROMLONG(FALSE);
    case WM_PAINT: return OnPaint(hwnd);
    case WM_MOUSEMOVE:
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON1TRIPLECLK:
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
    case WM_BUTTON2DBLCLK:
    case WM_BUTTON3DOWN:
    case WM_BUTTON3UP:
    case WM_BUTTON3DBLCLK: return OnMouse(hwnd, msg, mp1);
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL: return MRFROMLONG(TRUE);             // the menu is modal: nothing reaches the windows below
    case WM_CHAR: OnKey(mp1, mp2); return MRFROMLONG(TRUE);  // every key is the menu's while it is open
    case WM_TIMER:
        if (LONGFROMMP(mp1) == kHoverTimer) {
            WinStopTimer(0, hwnd, kHoverTimer);
            if (Level* level = LevelOf(hwnd); level && Current()) OnHoverTimer(*level);
        }
        return MRFROMLONG(0);
    case WM_SETFOCUS: return OnFocus(hwnd, HWNDFROMMP(mp1), LONGFROMMP(mp2) != 0);
    case WM_ACCESSITEMBOX:
        if (Level* level = LevelOf(hwnd))
            return MRFROMLONG(ItemBox(*level, ULONG(LONGFROMMP(mp1)), static_cast<RECTL*>(PVOIDFROMMP(mp2))));
        return MRFROMLONG(FALSE);
    case WM_ACCESSPRESS: return OnAccessPress(hwnd, ULONG(LONGFROMMP(mp1)));
    case WM_MENU_CLOSE:
        if (Session* s = Current(); s && InSession(*s, hwnd))
            if (LONGFROMMP(mp1) == kCloseNow || !IsMenuWindow(WinQueryFocus(HWND_DESKTOP))) CloseAll();
        return MRFROMLONG(0);
    case WM_DESTROY:
        // Destroyed from outside (its frame is going): the rest of the menu goes too.
        if (Session* s = Current(); s && !s->closing && InSession(*s, hwnd)) CloseAll();
        if (Level* level = LevelOf(hwnd)) ForgetLevel(*level);
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        return MRFROMLONG(0);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void RegisterMenuClass() {
    static bool registered = false;
    if (!registered) registered = WinRegisterClass(0, kMenuClass, MenuWndProc, 0, sizeof(void*)) != FALSE;
}

}  // namespace pm::menu
