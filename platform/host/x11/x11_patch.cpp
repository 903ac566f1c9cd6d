// Putting a patch into the host window: the few pixels a window paints
// while its framebuffer is given back.  They go down the socket, a row at
// a time like any rectangle without shared memory: too few to be worth the
// shared band, which stays given back.
#include "platform/host/x11/x11_driver.h"

#include <algorithm>

namespace host::x11 {

void X11Driver::PresentPatch(WindowId w, const gpi::Surface& patch, int x, int y, int cy,
                             const std::vector<RECTL>& rects) {
    X11Window* window = Find(w);
    if (!window || patch.Width() <= 0 || patch.Height() <= 0) return;
    // The window's top row is the server's window's top row, as for whole
    // surfaces: what does not fit below is left out.
    for (const RECTL& r : rects) {
        const int left = std::max({int(r.xLeft), x, 0});
        const int right = std::min({int(r.xRight), x + patch.Width(), window->toldCx});
        const int bottom = std::max({int(r.yBottom), y, cy - window->toldCy});
        const int top = std::min({int(r.yTop), y + patch.Height(), cy});
        if (left >= right || bottom >= top) continue;
        PutConvertedRows(*window, left, right - left, bottom, top, cy,
                         [&](int py) { return patch.Row(py - y) + (left - x); });
    }
    XFlush(display);
}

}  // namespace host::x11
