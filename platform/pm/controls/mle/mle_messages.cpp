// The MLM_ messages and the window text.  Positions are byte offsets
// (IPT); one past the end, or anything further, means the end.
//
//   MLM_SETTEXTLIMIT   mp1 limit (a negative one: no limit).  A limit below
//                      the current length is kept and only stops growth.
//                      Returns FALSE (no error).
//   MLM_SETSEL         mp1 anchor, mp2 cursor; scrolls the cursor into view
//                      when the selection changed, unless the control is
//                      read-only: a program that puts the cursor at the end
//                      before each insertion leaves the view where the user
//                      scrolled it.
//   MLM_QUERYSEL       mp1 MLFQS_ kind.
//   MLM_INSERT         mp1 zero-terminated text, in place of the selection;
//                      returns the bytes inserted (0 when it was dropped
//                      because of the text limit; see InsertText).
//   MLM_DELETE         mp1 start, mp2 count; returns the bytes deleted.
//   MLM_LINEFROMCHAR   mp1 position (negative: the cursor); a position at or
//                      past the end gives the last line.
//   MLM_CHARFROMLINE   mp1 line (negative: the cursor's line); the line's
//                      first position, the text's length for the line one
//                      past the last, -1 for any line beyond that.
//   MLM_SETREADONLY    mp1 TRUE/FALSE; returns the previous state.
//   MLM_COPY           the selection to the clipboard; returns its length.
//   MLM_SETFIRSTCHAR   mp1 position: its row goes to the top of the view.
//   MLM_SETWRAP        mp1 TRUE: long lines wrap at the view's width, at
//                      word starts (no horizontal scrolling meanwhile);
//                      FALSE: one row a line.  The text at the top stays
//                      there, the end stays in view when it was.  Returns
//                      the previous state; MLS_WORDWRAP starts it on.
//   MLM_QUERYWRAP      TRUE while wrapping.
//   MLM_EXPORTTEXT     mp1 buffer, mp2 PULONG: in the buffer's size, out the
//                      bytes copied (from position 0, no terminating zero);
//                      returns the bytes copied.  A null buffer copies
//                      nothing and sets *mp2 to the text's length.
//   MLM_SETTERMINALMODE mp1 TRUE/FALSE: while on, MLM_INSERT takes its text
//                      as a command's output: CR goes back to the start of
//                      the line and what follows replaces it, BS removes the
//                      character before it, BEL notifies the owner with
//                      MLN_BELL, SGR escape sequences colour the text behind
//                      them and every other escape sequence is consumed; a
//                      sequence may be split across inserts.  Returns the
//                      previous state.
//   WM_SETWINDOWPARAMS the whole text, under the text limit; cursor and view
//                      at the start.
#include <algorithm>
#include <cstring>

#include "platform/access/access.h"
#include "platform/pm/controls/mle/mle_state.h"
#include "platform/pm/core/text_controls.h"

namespace pm::mle {

namespace {

std::size_t Position(MPARAM mp) { return std::size_t(LONGFROMMP(mp)); }  // negative -> huge -> the end

MRESULT SetParams(MleState& s, const WNDPARAMS* wp) {
    if (!wp) return MRFROMLONG(FALSE);
    if (!(wp->fsStatus & WPM_TEXT)) return MRFROMLONG(TRUE);
    std::string_view text;
    if (wp->pszText)
        text =
            (wp->fsStatus & WPM_CCHTEXT) ? std::string_view(wp->pszText, wp->cchText) : std::string_view(wp->pszText);
    SetWholeText(s, text);
    return MRFROMLONG(TRUE);
}

MRESULT Export(MleState& s, PCHAR buffer, PULONG size) {
    if (!size) return MRFROMLONG(0);
    std::string_view text = s.text.Text();
    if (!buffer) {
        *size = ULONG(text.size());
        return MRFROMLONG(0);
    }
    std::size_t n = std::min<std::size_t>(*size, text.size());
    std::memcpy(buffer, text.data(), n);
    *size = ULONG(n);
    return MRFROMLONG(ULONG(n));
}

}  // namespace

MRESULT OnMleMessage(MleState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
    TextModel& t = s.text;
    switch (msg) {
    case MLM_SETTEXTLIMIT: {
        LONG limit = LONG(LONGFROMMP(mp1));
        t.SetLimit(limit < 0 ? TextModel::kNoLimit : std::size_t(limit));
        return MRFROMLONG(FALSE);
    }
    case MLM_QUERYTEXTLIMIT: return MRFROMLONG(ULONG(std::min(t.Limit(), TextModel::kNoLimit)));
    case MLM_SETSEL:
        s.goalX = -1;
        // A read-only view belongs to its reader: a program moving the
        // cursor (to append, say) does not move the view.
        SetSelection(s, Position(mp1), Position(mp2), !s.readOnly);
        return MRFROMLONG(TRUE);
    case MLM_QUERYSEL:
        switch (LONGFROMMP(mp1)) {
        case MLFQS_MINSEL: return MRFROMLONG(ULONG(t.SelectionMin()));
        case MLFQS_MAXSEL: return MRFROMLONG(ULONG(t.SelectionMax()));
        case MLFQS_ANCHORSEL: return MRFROMLONG(ULONG(t.Anchor()));
        case MLFQS_CURSORSEL: return MRFROMLONG(ULONG(t.Cursor()));
        default: return MRFROMLONG(0);
        }
    case MLM_INSERT: {
        PCSZ text = static_cast<PCSZ>(PVOIDFROMMP(mp1));
        std::string_view inserted = text ? std::string_view(text) : std::string_view();
        return MRFROMLONG(ULONG(s.terminal ? InsertOutput(s, inserted) : InsertText(s, inserted)));
    }
    case MLM_SETTERMINALMODE: {
        bool was = s.terminal != nullptr;
        if (LONGFROMMP(mp1) == FALSE) s.terminal.reset();
        else if (!was) s.terminal = std::make_unique<OutputInterpreter>();
        return MRFROMLONG(was);
    }
    case MLM_DELETE: return MRFROMLONG(ULONG(DeleteText(s, Position(mp1), Position(mp2))));
    case MLM_LINEFROMCHAR: {
        LONG pos = LONG(LONGFROMMP(mp1));
        return MRFROMLONG(ULONG(t.LineFromChar(pos < 0 ? t.Cursor() : std::size_t(pos))));
    }
    case MLM_CHARFROMLINE: {
        LONG line = LONG(LONGFROMMP(mp1));
        std::size_t l = line < 0 ? t.LineFromChar(t.Cursor()) : std::size_t(line);
        if (l < t.LineCount()) return MRFROMLONG(ULONG(t.LineStart(l)));
        if (l == t.LineCount()) return MRFROMLONG(ULONG(t.Length()));
        return MRFROMLONG(ULONG(-1));
    }
    case MLM_QUERYTEXTLENGTH: return MRFROMLONG(ULONG(t.Length()));
    case MLM_QUERYLINECOUNT: return MRFROMLONG(ULONG(t.LineCount()));
    case MLM_SETREADONLY: {
        bool was = s.readOnly;
        s.readOnly = LONGFROMMP(mp1) != FALSE;
        UpdateTextInput(s);
        return MRFROMLONG(was);
    }
    case MLM_QUERYREADONLY: return MRFROMLONG(s.readOnly);
    case MLM_COPY: CopySelection(s); return MRFROMLONG(ULONG(t.SelectionMax() - t.SelectionMin()));
    case MLM_SELECTALL: SetSelection(s, 0, t.Length(), false); return MRFROMLONG(TRUE);
    case MLM_QUERYFIRSTCHAR: return MRFROMLONG(ULONG(TopChar(s)));
    case MLM_SETFIRSTCHAR: ScrollTo(s, RowOfPosition(s, Position(mp1)), s.xOffset); return MRFROMLONG(TRUE);
    case MLM_SETWRAP: {
        bool was = Wrapping(s);
        SetWrapping(s, LONGFROMMP(mp1) != FALSE);
        a11y::PageLinesAre(s.hwnd, PageLines(s));
        return MRFROMLONG(was);
    }
    case MLM_QUERYWRAP: return MRFROMLONG(Wrapping(s));
    case MLM_EXPORTTEXT: return Export(s, static_cast<PCHAR>(PVOIDFROMMP(mp1)), static_cast<PULONG>(PVOIDFROMMP(mp2)));
    case WM_QUERYWINDOWPARAMS: return CopyOutText(s.text.Text(), static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));
    case WM_SETWINDOWPARAMS: return SetParams(s, static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1)));
    default: return WinDefWindowProc(s.hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm::mle
