// Putting a patch into the host window: the few pixels a window paints
// while its framebuffer is given back.  They go down the socket, a row at
// a time like any rectangle without shared memory: too few to be worth the
// shared band, which stays given back.
#include "platform/host/x11/x11_driver.h"

#include <algorithm>

namespace host::x11 {

void X11Driver::PutPatch(X11Window& window, const Frame& frame) {
    const gpi::Surface& patch = *frame.pixels;
    if (patch.Width() <= 0 || patch.Height() <= 0) return;
    const int x = frame.x, y = frame.y, cy = frame.cy;
    // The window's top row is the server's window's top row, as for whole
    // surfaces: what does not fit below is left out.
    for (const RECTL& r : frame.damage) {
        const int left = std::max({int(r.xLeft), x, 0});
        const int right = std::min({int(r.xRight), x + patch.Width(), window.toldCx});
        const int bottom = std::max({int(r.yBottom), y, cy - window.toldCy});
        const int top = std::min({int(r.yTop), y + patch.Height(), cy});
        if (left >= right || bottom >= top) continue;
        PutConvertedRows(window, left, right - left, bottom, top, cy,
                         [&](int py) { return patch.Row(py - y) + (left - x); });
    }
}

}  // namespace host::x11
