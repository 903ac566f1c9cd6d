// Invalid regions, WM_PAINT and presentation spaces, and presenting what
// was painted.  WM_PAINT is made from invalid regions, never queued, so any
// number of changes between two frames costs one paint.
#include <algorithm>
#include <cstdlib>

#include <malloc.h>

#include "platform/host/host.h"
#include "platform/pm/core/queue.h"
#include "platform/pm/core/registry.h"
#include "platform/pm/core/window.h"

namespace pm {

static void MarkInvalid(Window* w, const RECTL& r, bool children);

// Windows stacked above w (above it or above one of its ancestors) that
// overlap the area are painted again after it, so they stay on top.
static void InvalidateWindowsAbove(Window* w, RECTL area) {
    for (Window* a = w; a && a->parent != HWND_DESKTOP;) {
        Window* p = Find(a->parent);
        if (!p) return;
        RECTL inParent{area.xLeft + a->x, area.yBottom + a->y, area.xRight + a->x, area.yTop + a->y};
        auto it = std::find(p->children.begin(), p->children.end(), a->hwnd);
        if (it != p->children.end())
            for (++it; it != p->children.end(); ++it) {
                Window* s = Find(*it);
                if (!s || !(s->style & WS_VISIBLE)) continue;
                RECTL inSibling{inParent.xLeft - s->x, inParent.yBottom - s->y, inParent.xRight - s->x,
                                inParent.yTop - s->y};
                if (!IsEmpty(Intersect(inSibling, RECTL{0, 0, s->cx, s->cy}))) MarkInvalid(s, inSibling, true);
            }
        area = inParent;
        a = p;
    }
}

static void MarkInvalid(Window* w, const RECTL& r, bool children) {
    if (!w || !(w->style & WS_VISIBLE)) return;
    RECTL clipped = Intersect(r, RECTL{0, 0, w->cx, w->cy});
    if (IsEmpty(clipped)) return;
    w->invalid.Add(clipped);
    InvalidateWindowsAbove(w, clipped);
    // A frame erases its client's background: what the client must paint
    // again, the frame must erase again first.
    if (w->id == FID_CLIENT)
        if (Window* frame = Find(w->parent); frame && frame->parent == HWND_DESKTOP) {
            RECTL inFrame{clipped.xLeft + w->x, clipped.yBottom + w->y, clipped.xRight + w->x, clipped.yTop + w->y};
            MarkInvalid(frame, inFrame, false);
        }
    if (!children) return;
    for (HWND k : w->children) {
        Window* c = Find(k);
        if (!c) continue;
        RECTL inChild{clipped.xLeft - c->x, clipped.yBottom - c->y, clipped.xRight - c->x, clipped.yTop - c->y};
        MarkInvalid(c, inChild, true);
    }
}

void InvalidateWindow(Window* w) { MarkInvalid(w, RECTL{0, 0, w->cx, w->cy}, true); }

// Pre-order: parents paint before the children drawn over them.
static Window* FirstInvalid(Window* w) {
    if (!w || !(w->style & WS_VISIBLE)) return nullptr;
    if (!w->invalid.Empty()) return w;
    for (HWND k : w->children)
        if (Window* f = FirstInvalid(Find(k))) return f;
    return nullptr;
}

static RECTL Shifted(const RECTL& r, LONG dx, LONG dy) {
    return RECTL{r.xLeft + dx, r.yBottom + dy, r.xRight + dx, r.yTop + dy};
}

static bool Inside(const RECTL& r, const RECTL& box) {
    return r.xLeft >= box.xLeft && r.yBottom >= box.yBottom && r.xRight <= box.xRight && r.yTop <= box.yTop;
}

static RECTL PatchBox(const Window* top) {
    return RECTL{top->patchAt.x, top->patchAt.y, top->patchAt.x + top->patch.Width(),
                 top->patchAt.y + top->patch.Height()};
}

static void DropPatch(Window* top) { top->patch.Release(); }

// What waits to be painted in w and the windows inside it, as one box in
// the top-level window's coordinates (o: w's origin there).
static void AddInvalidBox(const Window* w, POINTL o, RECTL* box) {
    if (!w || !(w->style & WS_VISIBLE)) return;
    for (const RECTL& r : w->invalid.rects)
        *box = IsEmpty(*box) ? Shifted(r, o.x, o.y) : Union(*box, Shifted(r, o.x, o.y));
    for (HWND k : w->children)
        if (const Window* c = Find(k)) AddInvalidBox(c, POINTL{o.x + c->x, o.y + c->y}, box);
}

static RECTL InvalidBox(const Window* top) {
    RECTL box{0, 0, 0, 0};
    AddInvalidBox(top, POINTL{0, 0}, &box);
    return Intersect(box, RECTL{0, 0, top->cx, top->cy});
}

// Few enough pixels for a patch: such paints need no framebuffer, so they
// do not keep one either.
static bool PatchSized(const RECTL& box) {
    const long long pixels = (long long)(box.xRight - box.xLeft) * (box.yTop - box.yBottom);
    return pixels <= kPatchMaxPixels && Host().PresentsPatches();
}

void PrepareToPaint(Window* top) {
    if (!top || !top->surfaceReleased) return;
    const RECTL box = InvalidBox(top);
    if (IsEmpty(box) || (top->patch.Width() > 0 && Inside(box, PatchBox(top)))) return;
    if (top->patch.Width() > 0 || !PatchSized(box)) {
        RestoreSurface(top);
        return;
    }
    top->patchAt = POINTL{box.xLeft, box.yBottom};
    top->patch.Resize(box.xRight - box.xLeft, box.yTop - box.yBottom);
}

void RestoreSurface(Window* top) {
    if (!top || !top->surfaceReleased) return;
    DropPatch(top);
    top->surfaceReleased = false;
    top->surface.Resize(std::max<LONG>(top->cx, 1), std::max<LONG>(top->cy, 1));
    top->copies.clear();
    DropPendingScroll(top);
    InvalidateWindow(top);
}

int ReleaseIdleSurfaces(Queue* q, ULONG now) {
    // Without patches a running timer (a caret's blink) would make the
    // framebuffer again and paint it whole for a few pixels.
    if (!q->timers.empty() && !Host().PresentsPatches()) return -1;
    const LONG idle = LONG(now - q->lastPainted);
    bool held = false, released = false;
    for (HWND h : TopLevelWindows()) {
        Window* top = Find(h);
        if (!top || top->queue != q || !top->hostWindow || top->surfaceReleased) continue;
        if (FirstInvalid(top) || !top->dirty.Empty() || !top->copies.empty()) continue;  // not done with it
        if (idle < LONG(kSurfaceKeepMs)) {
            held = true;
            continue;
        }
        top->surface.Release();
        DropPendingScroll(top);
        top->surfaceReleased = true;
        released = true;
    }
    if (released) {
        Host().ReleasePresenting();
        GiveBackIdleMemory();
    }
    return held ? int(LONG(kSurfaceKeepMs) - idle) : -1;
}

bool PaintOne(Queue* q, QMSG* msg) {
    for (HWND h : TopLevelWindows()) {
        Window* top = Find(h);
        if (!top || top->queue != q || !top->hostWindow || top->minimized) continue;
        if (top->surfaceReleased && FirstInvalid(top)) PrepareToPaint(top);  // which may invalidate it all
        if (Window* w = FirstInvalid(top)) {
            *msg = QMSG{w->hwnd, WM_PAINT, MPVOID, MPVOID, Now(), {0, 0}, 0};
            return true;
        }
    }
    return false;
}

static void AddDirty(Window* w, const RECTL& inWindow) {
    Window* top = TopLevel(w);
    if (!top) return;
    POINTL o = OriginInTopLevel(w);
    RECTL r{inWindow.xLeft + o.x, inWindow.yBottom + o.y, inWindow.xRight + o.x, inWindow.yTop + o.y};
    r = Intersect(r, top->surfaceReleased ? PatchBox(top) : RECTL{0, 0, top->surface.Width(), top->surface.Height()});
    top->dirty.Add(r);
}

// Whether anything else is drawn over the area of w (window coordinates): a
// child of w, or a window stacked above w or above one of its ancestors.
static bool Covered(const Window* w, const RECTL& area) {
    auto overlaps = [](HWND h, const RECTL& inParent) {
        const Window* s = Find(h);
        return s && (s->style & WS_VISIBLE) &&
               !IsEmpty(Intersect(inParent, RECTL{s->x, s->y, s->x + s->cx, s->y + s->cy}));
    };
    for (HWND k : w->children)
        if (overlaps(k, area)) return true;
    RECTL mine = area;
    for (const Window* a = w; a && a->parent != HWND_DESKTOP;) {
        const Window* p = Find(a->parent);
        if (!p) return false;
        RECTL inParent = Shifted(mine, a->x, a->y);
        auto it = std::find(p->children.begin(), p->children.end(), a->hwnd);
        if (it != p->children.end())
            for (++it; it != p->children.end(); ++it)
                if (overlaps(*it, inParent)) return true;
        mine = inParent;
        a = p;
    }
    return false;
}

static bool SameRect(const RECTL& a, const RECTL& b) {
    return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

// A move of the whole area or more leaves none of its pixels in it: every
// one is invalid by then (what waits to be painted moves along, what comes
// into view is invalidated), so nothing needs moving.
static bool MovesAcross(const PendingScroll& p) {
    return std::abs(p.dx) >= p.rect.xRight - p.rect.xLeft || std::abs(p.dy) >= p.rect.yTop - p.rect.yBottom;
}

void ApplyPendingScroll(Window* top) {
    if (!top) return;
    PendingScroll& p = top->pendingScroll;
    if (IsEmpty(p.rect)) return;
    if (!MovesAcross(p)) {
        gpi::PS ps;
        ps.surface = &top->surface;
        ps.clip = p.rect;
        // What the move leaves behind is invalid and painted anew.
        gpi::ScrollRect(ps, p.rect, int(p.dx), int(p.dy), false);
    }
    p = PendingScroll{};
}

void DropPendingScroll(Window* top) {
    if (top) top->pendingScroll = PendingScroll{};
}

// Whether a presentation space handed out for a window of top is open.
static bool SpaceOpenOn(const Window* top);

// The framebuffer's pixels move when they are next needed, so a frame's
// scrolls of one area cost one move.  A space already open on it draws as
// soon as it is asked to, so then they move at once.
static void DeferScroll(Window* top, const RECTL& inTop, LONG dx, LONG dy) {
    PendingScroll& p = top->pendingScroll;
    if (!IsEmpty(p.rect) && !SameRect(p.rect, inTop)) ApplyPendingScroll(top);
    if (IsEmpty(p.rect)) p.rect = inTop;
    if (!MovesAcross(p)) {
        p.dx += dx;
        p.dy += dy;
    }
    if (SpaceOpenOn(top)) ApplyPendingScroll(top);
}

void ScrollWindowPixels(HWND hwnd, const RECTL& rect, LONG dx, LONG dy) {
    Window* w = Find(hwnd);
    if (!w) return;
    RECTL area = Intersect(rect, VisibleRect(w));
    if (IsEmpty(area) || (dx == 0 && dy == 0)) return;
    Window* top = TopLevel(w);
    const LONG width = area.xRight - area.xLeft, height = area.yTop - area.yBottom;
    if (!top || top->surfaceReleased || std::abs(dx) >= width || std::abs(dy) >= height || Covered(w, area)) {
        MarkInvalid(w, area, true);
        return;
    }
    // What waits to be painted moves with the pixels, and is painted there too.
    const std::vector<RECTL> waiting = w->invalid.rects;
    for (const RECTL& r : waiting) MarkInvalid(w, Intersect(Shifted(r, dx, dy), area), true);
    const POINTL o = OriginInTopLevel(w);
    const RECTL inTop = Intersect(Shifted(area, o.x, o.y), RECTL{0, 0, top->surface.Width(), top->surface.Height()});
    DeferScroll(top, inTop, dx, dy);  // what comes into view is invalid below

    // The host moves what it shows alike; pixels painted but not presented
    // yet are wrong where the move takes them, so they are presented there too.
    top->dirty.AddMoved(dx, dy, inTop);
    ScreenCopy* last = top->copies.empty() ? nullptr : &top->copies.back();
    if (last && SameRect(last->rect, inTop)) {
        // Two moves of the same pixels are one move by both.
        last->dx += dx;
        last->dy += dy;
        if (std::abs(last->dx) >= width || std::abs(last->dy) >= height) {
            top->copies.pop_back();
            top->dirty.Add(inTop);
        }
    } else {
        top->copies.push_back(ScreenCopy{inTop, dx, dy});
    }

    // What comes into view.
    if (dy > 0) MarkInvalid(w, RECTL{area.xLeft, area.yBottom, area.xRight, area.yBottom + dy}, true);
    if (dy < 0) MarkInvalid(w, RECTL{area.xLeft, area.yTop + dy, area.xRight, area.yTop}, true);
    if (dx > 0) MarkInvalid(w, RECTL{area.xLeft, area.yBottom, area.xLeft + dx, area.yTop}, true);
    if (dx < 0) MarkInvalid(w, RECTL{area.xRight + dx, area.yBottom, area.xRight, area.yTop}, true);
}

void PresentAll() {
    for (HWND h : TopLevelWindows()) {
        Window* top = Find(h);
        if (!top || !top->hostWindow) continue;
        if (top->surfaceReleased) {
            if (!top->dirty.Empty() && top->patch.Width() > 0)
                Host().PresentPatch(top->hostWindow, top->patch, int(top->patchAt.x), int(top->patchAt.y), int(top->cy),
                                    top->dirty.rects);
            top->dirty.Clear();
            DropPatch(top);
            continue;
        }
        // Presenting more than a patch's worth keeps the framebuffer a while.
        RECTL box{0, 0, 0, 0};
        for (const RECTL& r : top->dirty.rects) box = IsEmpty(box) ? r : Union(box, r);
        if (top->queue && (!top->copies.empty() || !PatchSized(box))) top->queue->lastPainted = Now();
        ApplyPendingScroll(top);
        for (const ScreenCopy& c : top->copies)
            if (!Host().CopyArea(top->hostWindow, top->surface, c.rect, int(c.dx), int(c.dy)))
                top->dirty.Add(Intersect(Shifted(c.rect, c.dx, c.dy), c.rect));
        top->copies.clear();
        if (top->dirty.Empty()) continue;
        Host().PresentRects(top->hostWindow, top->surface, top->dirty.rects);
        top->dirty.Clear();
    }
}

// A paint of a released window draws into its patch when the patch holds
// all it may draw; anything else needs the framebuffer.
static HPS MakePS(Window* w, const RECTL& clip, bool painting) {
    Window* top = TopLevel(w);
    if (!top) return 0;
    gpi::PS ps;
    ps.origin = OriginInTopLevel(w);
    ps.clip = clip;
    const RECTL inTop = Shifted(clip, ps.origin.x, ps.origin.y);
    if (painting && top->surfaceReleased && (IsEmpty(inTop) || Inside(inTop, PatchBox(top)))) {
        ps.surface = &top->patch;
        ps.origin.x -= top->patchAt.x;
        ps.origin.y -= top->patchAt.y;
    } else if (!painting && top->surfaceReleased) {
        ps.attach = [hwnd = w->hwnd]() -> gpi::Surface* {
            Window* top = TopLevel(Find(hwnd));
            if (!top) return nullptr;
            RestoreSurface(top);
            ApplyPendingScroll(top);
            return &top->surface;
        };
    } else {
        RestoreSurface(top);
        ApplyPendingScroll(top);
        ps.surface = &top->surface;
    }
    ps.font = WindowFont(w->hwnd);
    ps.colour = WindowColour(w->hwnd, PP_FOREGROUNDCOLOR, 0x000000);
    return gpi::CreatePS(ps);
}

// Which window each handed-out presentation space draws for.
static std::vector<std::pair<HPS, HWND>>& OpenSpaces() {
    static std::vector<std::pair<HPS, HWND>> spaces;
    return spaces;
}

static bool SpaceOpenOn(const Window* top) {
    const auto& s = OpenSpaces();
    return std::any_of(s.begin(), s.end(), [&](auto& e) { return TopLevel(Find(e.second)) == top; });
}

static HWND TakeSpace(HPS hps) {
    auto& s = OpenSpaces();
    auto it = std::find_if(s.begin(), s.end(), [&](auto& e) { return e.first == hps; });
    if (it == s.end()) return 0;
    HWND h = it->second;
    s.erase(it);
    return h;
}

}  // namespace pm

using namespace pm;

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    MarkInvalid(w, prcl ? *prcl : RECTL{0, 0, w->cx, w->cy}, true);
    return TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    while (FirstInvalid(w)) {
        PrepareToPaint(TopLevel(w));  // which may invalidate more
        Window* f = FirstInvalid(w);
        if (!f) break;
        HWND h = f->hwnd;
        const Region before = f->invalid;
        WinSendMsg(h, WM_PAINT, MPVOID, MPVOID);
        // One WM_PAINT paints one rectangle; a procedure that paints nothing
        // is not asked for ever.
        if (Window* again = Find(h); again && again->invalid.Same(before)) again->invalid.Clear();
    }
    PresentAll();
    return TRUE;
}

HPS WinBeginPaint(HWND hwnd, HPS, PRECTL prclPaint) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    RECTL area{0, 0, 0, 0};
    if (!w->invalid.Empty()) {
        area = w->invalid.rects.front();
        w->invalid.rects.erase(w->invalid.rects.begin());
    }
    RECTL clip = Intersect(area, VisibleRect(w));
    if (prclPaint) *prclPaint = clip;
    HPS hps = MakePS(w, clip, true);
    if (hps) OpenSpaces().push_back({hps, hwnd});
    return hps;
}

BOOL WinEndPaint(HPS hps) { return WinReleasePS(hps); }

HPS WinGetPS(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    HPS hps = MakePS(w, VisibleRect(w), false);
    if (hps) OpenSpaces().push_back({hps, hwnd});
    return hps;
}

BOOL WinReleasePS(HPS hps) {
    gpi::PS* ps = gpi::FromHandle(hps);
    if (!ps) return FALSE;
    // A space that never drew made no surface and changed nothing.
    if (Window* w = Find(TakeSpace(hps)); w && ps->surface) AddDirty(w, ps->clip);
    gpi::DestroyPS(hps);
    return TRUE;
}
