/*
 * These functions keep no state of their own: results go back by value, or into the WNDPARAMS or
 * textInput that the caller hands in.
 */
#include "platform/pm/core/text_controls.h"

#include <cstring>

#include "platform/text/cluster.h"

namespace pm {

bool IsContextMenuKey(MPARAM mp1, MPARAM mp2) {
    USHORT fl = SHORT1FROMMP(mp1);
    return !(fl & KC_KEYUP) && (fl & KC_VIRTUALKEY) && (fl & KC_SHIFT) && SHORT2FROMMP(mp2) == VK_F10;
}

POINTL ContextMenuKeyPoint(HWND hwnd) {
    const Window* w = Find(hwnd);
    return POINTL{4, w ? w->cy / 2 : 0};
}

MRESULT CopyOutText(std::string_view text, WNDPARAMS* wp) {
    if (!wp) return MRFROMLONG(FALSE);
    if (wp->fsStatus & WPM_TEXT) {
        if (!wp->pszText || wp->cchText == 0) {
            wp->cchText = 0;
            return MRFROMLONG(TRUE);
        }
        // One byte is held back for the zero: with cchText 5 at most 4 bytes are copied, and
        // cchText comes back as the count without it.
        const std::size_t n = text::FitClusters(text, wp->cchText - 1);
        std::memcpy(wp->pszText, text.data(), n);
        wp->pszText[n] = 0;
        wp->cchText = ULONG(n);
    } else if (wp->fsStatus & WPM_CCHTEXT) {
        wp->cchText = ULONG(text.size());
    }
    return MRFROMLONG(TRUE);
}

void TextInputFollowsFocus(HWND hwnd, bool focused, host::WindowId& textInput) {
    // A nonzero textInput is itself the record that input is on, so a repeated call changes
    // nothing.
    if (focused == (textInput != 0)) return;
    if (!focused) {
        SetHostTextInput(textInput, false);
        textInput = 0;
        return;
    }
    Window* top = TopLevel(Find(hwnd));
    if (!top || !top->hostWindow) return;
    textInput = top->hostWindow;
    SetHostTextInput(textInput, true);
}

}  // namespace pm
