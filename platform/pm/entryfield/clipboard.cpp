// Cut, copy and paste through the clipboard, and the X primary selection:
// a mouse selection is offered as the primary selection, and the middle
// button pastes it.  A field with ES_UNREADABLE gives nothing away.
#include "platform/pm/entryfield/state.h"

namespace pm::entryfield {

namespace {
bool MayCopy(HWND hwnd, const EntryFieldState& s) {
    return s.model.HasSelection() && !(StyleOf(hwnd) & ES_UNREADABLE);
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
// break made a blank (see JoinLines).
void Paste(HWND hwnd, EntryFieldState& s, bool primary) {
    if (ReadOnly(hwnd)) return;
    const std::string text = JoinLines(ClipboardText(primary));
    if (text.empty()) return;
    Edited(hwnd, s, s.model.Insert(text));
}

void OfferPrimary(HWND hwnd, const EntryFieldState& s) {
    if (MayCopy(hwnd, s)) SetClipboardText(std::string(s.model.SelectedText()), true);
}

}  // namespace pm::entryfield
