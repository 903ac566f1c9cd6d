// The entry field's own messages (EM_) and its window text.
#include <algorithm>
#include <cstring>

#include "platform/pm/controls/entryfield/state.h"
#include "platform/pm/core/text_controls.h"
#include "platform/text/cluster.h"

namespace pm::entryfield {

namespace {

// Takes the text straight into the model instead of going through Edited, and ReadOnly is not
// asked, so a program can fill a field that refuses typing. A null block returns FALSE; one
// without WPM_TEXT changes nothing and still returns TRUE.
MRESULT SetParams(HWND hwnd, EntryFieldState& s, const WNDPARAMS* wp) {
    if (!wp) return MRFROMLONG(FALSE);
    if (wp->fsStatus & WPM_TEXT) {
        const char* text = wp->pszText ? wp->pszText : "";
        // The length is cchText or the distance to the terminator, whichever is less, so the text
        // needs no terminator within cchText bytes. A null pointer counts as empty text.
        EditModel::Result r = s.model.SetText(std::string_view(text, strnlen(text, wp->cchText)));
        if (r.changed) s.changed = true;
        // Has to come before Moved: ScrollToCursor starts from the present offset and shifts it
        // only as far as needed, so the old text's offset could otherwise linger.
        s.scrollX = 0;
        Moved(hwnd, s);
        if (r.changed) NotifyOwner(hwnd, EN_CHANGE, MPVOID);
    }
    return MRFROMLONG(TRUE);
}

// The first character shown: the first boundary not scrolled off.
std::size_t FirstChar(HWND hwnd, const EntryFieldState& s) {
    Layout l = LayoutOf(hwnd, s);
    const std::string& text = s.model.Text();
    std::size_t pos = 0;
    int x = 0;
    // A character cut by the left edge is passed over: with advances of 8 and scrollX 20, x runs
    // 8, 16, 24 and the third boundary is returned.
    while (pos < text.size() && x < s.scrollX) {
        x += AdvanceAt(l, s, pos);
        pos = text::NextCluster(text, pos);
    }
    return pos;
}

// Leaves the cursor alone and skips Moved, whose scrolling to the cursor could undo the requested
// position at once.
void SetFirstChar(HWND hwnd, EntryFieldState& s, std::size_t pos) {
    Layout l = LayoutOf(hwnd, s);
    s.scrollX = XOf(l, s, std::min(pos, s.model.Text().size()));
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace

MRESULT OnEntryFieldMessage(HWND hwnd, EntryFieldState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_SETWINDOWPARAMS: return SetParams(hwnd, s, static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1)));
    case WM_QUERYWINDOWPARAMS: return CopyOutText(s.model.Text(), static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));
    // Asking clears the flag, so a second query without a change between them returns FALSE.
    case EM_QUERYCHANGED: {
        const bool was = s.changed;
        s.changed = false;
        return MRFROMLONG(was);
    }
    // Byte offsets, not character counts: past one two-byte letter the offset is 2.
    case EM_QUERYSEL: return MPFROM2SHORT(USHORT(s.model.SelectionStart()), USHORT(s.model.SelectionEnd()));
    case EM_SETSEL:
        s.model.Select(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
        Moved(hwnd, s);
        return MRFROMLONG(TRUE);
    case EM_SETTEXTLIMIT: s.model.SetLimit(LONGFROMMP(mp1)); return MRFROMLONG(TRUE);
    case EM_CUT: Cut(hwnd, s); return MRFROMLONG(TRUE);
    case EM_COPY: Copy(hwnd, s); return MRFROMLONG(TRUE);
    case EM_CLEAR:
        if (!ReadOnly(hwnd)) Edited(hwnd, s, s.model.DeleteSelection());
        return MRFROMLONG(TRUE);
    case EM_PASTE: Paste(hwnd, s, LONGFROMMP(mp1) != FALSE); return MRFROMLONG(TRUE);
    case EM_QUERYFIRSTCHAR: return MRFROMLONG(ULONG(FirstChar(hwnd, s)));
    case EM_SETFIRSTCHAR: SetFirstChar(hwnd, s, LONGFROMMP(mp1)); return MRFROMLONG(TRUE);
    case EM_QUERYREADONLY: return MRFROMLONG(ReadOnly(hwnd));
    case EM_SETREADONLY: {
        const bool was = ReadOnly(hwnd);
        if (Window* w = Find(hwnd)) w->style = LONGFROMMP(mp1) ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
        return MRFROMLONG(was);
    }
    case EM_SETPASTELINES: {
        const bool was = s.pasteLines;
        s.pasteLines = LONGFROMMP(mp1) != FALSE;
        return MRFROMLONG(was);
    }
    case EM_SETSHELLKEYS: {
        const bool was = s.shellKeys;
        s.shellKeys = LONGFROMMP(mp1) != FALSE;
        return MRFROMLONG(was);
    }
    case EM_SETINSERTMODE: {
        const bool was = s.model.InsertMode();
        s.model.SetInsertMode(LONGFROMMP(mp1) != FALSE);
        Moved(hwnd, s);  // bar and block differ in size
        return MRFROMLONG(was);
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::entryfield
