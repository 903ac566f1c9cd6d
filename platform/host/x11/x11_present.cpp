// Putting a surface's pixels into the host window.  The surface keeps its
// rows bottom first and X wants them top first.  Through shared memory the
// rows are staged in a band the server reads (x11_shared_image.cpp); else
// each row goes out as a one-row image straight from the surface: no second
// framebuffer, and Xlib copies the bytes before the call returns.
#include "platform/host/x11/x11_driver.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

namespace host::x11 {

namespace {
// Scales an 8-bit channel into the bits of mask.
unsigned long Channel(std::uint32_t value, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1)) ++shift;
    while ((mask >> (shift + bits)) & 1) ++bits;
    const unsigned long scaled = bits >= 8 ? (value << (bits - 8)) : (value >> (8 - bits));
    return (scaled << shift) & mask;
}
}  // namespace

unsigned long X11Driver::VisualPixel(std::uint32_t rgb) const {
    return Channel((rgb >> 16) & 0xFF, visual->red_mask) | Channel((rgb >> 8) & 0xFF, visual->green_mask) |
           Channel(rgb & 0xFF, visual->blue_mask);
}

void X11Driver::Present(WindowId w, const Frame& frame) {
    // An idle program keeps no shared memory (see x11_shared_image.cpp).
    if (frame.Idle()) {
        if (display) DropSharedImage();
        return;
    }
    X11Window* window = Find(w);
    if (!window) return;
    if (frame.Whole())
        for (const RECTL& r : frame.damage) PutRect(*window, *frame.pixels, r);
    else PutPatch(*window, frame);
    XFlush(display);
}

void X11Driver::PutRect(X11Window& window, const gpi::Surface& surface, const RECTL& rect) {
    if (surface.Width() <= 0 || surface.Height() <= 0) return;
    // The surface's top row is the window's top row.  While a resize is on its
    // way the two sizes differ: what does not fit is left out, what is missing
    // stays as it was until the program presents at the new size.
    const int left = std::max<int>(rect.xLeft, 0);
    const int right = std::min({int(rect.xRight), surface.Width(), window.toldCx});
    const int bottom = std::max({int(rect.yBottom), 0, surface.Height() - window.toldCy});
    const int top = std::min<int>(rect.yTop, surface.Height());
    if (left >= right || bottom >= top) return;
    const int width = right - left;

    XImage row{};
    row.width = directPixels ? surface.Width() : width;
    row.height = 1;
    row.xoffset = 0;
    row.format = ZPixmap;
    row.byte_order = LSBFirst;
    row.bitmap_unit = 32;
    row.bitmap_bit_order = LSBFirst;
    row.bitmap_pad = 32;
    row.depth = depth;
    row.bits_per_pixel = 32;
    row.bytes_per_line = row.width * 4;
    row.red_mask = visual->red_mask;
    row.green_mask = visual->green_mask;
    row.blue_mask = visual->blue_mask;
    if (!directPixels) {
        // Any other true-colour visual (16 bits, other channel orders): each
        // pixel is packed for it and Xlib lays the row out.
        PutConvertedRows(window, left, width, bottom, top, surface.Height(),
                         [&](int y) { return surface.Row(y) + left; });
        return;
    }
    if (PutSharedRect(window, surface, left, right, bottom, top)) return;
    if (!XInitImage(&row)) return;
    for (int y = top - 1; y >= bottom; --y) {
        row.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(surface.Row(y)));
        XPutImage(display, window.xid, gc, &row, left, 0, left, surface.Height() - 1 - y, unsigned(width), 1);
    }
}

void X11Driver::PutConvertedRows(X11Window& window, int left, int width, int bottom, int top, int cy,
                                 const std::function<const std::uint32_t*(int)>& rowAt) {
    rowScratch.assign(std::size_t(width) * 4, 0);
    XImage* converted =
        XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, rowScratch.data(), unsigned(width), 1, 32, 0);
    if (!converted) return;
    for (int y = top - 1; y >= bottom; --y) {
        const std::uint32_t* from = rowAt(y);
        for (int x = 0; x < width; ++x) XPutPixel(converted, x, 0, VisualPixel(from[x]));
        XPutImage(display, window.xid, gc, converted, 0, 0, left, cy - 1 - y, unsigned(width), 1);
    }
    converted->data = nullptr;  // rowScratch keeps its bytes
    XDestroyImage(converted);
}

// The server moves what the window shows.  Where the source was covered or
// off the screen it has nothing to move: it says so with GraphicsExpose,
// which comes back to the program as Exposed, and the window is presented
// again.  A window nothing covers has all its source, and the copy asks for
// no exposures: the NoExpose that would say so wakes the program after every
// scrolled frame.
bool X11Driver::CopyArea(WindowId w, const gpi::Surface& surface, const RECTL& rect, int dx, int dy) {
    X11Window* window = Find(w);
    if (!window || !window->mapped || surface.Width() != window->toldCx || surface.Height() != window->toldCy)
        return false;
    const RECTL landing{std::max<LONG>(rect.xLeft, rect.xLeft + dx), std::max<LONG>(rect.yBottom, rect.yBottom + dy),
                        std::min<LONG>(rect.xRight, rect.xRight + dx), std::min<LONG>(rect.yTop, rect.yTop + dy)};
    if (landing.xLeft >= landing.xRight || landing.yBottom >= landing.yTop) return true;
    const unsigned width = unsigned(landing.xRight - landing.xLeft), height = unsigned(landing.yTop - landing.yBottom);
    XCopyArea(display, window->xid, window->xid, window->unobscured ? quietCopyGc : gc, int(landing.xLeft - dx),
              surface.Height() - int(landing.yTop - dy), width, height, int(landing.xLeft),
              surface.Height() - int(landing.yTop));
    return true;
}

}  // namespace host::x11
