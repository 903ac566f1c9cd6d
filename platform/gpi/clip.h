// Rectangles in surface pixels and the part of a presentation space that
// may be drawn.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/gpi/gpi.h"

namespace gpi {

// Surface pixels [x0, x1) x [y0, y1).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

inline Box Intersect(const Box& a, const Box& b) {
    return Box{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// A window rectangle in surface pixels, cut to the surface (in 64 bits first:
// window coordinates plus the origin may leave LONG's range).
inline Box SurfaceBox(const PS& ps, const RECTL& rect) {
    if (!ps.surface) return Box{};
    auto cut = [](std::int64_t value, int limit) { return int(std::clamp<std::int64_t>(value, 0, limit)); };
    const Surface& s = *ps.surface;
    return Box{cut(std::int64_t(rect.xLeft) + ps.origin.x, s.Width()),
               cut(std::int64_t(rect.yBottom) + ps.origin.y, s.Height()),
               cut(std::int64_t(rect.xRight) + ps.origin.x, s.Width()),
               cut(std::int64_t(rect.yTop) + ps.origin.y, s.Height())};
}

// Where drawing may land: the clip, in surface pixels, cut to the surface.
inline Box ClipBox(const PS& ps) { return SurfaceBox(ps, ps.clip); }

// Whether there is a surface to draw into, made now if the space waits for one.
inline bool Attach(PS& ps) {
    if (!ps.surface && ps.attach) ps.surface = ps.attach();
    return ps.surface != nullptr;
}

}  // namespace gpi
