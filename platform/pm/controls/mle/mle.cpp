// The multi-line edit control's window procedure: its life (create,
// destroy, size, focus, presentation parameters) and where every other
// message goes.
#include <algorithm>

#include "platform/access/access.h"
#include "platform/pm/controls/menu/context_menu.h"
#include "platform/pm/controls/mle/mle_state.h"
#include "platform/pm/core/standard_classes.h"
#include "platform/pm/core/text_controls.h"

namespace pm::mle {

// Routes each window message to the code that handles it, and owns the MleState that this code
// shares. WM_CREATE allocates the state and hangs it on the window's control pointer; later
// messages look it up through StateOf and pass it on by reference. WM_DESTROY unhooks and deletes
// it. While no state is attached, every message but WM_CREATE gets default handling. Other code
// can compare StateOf with the state it holds to learn whether a notification destroyed the
// control.
MleState* StateOf(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? static_cast<MleState*>(w->control) : nullptr;
}

namespace {

// MeasureFont has to run before ReportWhole, whose page height is divided by the line height set
// there. Initial text goes straight into the model, not through InsertText, so InsertText's
// overflow and change notifications are not sent for it.
MRESULT Create(HWND hwnd, MPARAM mp2) {
    Window* w = Find(hwnd);
    if (!w) return MRFROMLONG(TRUE);  // refuse
    auto* s = new MleState;
    s->hwnd = hwnd;
    s->window = w;
    s->readOnly = (w->style & MLS_READONLY) != 0;
    s->rows.wrapping = (w->style & MLS_WORDWRAP) != 0;
    w->control = s;
    MeasureFont(*s);
    const auto* create = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    if (create && create->pszText && *create->pszText) {
        s->text.SetText(create->pszText);
        s->text.Select(0, 0);
    }
    ReportWhole(*s);
    return MRFROMLONG(FALSE);
}

// The control pointer is cleared first, so a message arriving during the teardown finds no state
// and gets default handling. The delete comes last because UpdateTextInput still uses the state.
void Destroy(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    auto* s = static_cast<MleState*>(w->control);
    w->control = nullptr;
    if (s && s->autoscrolling) WinStopTimer(0, hwnd, kAutoscrollTimer);
    if (s) {
        s->focused = false;
        UpdateTextInput(*s);
    }
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
    delete s;
}

// The view after a size change: a view that showed the end still does;
// wrapped rows break again, the text at the top staying there.
void Resized(MleState& s, MPARAM oldSize) {
    s.rows.holdWidth = true;  // the rows as they were
    // ShowsEnd would measure the window's new height, so its test is repeated with the old one.
    // With 100 rows, top row 80 and an old page of 20, 99 - 80 = 19 is below 20: the end was in
    // view.
    std::size_t last = RowCount(s) - 1, top = TopRow(s);
    std::size_t oldPage = PageLinesFor(s, SHORT(SHORT2FROMMP(oldSize)));
    const std::size_t topChar = TopChar(s);
    s.rows.holdWidth = false;
    if (Wrapping(s)) SetTopRow(s, RowOfPosition(s, topChar));
    KeepEndInView(s, top <= last && last - top < oldPage);
    a11y::PageLinesAre(s.hwnd, PageLines(s));
}

void Focus(MleState& s, bool gained) {
    s.focused = gained;
    UpdateTextInput(s);
    std::size_t line = s.text.LineFromChar(s.text.Cursor());
    InvalidateLines(s, line, line);
    // Last, because the owner may destroy the control when told, and s would then be gone.
    NotifyOwner(s.hwnd, gained ? MLN_SETFOCUS : MLN_KILLFOCUS, MPVOID);
}

MRESULT OpenMenu(MleState& s, LONG x, LONG y, bool byKeyboard) {
    // The flags follow the guards in CopySelection, CutSelection and Paste: cutting needs a
    // selection and a writable control, pasting only a writable one.
    bool selected = s.text.SelectionMin() != s.text.SelectionMax();
    OpenContextMenu(
        s.hwnd, x, y,
        ContextMenuOptions{selected, selected && !s.readOnly, !s.readOnly, s.text.Length() > 0, byKeyboard});
    return MRFROMLONG(TRUE);
}

}  // namespace

MRESULT MleWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) return Create(hwnd, mp2);
    MleState* s = StateOf(hwnd);
    if (!s) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_DESTROY: Destroy(hwnd); return MRFROMLONG(0);
    case WM_PAINT: Paint(*s); return MRFROMLONG(0);
    case WM_ERASEBACKGROUND: return MRFROMLONG(FALSE);
    case WM_CALCVALIDRECTS: return MRFROMLONG(CVR_REDRAW);
    case WM_SIZE: Resized(*s, mp1); return MRFROMLONG(0);
    case WM_ACCESSCHARBOX: return CharBox(*s, LONGFROMMP(mp1), static_cast<RECTL*>(PVOIDFROMMP(mp2)));
    case WM_ACCESSOFFSETAT: return OffsetAtPoint(*s, static_cast<const POINTL*>(PVOIDFROMMP(mp1)));
    case WM_ACCESSREPORT: ReportWhole(*s); return MRFROMLONG(0);
    case WM_SETFOCUS: Focus(*s, LONGFROMMP(mp2) != FALSE); return MRFROMLONG(0);
    case WM_PRESPARAMCHANGED: {
        // Read before MeasureFont, which may change the line height and with it how many rows fit:
        // 400 pixels hold 20 rows of 20 but only 16 of 25.
        bool showedEnd = ShowsEnd(*s);
        if (MeasureFont(*s)) KeepEndInView(*s, showedEnd);
        else WinInvalidateRect(hwnd, nullptr, FALSE);  // a colour
        return MRFROMLONG(0);
    }
    case WM_TIMER:
        if (LONGFROMMP(mp1) != kAutoscrollTimer) break;
        OnAutoscrollTimer(*s);
        return MRFROMLONG(0);
    case WM_CHAR:
        if (IsContextMenuKey(mp1, mp2)) {
            const POINTL at = ContextMenuKeyPoint(hwnd);
            return OpenMenu(*s, at.x, at.y, true);
        }
        return OnChar(*s, mp1, mp2);
    case WM_VSCROLL: ScrollCommand(*s, SHORT2FROMMP(mp2)); return MRFROMLONG(0);
    // The SHORT casts restore the sign of 16-bit coordinates: 0xFFF6 means -10, not 65526.
    case WM_CONTEXTMENU: return OpenMenu(*s, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)), false);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON1TRIPLECLK:
    case WM_BUTTON3DOWN:
    case WM_MOUSEMOVE:
    case WM_POINTERLEFT:
    case WM_MOUSEWHEEL: return OnMouse(*s, msg, mp1, mp2);
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case CMD_COPY: CopySelection(*s); return MRFROMLONG(0);
        case CMD_CUT: CutSelection(*s); return MRFROMLONG(0);
        case CMD_PASTE: Paste(*s); return MRFROMLONG(0);
        // The view stays where it is rather than jumping to the cursor at the text's end.
        case CMD_SELECTALL: SetSelection(*s, 0, s->text.Length(), false); return MRFROMLONG(0);
        default: break;
        }
        break;
    default:
        // These range tests rely on the message numbers between each pair of ends belonging to the
        // same handler; a control message outside them gets default handling.
        if (msg >= MLM_SETFINDTEXT && msg <= MLM_QUERYFINDMATCHES) return OnFindMessage(*s, msg, mp1);
        if ((msg >= MLM_SETTEXTLIMIT && msg <= MLM_EXPORTTEXT) || msg == MLM_SETTERMINALMODE || msg == MLM_SETWRAP ||
            msg == MLM_QUERYWRAP || msg == WM_SETWINDOWPARAMS || msg == WM_QUERYWINDOWPARAMS)
            return OnMleMessage(*s, msg, mp1, mp2);
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace pm::mle

void pm::RegisterMleClass() { WinRegisterClass(0, WC_MLE, pm::mle::MleWndProc, 0, 0); }
