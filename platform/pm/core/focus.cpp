// The keyboard focus, the active frame and the mouse capture.
#include "platform/pm/core/registry.h"
#include "platform/pm/core/window.h"

namespace pm {

namespace {
HWND focus = 0;    // the window that gets keys
HWND active = 0;   // the frame the host has given the keyboard, 0 none of ours
HWND capture = 0;  // the window that gets the mouse, 0 for the one under it
}  // namespace

void ForgetFocusAndCapture(HWND hwnd) {
    if (focus == hwnd) focus = 0;
    if (capture == hwnd) capture = 0;
    if (active == hwnd) active = 0;
    for (HWND h : TopLevelWindows())
        if (Window* t = Find(h); t && t->focusChild == hwnd) t->focusChild = 0;
}

static void MoveFocus(HWND to) {
    HWND from = focus;
    if (from == to) return;
    focus = to;
    if (Window* w = Find(to))
        if (Window* top = TopLevel(w)) top->focusChild = to;
    if (Find(from)) WinSendMsg(from, WM_SETFOCUS, MPFROMHWND(to), MPFROMLONG(FALSE));
    if (Find(to)) WinSendMsg(to, WM_SETFOCUS, MPFROMHWND(from), MPFROMLONG(TRUE));
    AccessStatesChanged(from);
    AccessStatesChanged(to);
}

// The frame became the active window: its remembered focus window gets the keys.
void ActivateFrame(Window* top) {
    active = top->hwnd;
    AccessActivated(top, true);
    WinSendMsg(top->hwnd, WM_ACTIVATE, MPFROMLONG(TRUE), MPVOID);
    MoveFocus(top->focusChild && Find(top->focusChild) ? top->focusChild : top->hwnd);
    AccessFocusAfterActivation(top);
}

// The host took the keyboard away: the focus window hears of it, and gets
// the focus back when the frame is active again.
void DeactivateFrame(Window* top) {
    HWND keep = top->focusChild;
    if (focus && FrameOfWindow(Find(focus)) == top) MoveFocus(0);
    top->focusChild = keep;
    if (active == top->hwnd) active = 0;
    AccessActivated(top, false);
    WinSendMsg(top->hwnd, WM_ACTIVATE, MPFROMLONG(FALSE), MPVOID);
}

}  // namespace pm

using namespace pm;

BOOL WinSetFocus(HWND, HWND hwnd) {
    if (hwnd && !Find(hwnd)) return FALSE;
    MoveFocus(hwnd);
    return TRUE;
}

HWND WinQueryFocus(HWND) { return focus; }

HWND WinQueryActiveWindow(HWND) { return active; }

BOOL WinSetCapture(HWND, HWND hwnd) {
    if (hwnd && !Find(hwnd)) return FALSE;
    capture = hwnd;
    return TRUE;
}

HWND WinQueryCapture(HWND) { return capture; }
