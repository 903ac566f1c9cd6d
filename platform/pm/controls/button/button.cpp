// The push button (WC_BUTTON with BS_PUSHBUTTON): clicked by the mouse
// (pressed and released over it), by Space (pressed and released while it
// has the focus), by Enter while it has the focus, or by BM_CLICK; a click
// posts WM_COMMAND to its owner.  Enter and Escape elsewhere in a dialog
// are the dialog's (WinDefDlgProc).
#include "platform/pm/controls/button/button_state.h"
#include "platform/pm/core/standard_classes.h"

namespace pm::button {

// Null both for an unknown window and for one whose state is not yet made or already freed, so
// callers need only the one test.
ButtonState* StateOf(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? static_cast<ButtonState*>(w->control) : nullptr;
}

namespace {

ULONG StyleOf(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->style : 0;
}

bool Disabled(HWND hwnd) { return (StyleOf(hwnd) & WS_DISABLED) != 0; }

// Allocates the state that Destroy later frees; a TRUE result from WM_CREATE stops the window's
// creation, FALSE lets it go on.
MRESULT Create(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return MRFROMLONG(TRUE);
    w->control = new ButtonState;
    return MRFROMLONG(FALSE);
}

void Destroy(HWND hwnd) {
    Window* w = Find(hwnd);
    auto* s = w ? static_cast<ButtonState*>(w->control) : nullptr;
    if (!s) return;
    // Capture is given up only while this window still holds it, so another window's capture is
    // left alone.
    if (s->tracking && WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
    w->control = nullptr;
    delete s;
}

// Repaints only on a real change, so repeated mouse moves or a held key's repeats cost nothing.
void Hilite(HWND hwnd, ButtonState& s, bool on) {
    if (s.hilited == on) return;
    s.hilited = on;
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// Every way of clicking ends here, so this one test keeps a disabled button silent. The command is
// posted, not sent: the owner acts on it later, outside the button's own handler.
void Click(HWND hwnd, bool byPointer) {
    Window* w = Find(hwnd);
    if (!w || Disabled(hwnd)) return;
    WinPostMsg(w->owner, WM_COMMAND, MPFROMSHORT(USHORT(w->id)), MPFROM2SHORT(CMDSRC_PUSHBUTTON, byPointer));
}

bool Inside(HWND hwnd, MPARAM mp1) {
    Window* w = Find(hwnd);
    // The SHORT casts keep the sign: under capture the pointer can be left of or below the window,
    // where 0xFFFF must read as -1 and not 65535. The far edges are exclusive, so a width of 80
    // takes x from 0 to 79.
    const LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
    return w && x >= 0 && y >= 0 && x < w->cx && y < w->cy;
}

MRESULT ButtonDown(HWND hwnd, ButtonState& s) {
    if (Disabled(hwnd)) return MRFROMLONG(TRUE);
    if (!(StyleOf(hwnd) & BS_NOPOINTERFOCUS) && WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
    // With capture, the moves and the release arrive here even when the pointer has left the
    // button; MouseMove and ButtonUp act only while tracking is set.
    s.tracking = true;
    WinSetCapture(HWND_DESKTOP, hwnd);
    Hilite(hwnd, s, true);
    return MRFROMLONG(TRUE);
}

MRESULT MouseMove(HWND hwnd, ButtonState& s, MPARAM mp1) {
    if (s.tracking) Hilite(hwnd, s, Inside(hwnd, mp1));
    return MRFROMLONG(TRUE);
}

MRESULT ButtonUp(HWND hwnd, ButtonState& s, MPARAM mp1) {
    // A release whose press did not start on this button is no click.
    if (!s.tracking) return MRFROMLONG(TRUE);
    s.tracking = false;
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
    Hilite(hwnd, s, false);
    if (Inside(hwnd, mp1)) Click(hwnd, true);
    return MRFROMLONG(TRUE);
}

// Space clicks on its release, Enter on its press; typed blanks are Space's
// own.  Other keys go to the owner (Tab, arrows, Escape for the dialog).
MRESULT Key(HWND hwnd, ButtonState& s, MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    if (flags & (KC_CTRL | KC_ALT)) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    // A character without a virtual key: a blank is swallowed, since Space acts through its
    // virtual key below, and other characters go to the default procedure.
    if ((flags & KC_CHAR) && !(flags & KC_VIRTUALKEY)) {
        if (LONGFROMMP(mp2) == ' ') return MRFROMLONG(TRUE);
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    // Zero matches neither Space nor Enter, so such a key falls through to the default procedure.
    const USHORT vk = (flags & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
    const bool up = flags & KC_KEYUP;
    if (vk == VK_SPACE) {
        if (!up && !Disabled(hwnd)) {
            s.spaceDown = true;
            // Auto-repeat comes through here again harmlessly: the flag is already set and Hilite
            // sees no change.
            Hilite(hwnd, s, true);
        } else if (up && s.spaceDown) {
            s.spaceDown = false;
            Hilite(hwnd, s, false);
            Click(hwnd, false);
        }
        return MRFROMLONG(TRUE);
    }
    if (vk == VK_NEWLINE || vk == VK_ENTER) {
        if (!up) Click(hwnd, false);
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

void Focus(HWND hwnd, ButtonState& s, bool gained) {
    s.focused = gained;
    // Losing the focus abandons a half-made Space click: with spaceDown cleared, a later release
    // does nothing.
    if (!gained && s.spaceDown) {
        s.spaceDown = false;
        Hilite(hwnd, s, false);
    }
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// The default mark lives in the window's style bits, not in ButtonState.
MRESULT SetDefault(HWND hwnd, bool on) {
    Window* w = Find(hwnd);
    if (!w) return MRFROMLONG(FALSE);
    w->style = on ? (w->style | BS_DEFAULT) : (w->style & ~BS_DEFAULT);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMLONG(TRUE);
}

MRESULT SetParams(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    // The default procedure goes first, so the repaint follows whatever it changed; its result is
    // passed back as it is.
    MRESULT r = WinDefWindowProc(hwnd, WM_SETWINDOWPARAMS, mp1, mp2);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return r;
}

}  // namespace

MRESULT ButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Must precede the state lookup, as no state exists until Create has run.
    if (msg == WM_CREATE) return Create(hwnd);
    ButtonState* ps = StateOf(hwnd);
    if (!ps) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    ButtonState& s = *ps;
    switch (msg) {
    // The state is deleted here, so s must not be used afterwards.
    case WM_DESTROY: Destroy(hwnd); return MRFROMLONG(0);
    case WM_PAINT: Paint(hwnd, s); return MRFROMLONG(0);
    // FALSE tells the system not to erase the background; Paint has to cover the whole window.
    case WM_ERASEBACKGROUND: return MRFROMLONG(FALSE);
    case WM_CALCVALIDRECTS: return MRFROMLONG(CVR_REDRAW);
    case WM_PRESPARAMCHANGED:
    case WM_SIZE: WinInvalidateRect(hwnd, nullptr, FALSE); return MRFROMLONG(0);
    case WM_SETFOCUS: Focus(hwnd, s, LONGFROMMP(mp2) != FALSE); return MRFROMLONG(0);
    // The second and third presses of a quick series arrive as these messages, and each counts as
    // a press of its own.
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON1TRIPLECLK: return ButtonDown(hwnd, s);
    case WM_MOUSEMOVE: return MouseMove(hwnd, s, mp1);
    case WM_BUTTON1UP: return ButtonUp(hwnd, s, mp1);
    case WM_CHAR: return Key(hwnd, s, mp1, mp2);
    case WM_SETWINDOWPARAMS: return SetParams(hwnd, mp1, mp2);
    case BM_CLICK: Click(hwnd, false); return MRFROMLONG(TRUE);
    case BM_QUERYHILITE: return MRFROMLONG(s.hilited);
    case BM_SETHILITE: {
        // Read before Hilite overwrites it, because the caller gets the former state.
        const bool was = s.hilited;
        Hilite(hwnd, s, LONGFROMMP(mp1) != FALSE);
        return MRFROMLONG(was);
    }
    case BM_SETDEFAULT: return SetDefault(hwnd, LONGFROMMP(mp1) != FALSE);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::button

void pm::RegisterButtonClass() { WinRegisterClass(0, WC_BUTTON, button::ButtonWndProc, 0, 0); }
