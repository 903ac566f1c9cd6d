// Rectangles and where windows stand relative to their top-level window.
#include <algorithm>

#include "platform/pm/core/window.h"

namespace pm {

// Does the arithmetic on rectangles and finds where a window stands, and what shows of it, within
// its top-level window. The y axis points up, so a rectangle with content has yTop above yBottom.
// Region keeps a short list of non-empty rectangles, joining them as they are added. The window
// functions climb the parent chain until they meet a window whose parent is HWND_DESKTOP.
bool IsEmpty(const RECTL& r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
    RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
            std::min(a.yTop, b.yTop)};
    if (IsEmpty(r)) r = RECTL{0, 0, 0, 0};
    return r;
}

RECTL Union(const RECTL& a, const RECTL& b) {
    // An empty rectangle must not count, or an all-zero one would stretch the box to the origin.
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return RECTL{std::min(a.xLeft, b.xLeft), std::min(a.yBottom, b.yBottom), std::max(a.xRight, b.xRight),
                 std::max(a.yTop, b.yTop)};
}

namespace {
constexpr std::size_t kRegionRects = 4;  // past this, the two that join best are joined

long long Area(const RECTL& r) { return IsEmpty(r) ? 0 : (long long)(r.xRight - r.xLeft) * (r.yTop - r.yBottom); }

// What joining a and b into their bounding box paints that neither holds (at most).
long long Waste(const RECTL& a, const RECTL& b) { return Area(Union(a, b)) - Area(a) - Area(b); }
}  // namespace

void Region::Add(const RECTL& r) {
    if (IsEmpty(r)) return;
    RECTL joined = r;
    // Joining may make a rectangle that joins well with another: go on until none does.
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < rects.size(); ++i)
            if (Waste(rects[i], joined) <= 0) {
                // Boxes 0,0,10,10 and 10,0,20,10 join: 200 - 100 - 100 wastes 0. With 5,5,15,15 as
                // the second, 225 - 200 wastes 25, so both stay and the list may hold overlaps.
                joined = Union(rects[i], joined);
                rects.erase(rects.begin() + std::ptrdiff_t(i));
                again = true;
                break;
            }
    }
    rects.push_back(joined);
    while (rects.size() > kRegionRects) {
        std::size_t bestI = 0, bestJ = 1;
        long long best = Waste(rects[0], rects[1]);
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (long long w = Waste(rects[i], rects[j]); w < best) best = w, bestI = i, bestJ = j;
        RECTL both = Union(rects[bestI], rects[bestJ]);
        // The higher index goes first; erasing bestI before it would shift bestJ.
        rects.erase(rects.begin() + std::ptrdiff_t(bestJ));
        rects.erase(rects.begin() + std::ptrdiff_t(bestI));
        // Two are gone and at most one comes back, so the list shrinks and the recursion ends.
        Add(both);
    }
}

// Compares in list order, so the same area split or ordered differently counts as different.
bool Region::Same(const Region& other) const {
    return std::equal(
        rects.begin(), rects.end(), other.rects.begin(), other.rects.end(), [](const RECTL& a, const RECTL& b) {
            return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
        });
}

void Region::AddMoved(LONG dx, LONG dy, const RECTL& within) {
    // Gathered first because Add changes rects, which would upset a loop over it. The unmoved
    // rectangles stay in the region.
    std::vector<RECTL> moved;
    for (const RECTL& r : rects)
        moved.push_back(Intersect(RECTL{r.xLeft + dx, r.yBottom + dy, r.xRight + dx, r.yTop + dy}, within));
    for (const RECTL& r : moved) Add(r);
}

POINTL OriginInTopLevel(const Window* w) {
    POINTL p{0, 0};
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
        // The ancestor in w's own coordinates: with w at x 30 in a parent 100 wide, it spans -30
        // to 70, so at most 0 to 70 of w shows.
        RECTL ar{-dx, -dy, a->cx - dx, a->cy - dy};
        r = Intersect(r, ar);
        if (IsEmpty(r)) return RECTL{0, 0, 0, 0};
    }
    return r;
}

}  // namespace pm
