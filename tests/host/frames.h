// Frames for the host tests: a whole framebuffer, or a patch of one.  The
// damage is the caller's: a frame lives no longer than the call it is made for.
#pragma once

#include <vector>

#include "platform/host/host.h"

namespace host_test {

inline host::Frame Whole(const gpi::Surface& pixels, const std::vector<RECTL>& damage) {
    host::Frame frame;
    frame.pixels = &pixels;
    frame.cx = pixels.Width(), frame.cy = pixels.Height();
    frame.damage = damage;
    return frame;
}

// patch's bottom-left pixel at (x, y) of a window cx x cy.
inline host::Frame Patch(const gpi::Surface& patch, int x, int y, int cx, int cy, const std::vector<RECTL>& damage) {
    host::Frame frame;
    frame.pixels = &patch;
    frame.x = x, frame.y = y, frame.cx = cx, frame.cy = cy;
    frame.damage = damage;
    return frame;
}

}  // namespace host_test
