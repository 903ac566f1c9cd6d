// The caret: shown while the field has the focus, solid again on every key
// and click, and blinking after them.  A while after the last input it
// stops blinking and stays solid, and the focus alone does not start it,
// so an idle field wakes nobody up; without the focus there is no caret
// and no timer.
#include "platform/pm/controls/entryfield/state.h"
#include "platform/pm/core/text_controls.h"

namespace pm::entryfield {

void InvalidateCaret(HWND hwnd, const EntryFieldState& s) {
    RECTL r = CaretRect(LayoutOf(hwnd, s), s);
    WinInvalidateRect(hwnd, &r, FALSE);
}

void CaretFocus(HWND hwnd, EntryFieldState& s, bool gained) {
    s.focused = gained;
    s.caretOn = gained;
    s.lastInput = Now();
    s.blinking = false;
    WinStopTimer(0, hwnd, kBlinkTimer);
    TextInputFollowsFocus(hwnd, gained, s.textInputHost);
    InvalidateCaret(hwnd, s);
}

void CaretInput(HWND hwnd, EntryFieldState& s) {
    if (!s.focused) return;
    s.lastInput = Now();
    if (!s.caretOn) {
        s.caretOn = true;
        InvalidateCaret(hwnd, s);
    }
    s.blinking = true;
    WinStartTimer(0, hwnd, kBlinkTimer, kBlinkMs);  // restarts the phase
}

void CaretTick(HWND hwnd, EntryFieldState& s) {
    if (!s.focused || ULONG(Now() - s.lastInput) >= kBlinkIdleStopMs) {
        WinStopTimer(0, hwnd, kBlinkTimer);
        s.blinking = false;
        if (s.caretOn == s.focused) return;
        s.caretOn = s.focused;
    } else {
        s.caretOn = !s.caretOn;
    }
    InvalidateCaret(hwnd, s);
}

}  // namespace pm::entryfield
