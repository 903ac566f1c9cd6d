// The line editing keys shells have, for a field that asked for them
// (EM_SETSHELLKEYS), beside the field's own: Ctrl and Alt letters that move
// by character and word, and kills into the field's kill buffer that
// Ctrl+Y inserts again.  Kills in a row add to what the buffer holds, as
// shells do, so Ctrl+W twice yanks back both words.  Words are the
// platform's one word rule (platform/text/words.h), as Ctrl+Left/Right.
#include <string>
#include <utility>

#include "platform/pm/controls/entryfield/state.h"

namespace pm::entryfield {

namespace {

using Move = EditModel::Move;

void Go(HWND hwnd, EntryFieldState& s, Move move) {
    s.model.MoveCursor(move, false);
    Moved(hwnd, s);
}

// Deletes [from, to), or the selection when there is one, and keeps what
// went in the kill buffer; a kill right after a kill adds to it, on the
// side it was taken from.  A field that hides its text keeps none of it.
void Kill(HWND hwnd, EntryFieldState& s, std::size_t from, std::size_t to) {
    if (ReadOnly(hwnd)) return;
    bool before = from < s.model.Cursor();
    if (s.model.HasSelection()) {
        from = s.model.SelectionStart(), to = s.model.SelectionEnd();
        before = false;
    }
    if (to < from) std::swap(from, to);
    const bool joins = s.lastKeyKilled;
    s.lastKeyKilled = true;
    if (from == to) return;
    // Not even a passing copy of hidden text is made.
    if (!(StyleOf(hwnd) & ES_UNREADABLE)) {
        const std::string taken = s.model.Text().substr(from, to - from);
        if (!joins) s.killBuffer = taken;
        else if (before) s.killBuffer.insert(0, taken);
        else s.killBuffer += taken;
    }
    Edited(hwnd, s, s.model.DeleteRange(from, to));
}

void Yank(HWND hwnd, EntryFieldState& s) {
    if (ReadOnly(hwnd) || s.killBuffer.empty()) return;
    Edited(hwnd, s, s.model.Insert(s.killBuffer));
}

bool CtrlLetter(HWND hwnd, EntryFieldState& s, char letter) {
    const std::size_t cursor = s.model.Cursor();
    switch (letter) {
    case 'e': Go(hwnd, s, Move::End); break;
    case 'b': Go(hwnd, s, Move::CharLeft); break;
    case 'f': Go(hwnd, s, Move::CharRight); break;
    case 'w': Kill(hwnd, s, s.model.WordLeftOf(cursor), cursor); return true;
    case 'u': Kill(hwnd, s, 0, cursor); return true;
    case 'k': Kill(hwnd, s, cursor, s.model.Text().size()); return true;
    case 'y': Yank(hwnd, s); break;
    case 't':
        if (!ReadOnly(hwnd)) Edited(hwnd, s, s.model.Transpose());
        break;
    default: return false;
    }
    s.lastKeyKilled = false;
    return true;
}

bool AltLetter(HWND hwnd, EntryFieldState& s, char letter) {
    const std::size_t cursor = s.model.Cursor();
    switch (letter) {
    case 'b': Go(hwnd, s, Move::WordLeft); break;
    case 'f': Go(hwnd, s, Move::WordRight); break;
    case 'd': Kill(hwnd, s, cursor, s.model.WordRightOf(cursor)); return true;
    default: return false;
    }
    s.lastKeyKilled = false;
    return true;
}

}  // namespace

bool OnShellKey(HWND hwnd, EntryFieldState& s, USHORT flags, USHORT character, USHORT vk) {
    const bool ctrl = flags & KC_CTRL, alt = flags & KC_ALT;
    if (flags & KC_SHIFT || ctrl == alt) return false;
    if (vk == VK_BACKSPACE && alt) {
        Kill(hwnd, s, s.model.WordLeftOf(s.model.Cursor()), s.model.Cursor());
        return true;
    }
    if (vk || !(flags & KC_SCANCODE) || character >= 0x80) return false;
    const char letter = char(character | 0x20);  // either case
    if (letter < 'a' || letter > 'z') return false;
    return ctrl ? CtrlLetter(hwnd, s, letter) : AltLetter(hwnd, s, letter);
}

}  // namespace pm::entryfield
