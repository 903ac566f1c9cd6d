// Putting a surface's pixels into the host window.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host/sdl/sdl_driver.h"

namespace host::sdl {

void SdlDriver::Present(WindowId w, const Frame& frame) {
    SdlWindow* window = Find(w);
    if (!window || frame.Idle()) return;
    SDL_Surface* target = SDL_GetWindowSurface(window->window);
    if (!target) return;
    const gpi::Surface& pixels = *frame.pixels;
    const bool locked = SDL_MUSTLOCK(target);
    if (locked && SDL_LockSurface(target) != 0) return;
    const Uint32 format = target->format->format;
    std::vector<SDL_Rect> changed;
    for (const RECTL& rect : frame.damage) {
        // The frame's top row is the window's top row.  While a resize is on
        // its way the two sizes differ: what does not fit is left out, what
        // is missing stays as it was until the program presents at the new size.
        const int left = std::max({int(rect.xLeft), frame.x, 0});
        const int right = std::min({int(rect.xRight), frame.x + pixels.Width(), target->w});
        const int bottom = std::max({int(rect.yBottom), frame.y, frame.cy - target->h});
        const int top = std::min({int(rect.yTop), frame.y + pixels.Height(), frame.cy});
        if (left >= right || bottom >= top) continue;
        const int width = right - left;
        for (int y = bottom; y < top; ++y) {
            const std::uint32_t* from = pixels.Row(y - frame.y) + (left - frame.x);
            Uint8* to = static_cast<Uint8*>(target->pixels) + std::size_t(frame.cy - 1 - y) * target->pitch +
                        std::size_t(left) * target->format->BytesPerPixel;
            // The usual X visual is 0x00RRGGBB already; anything else is converted.
            if (format == SDL_PIXELFORMAT_RGB888) std::memcpy(to, from, std::size_t(width) * 4);
            else SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGB888, from, width * 4, format, to, target->pitch);
        }
        changed.push_back(SDL_Rect{left, frame.cy - top, width, top - bottom});
    }
    if (locked) SDL_UnlockSurface(target);
    if (!changed.empty()) SDL_UpdateWindowSurfaceRects(window->window, changed.data(), int(changed.size()));
}

}  // namespace host::sdl
