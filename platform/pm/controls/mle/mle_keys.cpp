// Keys: cursor movement (Shift extends the selection), editing keys, the
// clipboard keys, and typed text.  A read-only control still moves its
// cursor and selection, as a text viewer does, and keeps the cursor in view.
// Keys the control does not use go on to its owner.
#include <algorithm>
#include <string>

#include "platform/pm/controls/mle/mle_state.h"
#include "platform/pm/core/fontzoom.h"
#include "platform/pm/core/text_controls.h"
#include "platform/text/utf8.h"

namespace pm::mle {

namespace {

// Puts the cursor at pos, extending the selection when asked, and shows it
// (also when it was there already but scrolled out of view).
void MoveTo(MleState& s, std::size_t pos, bool extend) {
    SetSelection(s, extend ? s.text.Anchor() : pos, pos, false);
    ShowCursor(s);
}

// Up and Down (and pages): to the row `rows` away, at the remembered x.
void MoveByRows(MleState& s, long rows, bool extend) {
    if (s.goalX < 0) s.goalX = CursorX(s);
    int goal = s.goalX;
    long target = long(CursorRow(s)) + rows;
    target = std::clamp<long>(target, 0, long(RowCount(s)) - 1);
    MoveTo(s, PositionInRow(s, PlaceOfRow(s, std::size_t(target)), goal), extend);
    s.goalX = goal;
}

// Home: to the start of the cursor's row; at a wrapped row's start already,
// to its line's start.
void MoveToRowStart(MleState& s, bool extend) {
    const RowPlace place = CursorPlace(s);
    const std::size_t start = RowSpan(s, place).first;
    MoveTo(s, s.text.Cursor() == start && place.row > 0 ? s.text.LineStart(place.line) : start, extend);
}

// End: to the end of the cursor's row, the caret after its last character
// (the position is the next row's start: the cursor keeps to this row);
// at a wrapped row's end already, to its line's end.
void MoveToRowEnd(MleState& s, bool extend) {
    const TextModel& t = s.text;
    const RowPlace place = CursorPlace(s);
    const std::size_t end = RowSpan(s, place).second;
    if (EndsLine(s, place) || (t.Cursor() == end && s.cursorAtRowEnd)) {
        MoveTo(s, t.LineContentEnd(place.line), extend);
        return;
    }
    SetSelection(s, extend ? t.Anchor() : end, end, false);
    s.cursorAtRowEnd = true;
    InvalidateLines(s, place.line, place.line);
    ShowCursor(s);
}

void Type(MleState& s, std::string_view text) {
    InsertText(s, text);
    ShowCursor(s);
}

void DeleteAround(MleState& s, bool backwards) {
    std::size_t cursor = s.text.Cursor();
    if (s.text.SelectionMin() != s.text.SelectionMax()) {
        InsertText(s, {});
    } else if (backwards) {
        std::size_t from = PreviousChar(s, cursor);
        DeleteText(s, from, cursor - from);
    } else {
        DeleteText(s, cursor, NextChar(s, cursor) - cursor);
    }
    ShowCursor(s);
}

bool OnVirtualKey(MleState& s, USHORT vk, bool shift, bool ctrl, bool alt) {
    const TextModel& t = s.text;
    std::size_t cursor = t.Cursor();
    bool selected = t.SelectionMin() != t.SelectionMax();
    bool vertical = vk == VK_UP || vk == VK_DOWN || vk == VK_PAGEUP || vk == VK_PAGEDOWN;
    if (!vertical) s.goalX = -1;
    if (alt) return false;
    switch (vk) {
    case VK_LEFT:
        if (ctrl) MoveTo(s, WordStart(s, cursor), shift);
        else MoveTo(s, selected && !shift ? t.SelectionMin() : PreviousChar(s, cursor), shift);
        return true;
    case VK_RIGHT:
        if (ctrl) MoveTo(s, WordEnd(s, cursor), shift);
        else MoveTo(s, selected && !shift ? t.SelectionMax() : NextChar(s, cursor), shift);
        return true;
    case VK_UP: MoveByRows(s, -1, shift); return true;
    case VK_DOWN: MoveByRows(s, 1, shift); return true;
    case VK_PAGEUP:
    case VK_PAGEDOWN: {
        long page = long(PageLines(s)) * (vk == VK_PAGEUP ? -1 : 1);
        ScrollBy(s, page, 0);
        MoveByRows(s, page, shift);
        return true;
    }
    case VK_HOME:
        if (ctrl) MoveTo(s, 0, shift);
        else MoveToRowStart(s, shift);
        return true;
    case VK_END:
        if (ctrl) MoveTo(s, t.Length(), shift);
        else MoveToRowEnd(s, shift);
        return true;
    case VK_INSERT:
        if (ctrl && !shift) CopySelection(s);
        else if (shift && !ctrl) Paste(s);
        else return false;
        return true;
    case VK_DELETE:
        if (shift) CutSelection(s);
        else if (!s.readOnly) DeleteAround(s, false);
        return true;
    case VK_BACKSPACE:
        if (!s.readOnly) DeleteAround(s, true);
        return true;
    case VK_NEWLINE:
    case VK_ENTER:
        if (s.readOnly || ctrl) return false;
        Type(s, "\n");
        return true;
    case VK_TAB: {
        if (s.readOnly || ctrl || shift || (s.window->style & MLS_IGNORETAB)) return false;
        Type(s, "\t");
        return true;
    }
    default: return false;
    }
}

bool OnControlLetter(MleState& s, USHORT character) {
    switch (character | 0x20) {
    case 'a': SetSelection(s, 0, s.text.Length(), false); return true;
    case 'c': CopySelection(s); return true;
    case 'x': CutSelection(s); return true;
    case 'v': Paste(s); return true;
    default: return false;
    }
}

}  // namespace

// A read-only pane takes text too: what it cannot type goes to its owner,
// which may have a use for it.
void UpdateTextInput(MleState& s) { TextInputFollowsFocus(s.hwnd, s.focused, s.textInput); }

MRESULT OnChar(MleState& s, MPARAM mp1, MPARAM mp2) {
    HWND hwnd = s.hwnd;
    if (HandleFontZoomKey(hwnd, mp1, mp2)) return MRFROMLONG(TRUE);
    USHORT fl = SHORT1FROMMP(mp1);
    bool handled = false;
    if (fl & KC_KEYUP) {
        handled = false;
    } else if ((fl & KC_CHAR) && !(fl & (KC_VIRTUALKEY | KC_SCANCODE))) {
        // Typed text: mp2 is the code point.
        ULONG cp = LONGFROMMP(mp2);
        if (!s.readOnly && cp >= 0x20 && cp != 0x7F) {
            s.goalX = -1;
            std::string typed;
            text::EncodeChar(typed, cp);
            Type(s, typed);
            handled = true;
        }
    } else if (fl & KC_VIRTUALKEY) {
        handled = OnVirtualKey(s, SHORT2FROMMP(mp2), fl & KC_SHIFT, fl & KC_CTRL, fl & KC_ALT);
    } else if ((fl & KC_CTRL) && !(fl & KC_ALT)) {
        handled = OnControlLetter(s, SHORT1FROMMP(mp2));
    }
    return handled ? MRFROMLONG(TRUE) : WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

}  // namespace pm::mle
