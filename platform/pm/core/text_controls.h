// What the two text controls, the multi-line edit and the entry field, do
// alike: the keyboard's way to the context menu, the copy of their text
// into a caller's buffer, and the host's input method following the focus.
#pragma once

#include <string_view>

#include "platform/pm/core/window.h"

namespace pm {

// Shift+F10, pressed.
bool IsContextMenuKey(MPARAM mp1, MPARAM mp2);
// Where the keyboard opens a text control's menu: near its left edge, halfway up.
POINTL ContextMenuKeyPoint(HWND hwnd);

// WM_QUERYWINDOWPARAMS for a control's text: as much as fits the caller's
// buffer, cut at a character boundary, zero-terminated; or only its length.
MRESULT CopyOutText(std::string_view text, WNDPARAMS* wp);

// The host's text input (its input method) is on while a text control has
// the focus, read-only or not: what a read-only control cannot take goes to
// its owner.  textInput is the host window it is on for, 0 for none.
void TextInputFollowsFocus(HWND hwnd, bool focused, host::WindowId& textInput);

}  // namespace pm
