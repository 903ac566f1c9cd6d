// Rectangles and where windows stand relative to their top-level window.
#include <algorithm>

#include "platform/pm/window.h"

namespace pm {

// Works on rectangles whose emptiness means no width or no height, and on chains of parent links
// climbed until a window's parent is the desktop. The intersection and union rest on the emptiness
// test, and the visibility walk on the intersection.
bool IsEmpty(const RECTL& r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
    RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
            std::min(a.yTop, b.yTop)};
    if (IsEmpty(r)) r = RECTL{0, 0, 0, 0};
    return r;
}

RECTL Union(const RECTL& a, const RECTL& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return RECTL{std::min(a.xLeft, b.xLeft), std::min(a.yBottom, b.yBottom), std::max(a.xRight, b.xRight),
                 std::max(a.yTop, b.yTop)};
}

POINTL OriginInTopLevel(const Window* w) {
    POINTL p{0, 0};
    // The top-level window's own x and y are never added, so its own origin comes out as 0,0.
    while (w && w->parent != HWND_DESKTOP) {
        p.x += w->x;
        p.y += w->y;
        w = Find(w->parent);
    }
    return p;
}

RECTL VisibleRect(const Window* w) {
    if (!w || !(w->style & WS_VISIBLE)) return RECTL{0, 0, 0, 0};
    RECTL r{0, 0, w->cx, w->cy};
    LONG dx = 0, dy = 0;  // offset from w to the ancestor being looked at
    const Window* a = w;
    while (a->parent != HWND_DESKTOP) {
        dx += a->x;
        dy += a->y;
        a = Find(a->parent);
        if (!a || !(a->style & WS_VISIBLE)) return RECTL{0, 0, 0, 0};
        // The ancestor's area in w's coordinates: with w at x 10 in a parent 100 wide, the parent
        // spans -10 to 90, so a w 120 wide is cut to 0 to 90.
        RECTL ar{-dx, -dy, a->cx - dx, a->cy - dy};
        r = Intersect(r, ar);
        if (IsEmpty(r)) return RECTL{0, 0, 0, 0};
    }
    return r;
}

}  // namespace pm
