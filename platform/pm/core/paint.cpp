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

void PrepareToPaint(Window* top) {
    if (!top || !top->backing.Released()) return;
    const RECTL box = InvalidBox(top);
    if (IsEmpty(box) || top->backing.PatchHolds(box)) return;
    if (!top->backing.TakePatch(box)) RestoreSurface(top);
}

void RestoreSurface(Window* top) {
    if (top && top->backing.Restore(top->cx, top->cy)) InvalidateWindow(top);
}

int ReleaseIdleSurfaces(Queue* q, ULONG now) {
    const LONG idle = LONG(now - q->lastPainted);
    bool held = false, released = false;
    for (HWND h : TopLevelWindows()) {
        Window* top = Find(h);
        if (!top || top->queue != q || !top->hostWindow || top->backing.Released()) continue;
        if (FirstInvalid(top) || !top->backing.Settled()) continue;  // not done with it
        if (idle < LONG(kSurfaceKeepMs)) {
            held = true;
            continue;
        }
        top->backing.Release(Host(), top->hostWindow);
        released = true;
    }
    if (released) GiveBackIdleMemory();
    return held ? int(LONG(kSurfaceKeepMs) - idle) : -1;
}

bool PaintOne(Queue* q, QMSG* msg) {
    for (HWND h : TopLevelWindows()) {
        Window* top = Find(h);
        if (!top || top->queue != q || !top->hostWindow || top->minimized) continue;
        if (top->backing.Released() && FirstInvalid(top)) PrepareToPaint(top);  // which may invalidate it all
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
    top->backing.Painted(
        RECTL{inWindow.xLeft + o.x, inWindow.yBottom + o.y, inWindow.xRight + o.x, inWindow.yTop + o.y});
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

// Whether a presentation space handed out for a window of top is open.
static bool SpaceOpenOn(const Window* top);

void ScrollWindowPixels(HWND hwnd, const RECTL& rect, LONG dx, LONG dy) {
    Window* w = Find(hwnd);
    if (!w) return;
    RECTL area = Intersect(rect, VisibleRect(w));
    if (IsEmpty(area) || (dx == 0 && dy == 0)) return;
    Window* top = TopLevel(w);
    const LONG width = area.xRight - area.xLeft, height = area.yTop - area.yBottom;
    if (!top || top->backing.Released() || std::abs(dx) >= width || std::abs(dy) >= height || Covered(w, area)) {
        MarkInvalid(w, area, true);
        return;
    }
    // What waits to be painted moves with the pixels, and is painted there too.
    const std::vector<RECTL> waiting = w->invalid.rects;
    for (const RECTL& r : waiting) MarkInvalid(w, Intersect(Shifted(r, dx, dy), area), true);
    const POINTL o = OriginInTopLevel(w);
    const RECTL inTop = Intersect(Shifted(area, o.x, o.y), RECTL{0, 0, top->backing.Width(), top->backing.Height()});
    // The framebuffer's pixels move when they are next needed, so a frame's
    // scrolls of one area cost one move.  A space already open on it draws
    // as soon as it is asked to, so then they move at once.
    top->backing.Scroll(inTop, dx, dy, SpaceOpenOn(top));  // what comes into view is invalid below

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
        // Presenting more than a patch's worth keeps the framebuffer a while.
        if (top->backing.Present(Host(), top->hostWindow, top->cx, top->cy) && top->queue)
            top->queue->lastPainted = Now();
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
    if (painting && top->backing.Released() && (IsEmpty(inTop) || top->backing.PatchHolds(inTop))) {
        POINTL at;
        ps.surface = top->backing.Patch(&at);
        ps.origin.x -= at.x;
        ps.origin.y -= at.y;
    } else if (!painting && top->backing.Released()) {
        ps.attach = [hwnd = w->hwnd]() -> gpi::Surface* {
            Window* top = TopLevel(Find(hwnd));
            if (!top) return nullptr;
            RestoreSurface(top);
            return &top->backing.Framebuffer();
        };
    } else {
        RestoreSurface(top);
        ps.surface = &top->backing.Framebuffer();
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
