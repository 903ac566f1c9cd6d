// What follows every change of the line: scroll, repaint, tell the owner.
// Nothing paints here; changes only invalidate, so many of them between two
// frames cost one paint.
#include <algorithm>

#include "platform/access/access.h"
#include "platform/pm/controls/entryfield/state.h"

namespace pm::entryfield {

ULONG StyleOf(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->style : 0;
}

bool ReadOnly(HWND hwnd) { return (StyleOf(hwnd) & ES_READONLY) != 0; }

void Moved(HWND hwnd, EntryFieldState& s) {
    if (s.typingPaste) {
        s.movedInPaste = true;
        return;
    }
    ScrollToCursor(hwnd, s);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    ReportAccess(hwnd, s);
}

void ReportAccess(HWND hwnd, const EntryFieldState& s) {
    if (!a11y::On()) return;
    // A field that hides its text tells nothing of it.
    a11y::TextIs(hwnd, (StyleOf(hwnd) & ES_UNREADABLE) ? std::string() : s.model.Text());
    a11y::CaretIs(hwnd, s.model.Anchor(), s.model.Cursor());
}

MRESULT CharBox(HWND hwnd, const EntryFieldState& s, long offset, RECTL* box) {
    if (!box || offset < 0) return MRFROMLONG(FALSE);
    const Layout l = LayoutOf(hwnd, s);
    const std::size_t pos = std::min<std::size_t>(std::size_t(offset), s.model.Text().size());
    const int x0 = XOf(l, s, pos);
    const int advance = pos < s.model.Text().size() ? AdvanceAt(l, s, pos) : 1;
    const LONG left = l.area.xLeft - LONG(s.scrollX) + x0;
    *box = RECTL{left, l.lineBottom, left + advance, l.lineTop};
    return MRFROMLONG(TRUE);
}

// The beep alone goes unheard where the desktop mutes it: the field also
// shows the flash colour for a moment.
void Flash(HWND hwnd, EntryFieldState& s) {
    s.flashing = true;
    s.flashShown = false;
    WinStartTimer(0, hwnd, kFlashTimer, kFlashMs);
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// A busy queue may run the timer before the paint: the flash then waits.
void FlashTick(HWND hwnd, EntryFieldState& s) {
    if (!s.flashing || s.flashShown) FlashEnd(hwnd, s);
}

void FlashEnd(HWND hwnd, EntryFieldState& s) {
    WinStopTimer(0, hwnd, kFlashTimer);
    if (!s.flashing) return;
    s.flashing = false;
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

void Edited(HWND hwnd, EntryFieldState& s, EditModel::Result r) {
    Moved(hwnd, s);
    if (r.changed) {
        s.changed = true;
        NotifyOwner(hwnd, EN_CHANGE, MPVOID);
    }
    if (r.overflow) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        Flash(hwnd, s);
        NotifyOwner(hwnd, EN_OVERFLOW, MPVOID);
    }
}

}  // namespace pm::entryfield
