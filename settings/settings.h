// The console window's stored settings: its place, and the fonts and
// colours of its two controls, in the user profile.
#pragma once

#include "platform/api/platform.h"

#define SETTINGS_APP "MERVOLAT"
#define CB_FONT 256  // a font string with its zero byte fits this
#define CB_COLOR 4   // a colour slot; the first 3 bytes are the RGB value

BOOL LoadSettings(PSWP pswp, PSZ pszOutputFont, PSZ pszInputFont, PBYTE pbOutputFg, PBYTE pbOutputBg, PBYTE pbInputFg,
                  PBYTE pbInputBg);
BOOL SaveSettings(HWND hwndClient);  // FALSE when an entry could not be written
void ApplySettings(HWND hwndClient);
