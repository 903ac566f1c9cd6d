// Keys: editing, moving, selecting and the clipboard shortcuts.  Typed text
// comes as WM_CHAR messages of its own (KC_CHAR without KC_VIRTUALKEY, the
// code point in mp2); key presses carry the virtual key, or for letter keys
// the scan code and the unshifted ASCII, which serve the Ctrl shortcuts.
// Keys not handled here return FALSE, so that the default procedure hands
// them to the owner (Enter, Tab, Esc, Up, Down, function keys...).
#include "platform/pm/controls/entryfield/state.h"

namespace pm::entryfield {

namespace {

using Move = EditModel::Move;

MRESULT Handled() { return MRFROMLONG(TRUE); }
MRESULT NotHandled() { return MRFROMLONG(FALSE); }

void Go(HWND hwnd, EntryFieldState& s, Move move, bool extend) {
    s.model.MoveCursor(move, extend);
    Moved(hwnd, s);
}

void Edit(HWND hwnd, EntryFieldState& s, EditModel::Result (EditModel::*edit)()) {
    if (ReadOnly(hwnd)) return;
    Edited(hwnd, s, (s.model.*edit)());
}

MRESULT TypedText(HWND hwnd, EntryFieldState& s, USHORT flags, ULONG codepoint) {
    if (flags & (KC_CTRL | KC_ALT)) return NotHandled();
    if (codepoint < 0x20 || (codepoint >= 0x7F && codepoint < 0xA0)) return NotHandled();
    CaretInput(hwnd, s);
    if (!ReadOnly(hwnd)) Edited(hwnd, s, s.model.Type(codepoint));
    return Handled();
}

MRESULT VirtualKey(HWND hwnd, EntryFieldState& s, USHORT flags, USHORT vk) {
    const bool shift = flags & KC_SHIFT, ctrl = flags & KC_CTRL;
    if (flags & KC_ALT) return NotHandled();
    switch (vk) {
    case VK_LEFT: Go(hwnd, s, ctrl ? Move::WordLeft : Move::CharLeft, shift); break;
    case VK_RIGHT: Go(hwnd, s, ctrl ? Move::WordRight : Move::CharRight, shift); break;
    case VK_HOME: Go(hwnd, s, Move::Home, shift); break;
    case VK_END: Go(hwnd, s, Move::End, shift); break;
    case VK_BACKSPACE: Edit(hwnd, s, ctrl ? &EditModel::DeleteWordBack : &EditModel::Backspace); break;
    case VK_DELETE:
        if (shift) Cut(hwnd, s);
        else Edit(hwnd, s, &EditModel::Delete);
        break;
    case VK_INSERT:
        if (ctrl) Copy(hwnd, s);
        else if (shift) Paste(hwnd, s, false);
        else {
            s.model.SetInsertMode(!s.model.InsertMode());
            Moved(hwnd, s);  // the caret changes shape
        }
        break;
    case VK_SPACE:
        if (ctrl) return NotHandled();
        break;  // the blank itself comes as typed text
    default: return NotHandled();
    }
    CaretInput(hwnd, s);
    return Handled();
}

// A key press without a virtual key: a letter, digit or punctuation key.
MRESULT CharacterKey(HWND hwnd, EntryFieldState& s, USHORT flags, USHORT ch) {
    if (flags & KC_ALT) return NotHandled();
    if (!(flags & KC_CTRL)) {
        // Its character comes as typed text; the press itself is part of typing.
        return ch >= 0x20 && ch < 0x7F ? Handled() : NotHandled();
    }
    switch (ch | 0x20) {  // the letter, whichever case
    case 'a':
        s.model.SelectAll();
        Moved(hwnd, s);
        break;
    case 'c': Copy(hwnd, s); break;
    case 'x': Cut(hwnd, s); break;
    case 'v': Paste(hwnd, s, false); break;
    default: return NotHandled();
    }
    CaretInput(hwnd, s);
    return Handled();
}

}  // namespace

MRESULT OnChar(HWND hwnd, EntryFieldState& s, MPARAM mp1, MPARAM mp2) {
    const USHORT flags = SHORT1FROMMP(mp1);
    if (flags & KC_KEYUP) return NotHandled();
    const bool typed = (flags & KC_CHAR) && !(flags & KC_VIRTUALKEY);
    if (s.shellKeys && !typed) {
        const USHORT vk = (flags & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
        if (OnShellKey(hwnd, s, flags, vk ? 0 : SHORT1FROMMP(mp2), vk)) {
            CaretInput(hwnd, s);
            return Handled();
        }
        // A run of kills goes on over the modifiers pressed between them.
        if (vk != VK_SHIFT && vk != VK_CTRL && vk != VK_ALT) s.lastKeyKilled = false;
    }
    if (typed) s.lastKeyKilled = false;
    if ((flags & KC_CHAR) && !(flags & KC_VIRTUALKEY)) return TypedText(hwnd, s, flags, LONGFROMMP(mp2));
    if (flags & KC_VIRTUALKEY) return VirtualKey(hwnd, s, flags, SHORT2FROMMP(mp2));
    if (flags & KC_SCANCODE) return CharacterKey(hwnd, s, flags, SHORT1FROMMP(mp2));
    return NotHandled();
}

}  // namespace pm::entryfield
