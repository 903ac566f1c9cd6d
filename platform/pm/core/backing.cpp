// A top-level window's framebuffer and what of it the host shows.
#include "platform/pm/core/backing.h"

#include <algorithm>
#include <cstdlib>

#include "platform/host/host.h"
#include "platform/pm/core/queue.h"
#include "platform/pm/core/window.h"

namespace pm {

namespace {

RECTL Shifted(const RECTL& r, LONG dx, LONG dy) {
    return RECTL{r.xLeft + dx, r.yBottom + dy, r.xRight + dx, r.yTop + dy};
}

bool Inside(const RECTL& r, const RECTL& box) {
    return r.xLeft >= box.xLeft && r.yBottom >= box.yBottom && r.xRight <= box.xRight && r.yTop <= box.yTop;
}

bool SameRect(const RECTL& a, const RECTL& b) {
    return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

// Few enough pixels for a patch: such paints need no framebuffer, so they
// do not keep one either.
bool PatchSized(const RECTL& box) {
    const long long pixels = (long long)(box.xRight - box.xLeft) * (box.yTop - box.yBottom);
    return pixels <= kPatchMaxPixels;
}

}  // namespace

void Backing::Resize(LONG cx, LONG cy) {
    patch.Release();
    released = false;
    surface.Resize(std::max<LONG>(cx, 1), std::max<LONG>(cy, 1));
    copies.clear();
    pending = PendingScroll{};
}

void Backing::Release(host::Driver& host, host::WindowId window) {
    surface.Release();
    pending = PendingScroll{};
    released = true;
    host.Present(window, host::Frame{});
}

bool Backing::Restore(LONG cx, LONG cy) {
    if (!released) return false;
    Resize(cx, cy);
    return true;
}

RECTL Backing::PatchBox() const {
    return RECTL{patchAt.x, patchAt.y, patchAt.x + patch.Width(), patchAt.y + patch.Height()};
}

bool Backing::PatchHolds(const RECTL& box) const { return released && patch.Width() > 0 && Inside(box, PatchBox()); }

bool Backing::TakePatch(const RECTL& box) {
    if (!released || patch.Width() > 0 || !PatchSized(box)) return false;
    patchAt = POINTL{box.xLeft, box.yBottom};
    patch.Resize(box.xRight - box.xLeft, box.yTop - box.yBottom);
    return true;
}

gpi::Surface* Backing::Patch(POINTL* at) {
    *at = patchAt;
    return &patch;
}

gpi::Surface& Backing::Framebuffer() {
    ApplyScroll();
    return surface;
}

void Backing::Painted(const RECTL& r) {
    dirty.Add(Intersect(r, released ? PatchBox() : RECTL{0, 0, surface.Width(), surface.Height()}));
}

// A move of the whole area or more leaves none of its pixels in it: every
// one is invalid by then (what waits to be painted moves along, what comes
// into view is invalidated), so nothing needs moving.
static bool MovesAcross(const RECTL& rect, LONG dx, LONG dy) {
    return std::abs(dx) >= rect.xRight - rect.xLeft || std::abs(dy) >= rect.yTop - rect.yBottom;
}

void Backing::ApplyScroll() {
    if (IsEmpty(pending.rect)) return;
    if (!MovesAcross(pending.rect, pending.dx, pending.dy)) {
        gpi::PS ps;
        ps.surface = &surface;
        ps.clip = pending.rect;
        // What the move leaves behind is invalid and painted anew.
        gpi::ScrollRect(ps, pending.rect, int(pending.dx), int(pending.dy), false);
    }
    pending = PendingScroll{};
}

void Backing::Scroll(const RECTL& r, LONG dx, LONG dy, bool now) {
    if (!IsEmpty(pending.rect) && !SameRect(pending.rect, r)) ApplyScroll();
    if (IsEmpty(pending.rect)) pending.rect = r;
    if (!MovesAcross(pending.rect, pending.dx, pending.dy)) {
        pending.dx += dx;
        pending.dy += dy;
    }
    if (now) ApplyScroll();

    // The host moves what it shows alike; pixels painted but not presented
    // yet are wrong where the move takes them, so they are presented there too.
    dirty.AddMoved(dx, dy, r);
    ScreenCopy* last = copies.empty() ? nullptr : &copies.back();
    if (last && SameRect(last->rect, r)) {
        // Two moves of the same pixels are one move by both.
        last->dx += dx;
        last->dy += dy;
        if (MovesAcross(r, last->dx, last->dy)) {
            copies.pop_back();
            dirty.Add(r);
        }
    } else {
        copies.push_back(ScreenCopy{r, dx, dy});
    }
}

void Backing::Exposed() {
    dirty.Clear();
    dirty.Add(RECTL{0, 0, surface.Width(), surface.Height()});
}

bool Backing::Present(host::Driver& host, host::WindowId window, LONG cx, LONG cy) {
    host::Frame frame;
    frame.cx = surface.Width(), frame.cy = surface.Height();
    if (released) {
        if (!dirty.Empty() && patch.Width() > 0) {
            frame.pixels = &patch;
            frame.x = int(patchAt.x), frame.y = int(patchAt.y);
            frame.cx = int(cx), frame.cy = int(cy);
            frame.damage = dirty.rects;
            host.Present(window, frame);
        }
        dirty.Clear();
        patch.Release();
        return false;
    }
    RECTL box{0, 0, 0, 0};
    for (const RECTL& r : dirty.rects) box = IsEmpty(box) ? r : Union(box, r);
    const bool worthKeeping = !copies.empty() || !PatchSized(box);
    ApplyScroll();
    for (const ScreenCopy& c : copies)
        if (!host.CopyArea(window, surface, c.rect, int(c.dx), int(c.dy)))
            dirty.Add(Intersect(Shifted(c.rect, c.dx, c.dy), c.rect));
    copies.clear();
    if (dirty.Empty()) return worthKeeping;
    frame.pixels = &surface;
    frame.damage = dirty.rects;
    host.Present(window, frame);
    dirty.Clear();
    return worthKeeping;
}

}  // namespace pm
