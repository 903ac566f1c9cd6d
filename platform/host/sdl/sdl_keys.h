// SDL's keys as the window system's: virtual keys and character codes.
#pragma once

#include <SDL.h>

#include "platform/host/host.h"

namespace host::sdl {

Key TranslateKey(const SDL_KeyboardEvent& event);

}  // namespace host::sdl
