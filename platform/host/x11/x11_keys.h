// X key events as the window system's keys.
#pragma once

#include "platform/host/host.h"  // before Xlib, whose macros would break its names

#include <X11/Xlib.h>

namespace host::x11 {

// unshifted: the key's keysym without modifiers (group 1, level 1);
// looked: the keysym the modifiers made of it (Num Lock, Shift).
// Fills vk and character; the caller sets the rest.
void TranslateKeysyms(KeySym unshifted, KeySym looked, bool shift, Key& key);

}  // namespace host::x11
