// Host keys, named by their keysyms, as the window system's keys.  X and
// xkbcommon share the keysyms' values, so both desktop hosts use this.
#pragma once

#include <cstdint>

#include "platform/host/host.h"

namespace host {

typedef std::uint32_t Keysym;

// unshifted: the key's keysym without modifiers (group 1, level 1);
// looked: the keysym the modifiers made of it (Num Lock, Shift).
// Fills vk and character; the caller sets the rest.
void TranslateKeysyms(Keysym unshifted, Keysym looked, bool shift, Key& key);

}  // namespace host
