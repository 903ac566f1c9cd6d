// Invalid regions, WM_PAINT and presentation spaces, and presenting what
// was painted.  WM_PAINT is made from invalid regions, never queued, so any
// number of changes between two frames costs one paint.
#include <algorithm>

#include "platform/host/host.h"
#include "platform/pm/queue.h"
#include "platform/pm/registry.h"
#include "platform/pm/window.h"

namespace pm {

// Collects what must be repainted as one bounding rectangle per window, in that window's own
// coordinates, and carries it through to the screen. Marking spreads to windows stacked above, to
// a client's frame and to children; the queue then gets a WM_PAINT for the first invalid window
// found. WinBeginPaint turns the invalid area into a clip and clears it, drawing goes to the
// top-level window's surface, and releasing the space adds its clip to that window's dirty area.
// PresentAll hands the dirty areas to the host.
static void MarkInvalid(Window* w, const RECTL& r, bool children);

// Windows stacked above w (above it or above one of its ancestors) that
// overlap the area are painted again after it, so they stay on top.
static void InvalidateWindowsAbove(Window* w, RECTL area) {
    for (Window* a = w; a && a->parent != HWND_DESKTOP;) {
        Window* p = Find(a->parent);
        if (!p) return;
        RECTL inParent{area.xLeft + a->x, area.yBottom + a->y, area.xRight + a->x, area.yTop + a->y};
        auto it = std::find(p->children.begin(), p->children.end(), a->hwnd);
        // Children are kept bottom to top, so only the siblings after this one can cover it.
        if (it != p->children.end())
            for (++it; it != p->children.end(); ++it) {
                Window* s = Find(*it);
                if (!s || !(s->style & WS_VISIBLE)) continue;
                RECTL inSibling{inParent.xLeft - s->x, inParent.yBottom - s->y, inParent.xRight - s->x,
                                inParent.yTop - s->y};
                if (!IsEmpty(Intersect(inSibling, RECTL{0, 0, s->cx, s->cy}))) MarkInvalid(s, inSibling, true);
            }
        // One level up, the same area is compared with the parent's own siblings, in the
        // coordinates of their parent.
        area = inParent;
        a = p;
    }
}

static void MarkInvalid(Window* w, const RECTL& r, bool children) {
    if (!w || !(w->style & WS_VISIBLE)) return;
    RECTL clipped = Intersect(r, RECTL{0, 0, w->cx, w->cy});
    if (IsEmpty(clipped)) return;
    // One rectangle holds everything: areas 0 to 10 and 90 to 100 across become 0 to 100, gap
    // included.
    w->invalid = w->hasInvalid ? Union(w->invalid, clipped) : clipped;
    w->hasInvalid = true;
    InvalidateWindowsAbove(w, clipped);
    // A frame erases its client's background: what the client must paint
    // again, the frame must erase again first.
    if (w->id == FID_CLIENT)
        if (Window* frame = Find(w->parent); frame && frame->parent == HWND_DESKTOP) {
            RECTL inFrame{clipped.xLeft + w->x, clipped.yBottom + w->y, clipped.xRight + w->x, clipped.yTop + w->y};
            // Without children, since marking them would reach this client again and recurse
            // without end.
            MarkInvalid(frame, inFrame, false);
        }
    if (!children) return;
    for (HWND k : w->children) {
        Window* c = Find(k);
        if (!c) continue;
        // The parent's area shifted into the child's coordinates: 20 to 60 across, for a child at
        // x 30, is -10 to 30, and the call clips it to start at 0.
        RECTL inChild{clipped.xLeft - c->x, clipped.yBottom - c->y, clipped.xRight - c->x, clipped.yTop - c->y};
        MarkInvalid(c, inChild, true);
    }
}

// w must not be null here: its size is read before MarkInvalid tests the pointer.
void InvalidateWindow(Window* w) { MarkInvalid(w, RECTL{0, 0, w->cx, w->cy}, true); }

// Pre-order: parents paint before the children drawn over them.
static Window* FirstInvalid(Window* w) {
    // A hidden window hides its whole subtree from painting, whatever its children have marked.
    if (!w || !(w->style & WS_VISIBLE)) return nullptr;
    if (w->hasInvalid) return w;
    for (HWND k : w->children)
        if (Window* f = FirstInvalid(Find(k))) return f;
    return nullptr;
}

bool AnyInvalid() {
    for (HWND h : TopLevelWindows())
        if (FirstInvalid(Find(h))) return true;
    return false;
}

bool PaintOne(Queue* q, QMSG* msg) {
    for (HWND h : TopLevelWindows()) {
        Window* top = Find(h);
        // Windows of other queues, minimized ones and those with no host window are passed over
        // but keep their invalid areas for later.
        if (!top || top->queue != q || !top->hostWindow || top->minimized) continue;
        // Nothing is cleared here, so the same window is reported again until WinBeginPaint takes
        // its area.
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
    // Surface coordinates from here on; parts beyond the surface's edges are dropped before they
    // can widen the dirty area.
    r = Intersect(r, RECTL{0, 0, top->surface.width, top->surface.height});
    if (IsEmpty(r)) return;
    top->dirty = top->hasDirty ? Union(top->dirty, r) : r;
    top->hasDirty = true;
}

void PresentAll() {
    for (HWND h : TopLevelWindows()) {
        Window* top = Find(h);
        if (!top || !top->hasDirty || !top->hostWindow) continue;
        top->hasDirty = false;
        Host().Present(top->hostWindow, top->surface, top->dirty);
    }
}

// The clip is in w's coordinates, as VisibleRect gives it, while the origin places w on the
// surface it shares with its whole top-level window.
static HPS MakePS(Window* w, const RECTL& clip) {
    Window* top = TopLevel(w);
    if (!top) return 0;
    gpi::PS ps;
    ps.surface = &top->surface;
    ps.origin = OriginInTopLevel(w);
    ps.clip = clip;
    ps.font = WindowFont(w->hwnd);
    ps.colour = WindowColour(w->hwnd, PP_FOREGROUNDCOLOR, 0x000000);
    return gpi::CreatePS(ps);
}

// Which window each handed-out presentation space draws for.
static std::vector<std::pair<HPS, HWND>>& OpenSpaces() {
    static std::vector<std::pair<HPS, HWND>> spaces;
    return spaces;
}

// Removes the entry as it reads it, so a handle leads to its window once; an unknown one gives 0.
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
    while (Window* f = FirstInvalid(w)) {
        HWND h = f->hwnd;
        WinSendMsg(h, WM_PAINT, MPVOID, MPVOID);
        // A handler that never calls WinBeginPaint would leave the area set and this loop would
        // not end. The window is looked up again because the message may have destroyed it.
        if (Window* again = Find(h); again && again->hasInvalid) again->hasInvalid = false;
    }
    PresentAll();
    return TRUE;
}

HPS WinBeginPaint(HWND hwnd, HPS, PRECTL prclPaint) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    // With nothing invalid the clip is empty, but the caller still gets a space that it must end.
    RECTL area = w->hasInvalid ? w->invalid : RECTL{0, 0, 0, 0};
    // Cleared before any drawing, so the search for invalid windows can move on to the next one.
    w->hasInvalid = false;
    RECTL clip = Intersect(area, VisibleRect(w));
    if (prclPaint) *prclPaint = clip;
    HPS hps = MakePS(w, clip);
    if (hps) OpenSpaces().push_back({hps, hwnd});
    return hps;
}

BOOL WinEndPaint(HPS hps) { return WinReleasePS(hps); }

HPS WinGetPS(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    // Clips to all that is visible rather than to the invalid area, which stays pending for
    // WM_PAINT.
    HPS hps = MakePS(w, VisibleRect(w));
    if (hps) OpenSpaces().push_back({hps, hwnd});
    return hps;
}

BOOL WinReleasePS(HPS hps) {
    gpi::PS* ps = gpi::FromHandle(hps);
    if (!ps) return FALSE;
    // The whole clip counts as dirty, however little was drawn. If the window has gone meanwhile
    // nothing is marked, yet the space is still destroyed.
    if (Window* w = Find(TakeSpace(hps))) AddDirty(w, ps->clip);
    gpi::DestroyPS(hps);
    return TRUE;
}
