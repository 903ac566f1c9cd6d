// The entry field (WC_ENTRYFIELD): a one-line text control.  Its window
// procedure: its life (create, destroy, size, focus, presentation
// parameters) and where every other message goes; the EM_ messages and the
// window text are answered in messages.cpp, keys, mouse, clipboard, caret
// and painting each in a file of their own.
#include <algorithm>
#include <cstring>

#include "platform/pm/controls/entryfield/state.h"
#include "platform/pm/controls/menu/context_menu.h"
#include "platform/pm/core/fontzoom.h"
#include "platform/pm/core/standard_classes.h"
#include "platform/pm/core/text_controls.h"
#include "platform/text/cluster.h"

namespace pm::entryfield {

// Null when the window is gone, before Create has stored the state and after Destroy has cleared
// it. Code that has sent a message others may act on asks again here.
EntryFieldState* StateOf(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? static_cast<EntryFieldState*>(w->control) : nullptr;
}

namespace {

// TRUE from WM_CREATE refuses the window. Initial text past the default limit is cut with no
// notice to the owner, as SetText's result is dropped.
MRESULT Create(HWND hwnd, const CREATESTRUCT* cs) {
    Window* w = Find(hwnd);
    if (!w) return MRFROMLONG(TRUE);
    auto* s = new EntryFieldState;
    if (cs && cs->pszText) s->model.SetText(cs->pszText);
    w->control = s;
    return MRFROMLONG(FALSE);
}

// The capture, caret and timers are let go while the state is still attached, since these calls
// use it. The pointer is cleared before the delete, so a later message finds no state and goes to
// the default procedure.
void Destroy(HWND hwnd) {
    Window* w = Find(hwnd);
    auto* s = w ? static_cast<EntryFieldState*>(w->control) : nullptr;
    if (!s) return;
    // Another window may have taken the capture during the drag; only the field's own is released.
    if (s->dragging && WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
    if (s->focused) CaretFocus(hwnd, *s, false);
    FlashEnd(hwnd, *s);
    w->control = nullptr;
    delete s;
}

// TRUE means the command is known, not that it did anything: Cut and Paste themselves leave a
// read-only field alone. A paste typed as lines can end with the field destroyed, so s is not
// touched after Paste.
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

// The owner is told last, when the focus state is settled, and s is not used after that.
void Focus(HWND hwnd, EntryFieldState& s, bool gained) {
    CaretFocus(hwnd, s, gained);
    WinInvalidateRect(hwnd, nullptr, FALSE);  // the selection changes colour
    NotifyOwner(hwnd, gained ? EN_SETFOCUS : EN_KILLFOCUS, MPVOID);
}

void ClearPreedit(HWND hwnd, EntryFieldState& s) {
    if (s.preedit.empty()) return;
    s.preedit.clear();
    s.preeditCaret = 0;
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// The flags follow the tests that Copy, Cut and Paste make themselves. A read-only field with
// visible text selected gives true, false, false, true.
MRESULT OpenMenu(HWND hwnd, EntryFieldState& s, LONG x, LONG y, bool byKeyboard) {
    ULONG style = Find(hwnd)->style;
    bool selected = s.model.SelectionStart() != s.model.SelectionEnd();
    bool readOnly = (style & ES_READONLY) != 0;
    bool copyable = selected && !(style & ES_UNREADABLE);
    OpenContextMenu(
        hwnd, x, y,
        ContextMenuOptions{copyable, copyable && !readOnly, !readOnly, !s.model.Text().empty(), byKeyboard});
    return MRFROMLONG(TRUE);
}

}  // namespace

void TakePreedit(HWND hwnd, EntryFieldState& s) {
    // A hidden field shows no composition: it would show the secret.
    if (StyleOf(hwnd) & ES_UNREADABLE) return ClearPreedit(hwnd, s);
    const PreeditText& now = Preedit();
    // Taking the same composition again would restart the blinking and repaint for nothing.
    if (now.text == s.preedit && now.caret == s.preeditCaret) return;
    s.preedit = now.text;
    s.preeditCaret = now.caret;
    CaretInput(hwnd, s);
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

// WM_CREATE comes before the lookup, as there is no state yet. A case that returns has answered
// the message; one that breaks hands it to the default procedure below the switch, where s is no
// longer used, because a handler may have led to the field's destruction.
MRESULT EntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) return Create(hwnd, static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2)));
    EntryFieldState* ps = StateOf(hwnd);
    if (!ps) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    EntryFieldState& s = *ps;
    switch (msg) {
    case WM_DESTROY: Destroy(hwnd); return MRFROMLONG(0);
    case WM_PAINT: Paint(hwnd, s); return MRFROMLONG(0);
    case WM_ERASEBACKGROUND: return MRFROMLONG(FALSE);  // the paint covers every pixel
    case WM_CALCVALIDRECTS: return MRFROMLONG(CVR_REDRAW);
    case WM_SIZE: Moved(hwnd, s); return MRFROMLONG(0);
    case WM_ACCESSCHARBOX: return CharBox(hwnd, s, LONGFROMMP(mp1), static_cast<RECTL*>(PVOIDFROMMP(mp2)));
    case WM_ACCESSREPORT: ReportAccess(hwnd, s); return MRFROMLONG(0);
    case WM_ACCESSOFFSETAT: {
        // The field has one line, so x alone picks the offset; a null point gets -1.
        const auto* p = static_cast<const POINTL*>(PVOIDFROMMP(mp1));
        return MRFROMLONG(p ? LONG(HitTest(LayoutOf(hwnd, s), s, p->x)) : -1);
    }
    case WM_PRESPARAMCHANGED:
        // A new font moves every character: scroll again and repaint all.
        Moved(hwnd, s);
        return MRFROMLONG(0);
    case WM_SETFOCUS:
        if (!LONGFROMMP(mp2)) ClearPreedit(hwnd, s);  // the input method composes for the focus only
        Focus(hwnd, s, LONGFROMMP(mp2) != FALSE);
        return MRFROMLONG(0);
    case WM_PREEDIT: TakePreedit(hwnd, s); return MRFROMLONG(TRUE);
    case WM_TIMER:
        if (LONGFROMMP(mp1) == kFlashTimer) {
            FlashTick(hwnd, s);
            return MRFROMLONG(0);
        }
        if (LONGFROMMP(mp1) != kBlinkTimer) break;
        CaretTick(hwnd, s);
        return MRFROMLONG(0);
    case WM_CHAR:
        // The order decides who gets the key: the menu, then font zoom, then editing. The || keeps
        // a zoom key from reaching OnChar.
        if (IsContextMenuKey(mp1, mp2)) {
            const POINTL at = ContextMenuKeyPoint(hwnd);
            return OpenMenu(hwnd, s, at.x, at.y, true);
        }
        if (HandleFontZoomKey(hwnd, mp1, mp2) || LONGFROMMR(OnChar(hwnd, s, mp1, mp2))) return MRFROMLONG(TRUE);
        break;  // the default procedure hands the key to the owner
    // The casts bring back the sign of each 16-bit half: 65531 becomes -5.
    case WM_CONTEXTMENU: return OpenMenu(hwnd, s, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)), false);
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
    default:
        // An EM_ message gets to OnEntryFieldMessage only if its number lies between these two, so
        // a new one has to be numbered inside the range.
        if ((msg >= EM_QUERYCHANGED && msg <= EM_SETSHELLKEYS) || msg == WM_SETWINDOWPARAMS ||
            msg == WM_QUERYWINDOWPARAMS)
            return OnEntryFieldMessage(hwnd, s, msg, mp1, mp2);
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace pm::entryfield

// The class asks for no window data of its own, as the state hangs on the Window's control
// pointer.
void pm::RegisterEntryFieldClass() { WinRegisterClass(0, WC_ENTRYFIELD, entryfield::EntryFieldWndProc, 0, 0); }
