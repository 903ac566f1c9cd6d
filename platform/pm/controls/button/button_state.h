// One push button's state and the links between its files: button.cpp (the
// procedure, mouse and keys) and button_paint.cpp.
#pragma once

#include "platform/pm/core/window.h"

namespace pm::button {

struct ButtonState {
    bool focused = false;    // has the keyboard focus: drawn with the focus mark
    bool hilited = false;    // drawn pressed in
    bool tracking = false;   // button 1 went down on it; the mouse is captured until it comes up
    bool spaceDown = false;  // Space went down on it; its release clicks
};

ButtonState* StateOf(HWND hwnd);

// The procedure registered for WC_BUTTON.
MRESULT ButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// button_paint.cpp: WM_PAINT.
void Paint(HWND hwnd, const ButtonState& s);
// The label as drawn: a '~' marks no mnemonic here and is left out.
std::string Label(std::string_view text);

}  // namespace pm::button
