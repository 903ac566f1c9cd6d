// The static text control's links between its files: static.cpp (the
// procedure) and static_paint.cpp (its lines and its painting).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pm/core/window.h"

namespace pm::statictext {

// The procedure registered for WC_STATIC.
MRESULT StaticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The lines the text is drawn in: broken at its line feeds and, with
// wordBreak, between words (inside a word too long for a line) so that each
// fits width pixels.  A '~' marks no mnemonic here and is left out.
std::vector<std::string> BreakLines(const gpi::Font* font, std::string_view text, int width, bool wordBreak);

// static_paint.cpp: WM_PAINT.
void Paint(HWND hwnd);

}  // namespace pm::statictext
