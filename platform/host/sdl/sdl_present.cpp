// Putting a surface's pixels into the host window.
#include <algorithm>
#include <cstring>

#include "platform/host/sdl/sdl_driver.h"

namespace host::sdl {

void SdlDriver::Present(WindowId w, const gpi::Surface& surface, const RECTL& rect) {
    SdlWindow* window = Find(w);
    if (!window) return;
    SDL_Surface* target = SDL_GetWindowSurface(window->window);
    if (!target) return;
    // The surface's top row is the window's top row.  While a resize is on its
    // way the two sizes differ: what does not fit is left out, what is missing
    // stays as it was until the program presents at the new size.
    const int left = std::max<int>(rect.xLeft, 0);
    const int right = std::min({int(rect.xRight), surface.Width(), target->w});
    const int bottom = std::max({int(rect.yBottom), 0, surface.Height() - target->h});
    const int top = std::min<int>(rect.yTop, surface.Height());
    if (left >= right || bottom >= top) return;

    const bool locked = SDL_MUSTLOCK(target);
    if (locked && SDL_LockSurface(target) != 0) return;
    const int width = right - left;
    const Uint32 format = target->format->format;
    for (int y = bottom; y < top; ++y) {
        const std::uint32_t* from = surface.Row(y) + left;
        Uint8* to = static_cast<Uint8*>(target->pixels) + std::size_t(surface.Height() - 1 - y) * target->pitch +
                    std::size_t(left) * target->format->BytesPerPixel;
        // The usual X visual is 0x00RRGGBB already; anything else is converted.
        if (format == SDL_PIXELFORMAT_RGB888) std::memcpy(to, from, std::size_t(width) * 4);
        else SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGB888, from, width * 4, format, to, target->pitch);
    }
    if (locked) SDL_UnlockSurface(target);

    const SDL_Rect changed{left, surface.Height() - top, width, top - bottom};
    SDL_UpdateWindowSurfaceRects(window->window, &changed, 1);
}

}  // namespace host::sdl
