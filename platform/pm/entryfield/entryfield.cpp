// The entry field (WC_ENTRYFIELD): a one-line text control.  This file sorts
// the messages and answers the ones about the window and its text; keys,
// mouse, clipboard, caret and painting each have their own file.
#include <algorithm>
#include <cstring>

#include "platform/pm/entryfield/state.h"
#include "platform/text/cluster.h"
#include "platform/pm/fontzoom.h"
#include "platform/pm/menu/context_menu.h"
#include "platform/pm/standard_classes.h"
#include "platform/pm/text_controls.h"

namespace pm::entryfield {

// Null for an unknown handle, before Create has attached the state and after Destroy has detached
// it.
EntryFieldState* StateOf(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? static_cast<EntryFieldState*>(w->control) : nullptr;
}

namespace {

// TRUE tells the window manager to give up the creation. The initial text goes straight into the
// model, so it neither marks the field as changed nor sends EN_CHANGE.
MRESULT Create(HWND hwnd, const CREATESTRUCT* cs) {
    Window* w = Find(hwnd);
    if (!w) return MRFROMLONG(TRUE);
    auto* s = new EntryFieldState;
    if (cs && cs->pszText) s->model.SetText(cs->pszText);
    w->control = s;
    return MRFROMLONG(FALSE);
}

// The caret and the flash are ended while the state they are given still exists. The window's
// pointer is cleared before the delete, so StateOf cannot hand out freed memory.
void Destroy(HWND hwnd) {
    Window* w = Find(hwnd);
    auto* s = w ? static_cast<EntryFieldState*>(w->control) : nullptr;
    if (!s) return;
    // Capture is released only if this window still holds it; another window may have taken it
    // since the drag began.
    if (s->dragging && WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
    if (s->focused) CaretFocus(hwnd, *s, false);
    FlashEnd(hwnd, *s);
    w->control = nullptr;
    delete s;
}

MRESULT SetParams(HWND hwnd, EntryFieldState& s, const WNDPARAMS* wp) {
    if (!wp) return MRFROMLONG(FALSE);
    if (wp->fsStatus & WPM_TEXT) {
        const char* text = wp->pszText ? wp->pszText : "";
        // strnlen stops at the first zero or after cchText bytes, whichever comes first, so the
        // caller's text needs no terminator when cchText gives its length.
        EditModel::Result r = s.model.SetText(std::string_view(text, strnlen(text, wp->cchText)));
        if (r.changed) s.changed = true;
        s.scrollX = 0;
        Moved(hwnd, s);
        // Sent last, when text and scroll position are settled, because the owner may query the
        // field while it handles the message. Setting the text it already has sends nothing.
        if (r.changed) NotifyOwner(hwnd, EN_CHANGE, MPVOID);
    }
    return MRFROMLONG(TRUE);
}

MRESULT Command(HWND hwnd, EntryFieldState& s, USHORT id) {
    switch (id) {
    case CMD_COPY: Copy(hwnd, s); break;
    case CMD_CUT: Cut(hwnd, s); break;
    case CMD_PASTE: Paste(hwnd, s, false); break;
    case CMD_SELECTALL:
        s.model.SelectAll();
        Moved(hwnd, s);
        break;
    default: return MRFROMLONG(FALSE);
    }
    return MRFROMLONG(TRUE);
}

// The first character shown: the first boundary not scrolled off.
std::size_t FirstChar(HWND hwnd, const EntryFieldState& s) {
    // Adds up character widths until the sum reaches scrollX, so a character cut by the left edge
    // does not count as shown. With widths of 10 and scrollX 15 the sums are 10 and 20, and the
    // third character is the answer.
    Layout l = LayoutOf(hwnd, s);
    const std::string& text = s.model.Text();
    std::size_t pos = 0;
    int x = 0;
    while (pos < text.size() && x < s.scrollX) {
        x += AdvanceAt(l, s, pos);
        pos = text::NextCluster(text, pos);
    }
    return pos;
}

void SetFirstChar(HWND hwnd, EntryFieldState& s, std::size_t pos) {
    Layout l = LayoutOf(hwnd, s);
    // An offset past the end of the text counts as the end.
    s.scrollX = XOf(l, s, std::min(pos, s.model.Text().size()));
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

void Focus(HWND hwnd, EntryFieldState& s, bool gained) {
    CaretFocus(hwnd, s, gained);
    WinInvalidateRect(hwnd, nullptr, FALSE);  // the selection changes colour
    NotifyOwner(hwnd, gained ? EN_SETFOCUS : EN_KILLFOCUS, MPVOID);
}

MRESULT OpenMenu(HWND hwnd, EntryFieldState& s, LONG x, LONG y) {
    // Find is used without a null check: the window procedure calls this only after StateOf has
    // found the window.
    ULONG style = Find(hwnd)->style;
    bool selected = s.model.SelectionStart() != s.model.SelectionEnd();
    bool readOnly = (style & ES_READONLY) != 0;
    // The same test as MayCopy in the clipboard code, so the menu and the copy itself agree on
    // when text may leave the field.
    bool copyable = selected && !(style & ES_UNREADABLE);
    OpenContextMenu(hwnd, x, y, ContextMenuOptions{copyable, copyable && !readOnly, !readOnly, !s.model.Text().empty()});
    return MRFROMLONG(TRUE);
}

}  // namespace

// WM_CREATE comes before the state lookup because it makes the state; without state, other
// messages go to the default procedure. In the switch, a return ends the message and a break
// passes it on to the default procedure. WM_DESTROY frees what s refers to, so nothing may touch s
// after Destroy.
MRESULT EntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) return Create(hwnd, static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2)));
    EntryFieldState* ps = StateOf(hwnd);
    if (!ps) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    EntryFieldState& s = *ps;
    switch (msg) {
    case WM_DESTROY:
        Destroy(hwnd);
        return MRFROMLONG(0);
    case WM_PAINT:
        Paint(hwnd, s);
        return MRFROMLONG(0);
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(FALSE);  // the paint covers every pixel
    case WM_CALCVALIDRECTS:
        return MRFROMLONG(CVR_REDRAW);
    case WM_SIZE:
        Moved(hwnd, s);
        return MRFROMLONG(0);
    case WM_PRESPARAMCHANGED:
        // A new font moves every character: scroll again and repaint all.
        Moved(hwnd, s);
        return MRFROMLONG(0);
    case WM_SETFOCUS:
        Focus(hwnd, s, LONGFROMMP(mp2) != FALSE);
        return MRFROMLONG(0);
    case WM_TIMER:
        if (LONGFROMMP(mp1) == kFlashTimer) {
            FlashTick(hwnd, s);
            return MRFROMLONG(0);
        }
        // A timer that is neither the flash nor the blink is left to the default procedure.
        if (LONGFROMMP(mp1) != kBlinkTimer) break;
        CaretTick(hwnd, s);
        return MRFROMLONG(0);
    case WM_CHAR:
        if (IsContextMenuKey(mp1, mp2)) {
            const POINTL at = ContextMenuKeyPoint(hwnd);
            return OpenMenu(hwnd, s, at.x, at.y);
        }
        // Zoom keys are tried first, and OnChar does not see one that was taken.
        if (HandleFontZoomKey(hwnd, mp1, mp2) || LONGFROMMR(OnChar(hwnd, s, mp1, mp2))) return MRFROMLONG(TRUE);
        break;  // the default procedure hands the key to the owner
    // The halves of mp1 are unsigned; the SHORT cast brings back the sign of a point outside the
    // window, so 0xFFFF is -1.
    case WM_CONTEXTMENU: return OpenMenu(hwnd, s, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
    case WM_MOUSEWHEEL:
        if (HandleFontZoomWheel(hwnd, mp1, mp2)) return MRFROMLONG(TRUE);
        break;
    case WM_BUTTON1DOWN: return OnButton1Down(hwnd, s, mp1, mp2);
    case WM_BUTTON1UP: return OnButton1Up(hwnd, s);
    case WM_BUTTON1DBLCLK: return OnButton1DoubleClick(hwnd, s, mp1, false);
    case WM_BUTTON1TRIPLECLK: return OnButton1DoubleClick(hwnd, s, mp1, true);
    case WM_BUTTON3DOWN: return OnButton3Down(hwnd, s, mp1);
    case WM_MOUSEMOVE:
        if (OnMouseMove(hwnd, s, mp1)) return MRFROMLONG(TRUE);
        break;
    case WM_COMMAND: return Command(hwnd, s, SHORT1FROMMP(mp1));
    case WM_SETWINDOWPARAMS: return SetParams(hwnd, s, static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1)));
    case WM_QUERYWINDOWPARAMS: return CopyOutText(s.model.Text(), static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));

    // Asking also resets the flag, so each answer covers the time since the previous query.
    case EM_QUERYCHANGED: {
        const bool was = s.changed;
        s.changed = false;
        return MRFROMLONG(was);
    }
    case EM_QUERYSEL:
        return MPFROM2SHORT(USHORT(s.model.SelectionStart()), USHORT(s.model.SelectionEnd()));
    case EM_SETSEL:
        s.model.Select(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        Moved(hwnd, s);
        return MRFROMLONG(TRUE);
    case EM_SETTEXTLIMIT:
        s.model.SetLimit(LONGFROMMP(mp1));
        return MRFROMLONG(TRUE);
    case EM_CUT:
        Cut(hwnd, s);
        return MRFROMLONG(TRUE);
    case EM_COPY:
        Copy(hwnd, s);
        return MRFROMLONG(TRUE);
    case EM_CLEAR:
        // Nothing goes to the clipboard, so this also works on an ES_UNREADABLE field, where Cut
        // does nothing.
        if (!ReadOnly(hwnd)) Edited(hwnd, s, s.model.DeleteSelection());
        return MRFROMLONG(TRUE);
    case EM_PASTE:
        Paste(hwnd, s, false);
        return MRFROMLONG(TRUE);
    case EM_QUERYFIRSTCHAR: return MRFROMLONG(ULONG(FirstChar(hwnd, s)));
    case EM_SETFIRSTCHAR:
        SetFirstChar(hwnd, s, LONGFROMMP(mp1));
        return MRFROMLONG(TRUE);
    case EM_QUERYREADONLY: return MRFROMLONG(ReadOnly(hwnd));
    case EM_SETREADONLY: {
        const bool was = ReadOnly(hwnd);
        // Only the ES_READONLY bit changes, and the other style bits stay. The old setting is read
        // beforehand because it is the answer. OpenMenu reads the bit afresh, so the next menu
        // follows the change.
        if (Window* w = Find(hwnd)) w->style = LONGFROMMP(mp1) ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
        return MRFROMLONG(was);
    }
    case EM_SETPASTELINES: {
        const bool was = s.pasteLines;
        s.pasteLines = LONGFROMMP(mp1) != FALSE;
        return MRFROMLONG(was);
    }
    case EM_SETINSERTMODE: {
        const bool was = s.model.InsertMode();
        s.model.SetInsertMode(LONGFROMMP(mp1) != FALSE);
        Moved(hwnd, s);  // bar and block differ in size
        return MRFROMLONG(was);
    }
    default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace pm::entryfield

// No window words are asked for, as the state hangs on the window's control pointer.
void pm::RegisterEntryFieldClass() { WinRegisterClass(0, WC_ENTRYFIELD, entryfield::EntryFieldWndProc, 0, 0); }
