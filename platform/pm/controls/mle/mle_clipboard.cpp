// The clipboard and the X primary selection.  The text goes out and comes
// in as the bytes it is; a read-only control copies but never cuts or pastes.
#include <string>

#include "platform/pm/controls/mle/mle_state.h"

namespace pm::mle {

void CopySelection(MleState& s) {
    std::string_view selected = s.text.SelectedText();
    if (!selected.empty()) SetClipboardText(std::string(selected), false);
}

void CutSelection(MleState& s) {
    if (s.readOnly || s.text.SelectedText().empty()) return;
    CopySelection(s);
    InsertText(s, {});
    ShowCursor(s);
}

void Paste(MleState& s) {
    if (s.readOnly) return;
    PasteFault fault = PasteFault::None;
    std::string pasted = ClipboardText(false, &fault);
    if (fault != PasteFault::None) WinAlarm(HWND_DESKTOP, WA_ERROR);  // it comes in whole or not at all
    if (pasted.empty()) return;
    InsertText(s, pasted);
    ShowCursor(s);
}

void OfferPrimarySelection(MleState& s) {
    std::string_view selected = s.text.SelectedText();
    if (!selected.empty()) SetClipboardText(std::string(selected), true);
}

}  // namespace pm::mle
