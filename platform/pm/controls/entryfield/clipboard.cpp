// Cut, copy and paste through the clipboard, and the X primary selection:
// a mouse selection is offered as the primary selection, and the middle
// button pastes it.  A field with ES_UNREADABLE gives nothing away.
#include "platform/pm/controls/entryfield/state.h"

namespace pm::entryfield {

namespace {
bool MayCopy(HWND hwnd, const EntryFieldState& s) { return s.model.HasSelection() && !(StyleOf(hwnd) & ES_UNREADABLE); }

// Enter as the keyboard gives it, pressed and released, sent through
// whatever procedure the field has now.
void TypeEnter(HWND hwnd) {
    const ULONG press = KC_CHAR | KC_VIRTUALKEY | KC_SCANCODE | (1u << 16);
    WinSendMsg(hwnd, WM_CHAR, MPFROMLONG(press), MPFROM2SHORT(0x0D, VK_NEWLINE));
    WinSendMsg(hwnd, WM_CHAR, MPFROMLONG((press & ~KC_CHAR) | KC_KEYUP), MPFROM2SHORT(0x0D, VK_NEWLINE));
}
// Each line goes in and Enter follows it.  The field is scrolled, shown
// and told to accessibility once, after the last line: a paste of millions
// of lines would otherwise lay the line out twice for each of them.
void TypeLines(HWND hwnd, std::string_view pasted) {
    std::string_view rest = pasted;
    for (;;) {
        const std::size_t brk = rest.find_first_of("\r\n");
        const std::string line = JoinLines(rest.substr(0, brk));
        // Whoever takes Enter may change the field, or destroy it.
        EntryFieldState* now = StateOf(hwnd);
        if (!now) return;
        now->typingPaste = true;
        if (!line.empty()) Edited(hwnd, *now, now->model.Insert(line));
        if (brk == std::string_view::npos) break;
        rest.remove_prefix(brk + (rest.compare(brk, 2, "\r\n") == 0 ? 2 : 1));
        TypeEnter(hwnd);
    }
    EntryFieldState* now = StateOf(hwnd);
    if (!now) return;
    now->typingPaste = false;
    if (now->movedInPaste) Moved(hwnd, *now);
    now->movedInPaste = false;
}
}  // namespace

void Copy(HWND hwnd, const EntryFieldState& s) {
    if (MayCopy(hwnd, s)) SetClipboardText(std::string(s.model.SelectedText()), false);
}

void Cut(HWND hwnd, EntryFieldState& s) {
    if (!MayCopy(hwnd, s) || ReadOnly(hwnd)) return;
    Copy(hwnd, s);
    Edited(hwnd, s, s.model.DeleteSelection());
}

// The field holds one line: a multi-line paste comes in whole, each line
// break made a blank (see JoinLines), unless the field types its breaks as
// Enter (EM_SETPASTELINES): then each line goes in and Enter follows it.
// A paste that could not come in whole does not come in at all: the field
// beeps and tells its owner why.
void Paste(HWND hwnd, EntryFieldState& s, bool primary) {
    if (ReadOnly(hwnd)) return;
    PasteFault fault = PasteFault::None;
    const std::string pasted = ClipboardText(primary, &fault);
    if (fault != PasteFault::None) {
        WinAlarm(HWND_DESKTOP, WA_ERROR);
        NotifyOwner(hwnd, fault == PasteFault::TooLarge ? EN_MEMERROR : EN_PASTECUT, MPVOID);
        return;
    }
    if (!s.pasteLines) {
        const std::string text = JoinLines(pasted);
        if (!text.empty()) Edited(hwnd, s, s.model.Insert(text));
        return;
    }
    TypeLines(hwnd, pasted);
}

void OfferPrimary(HWND hwnd, const EntryFieldState& s) {
    if (MayCopy(hwnd, s)) SetClipboardText(std::string(s.model.SelectedText()), true);
}

}  // namespace pm::entryfield
