// Font size keys shared by the text controls: Ctrl+Plus and Ctrl+Minus (and
// Ctrl+wheel) make the window's font a point larger or smaller, Ctrl+0 goes
// back to the platform's default font.  Each sets the window's
// PP_FONTNAMESIZE, which repaints it.
#pragma once

#include "platform/api/win.h"

namespace pm {

// For WM_CHAR: TRUE when the key was one of these and has been handled.
bool HandleFontZoomKey(HWND hwnd, MPARAM mp1, MPARAM mp2);
// For WM_MOUSEWHEEL: TRUE when Ctrl was held and the font changed.
bool HandleFontZoomWheel(HWND hwnd, MPARAM mp1, MPARAM mp2);
// Changes the font by steps points (0: back to the default).
void ZoomFont(HWND hwnd, int steps);

}  // namespace pm
