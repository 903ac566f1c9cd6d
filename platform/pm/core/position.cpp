// Positions, sizes and visibility of windows, and the host windows behind
// top-level ones.
#include <algorithm>
#include <cstring>

#include "platform/calls/calls.h"
#include "platform/host/host.h"
#include "platform/pm/core/look.h"
#include "platform/pm/core/registry.h"
#include "platform/pm/core/window.h"

namespace pm {

static host::Geometry GeometryOf(const Window* w) { return host::Geometry{w->x, w->y, w->cx, w->cy, false, false}; }

// A top-level window's framebuffer is allocated at its size, so a size from
// anywhere (a damaged profile, say) is bounded here instead of exhausting
// memory; the bound leaves room for a window across two 4K screens.
constexpr LONG kMaxTopLevelExtent = 8192;
static LONG TopLevelExtent(LONG extent) { return std::clamp<LONG>(extent, 0, kMaxTopLevelExtent); }

bool AttachPopup(Window* w);

void AttachHostWindow(Window* w) {
    w->cx = TopLevelExtent(w->cx), w->cy = TopLevelExtent(w->cy);
    w->scale = DesktopScale();
    if (AttachPopup(w)) return;
    if (w->cls && w->cls->name == "#FRAME") {
        w->hostWindow = Host().CreateWindow(GeometryOf(w), w->text);
        w->backing.Resize(w->cx, w->cy);
        w->restoreX = w->x, w->restoreY = w->y, w->restoreCx = w->cx, w->restoreCy = w->cy;
        // A dialog stands above the frame that owns it.
        Window* owner = w->owner != HWND_DESKTOP ? FrameOfWindow(Find(w->owner)) : nullptr;
        if (w->hostWindow && owner && owner != w && owner->hostWindow)
            Host().SetOwner(w->hostWindow, owner->hostWindow);
    }
}

// Tells a resized window which of its pixels stay and invalidates the rest.
static void Resized(Window* w, LONG oldCx, LONG oldCy) {
    RECTL rects[2] = {{0, 0, oldCx, oldCy}, {0, 0, w->cx, w->cy}};
    SWP swp{SWP_SIZE, w->cy, w->cx, w->y, w->x, 0, w->hwnd, 0, 0};
    ULONG cvr = LONGFROMMR(WinSendMsg(w->hwnd, WM_CALCVALIDRECTS, MPFROMP(rects), MPFROMP(&swp)));
    if (w->parent == HWND_DESKTOP) {
        // The framebuffer is remade at the new size: nothing of it stays valid.
        w->backing.Resize(w->cx, w->cy);
        InvalidateWindow(w);
    } else if (cvr & CVR_REDRAW) {
        InvalidateWindow(w);
    } else {
        // The kept part is what the alignment leaves in place; the rest is new.
        LONG keepCx = std::min(oldCx, w->cx), keepCy = std::min(oldCy, w->cy);
        LONG x0 = (cvr & CVR_ALIGNRIGHT) ? w->cx - keepCx : 0;
        LONG y0 = (cvr & CVR_ALIGNTOP) ? w->cy - keepCy : 0;
        RECTL kept{x0, y0, x0 + keepCx, y0 + keepCy};
        RECTL strips[4] = {{0, 0, kept.xLeft, w->cy},
                           {kept.xRight, 0, w->cx, w->cy},
                           {0, 0, w->cx, kept.yBottom},
                           {0, kept.yTop, w->cx, w->cy}};
        for (const RECTL& strip : strips)
            if (!IsEmpty(strip)) WinInvalidateRect(w->hwnd, &strip, TRUE);
    }
    WinSendMsg(w->hwnd, WM_SIZE, MPFROM2SHORT(USHORT(oldCx), USHORT(oldCy)),
               MPFROM2SHORT(USHORT(w->cx), USHORT(w->cy)));
}

void MoveAndSize(Window* w, LONG x, LONG y, LONG cx, LONG cy, bool fromHost) {
    cx = w->parent == HWND_DESKTOP ? TopLevelExtent(cx) : std::max<LONG>(cx, 0);
    cy = w->parent == HWND_DESKTOP ? TopLevelExtent(cy) : std::max<LONG>(cy, 0);
    bool moved = x != w->x || y != w->y;
    bool sized = cx != w->cx || cy != w->cy;
    LONG oldCx = w->cx, oldCy = w->cy;
    // The parent shows again wherever the window no longer stands.
    if ((moved || sized) && w->parent != HWND_DESKTOP) {
        if (Window* p = Find(w->parent)) {
            RECTL was{w->x, w->y, w->x + w->cx, w->y + w->cy};
            WinInvalidateRect(p->hwnd, &was, FALSE);
        }
    }
    w->x = x, w->y = y, w->cx = cx, w->cy = cy;
    if (w->parent == HWND_DESKTOP && !w->minimized && !w->maximized)
        w->restoreX = x, w->restoreY = y, w->restoreCx = cx, w->restoreCy = cy;
    if (w->hostWindow && !fromHost) Host().SetGeometry(w->hostWindow, GeometryOf(w));
    if (sized) Resized(w, oldCx, oldCy);
    // A frame's pop-ups hear of it when they paint next (a menu then closes).
    if (sized && w->hostWindow && !w->popupOf)
        for (HWND h : TopLevelWindows())
            if (Window* p = Find(h); p && p->popupOf == w->hwnd) InvalidateWindow(p);
    if (moved) {
        if (w->parent != HWND_DESKTOP) InvalidateWindow(w);
        WinSendMsg(w->hwnd, WM_MOVE, MPVOID, MPVOID);
    }
}

// activate: the window is shown to be the active one (the host then lets
// its window manager give it the focus, which a plain show asks it not to).
static void SetVisible(Window* w, bool show, bool activate = false) {
    bool was = (w->style & WS_VISIBLE) != 0;
    if (was == show) return;
    if (show) w->style |= WS_VISIBLE;
    else w->style &= ~WS_VISIBLE;
    if (w->hostWindow) Host().Show(w->hostWindow, show, activate);
    if (show) InvalidateWindow(w);
    else if (Window* p = Find(w->parent)) {
        RECTL was{w->x, w->y, w->x + w->cx, w->y + w->cy};
        WinInvalidateRect(p->hwnd, &was, FALSE);
    }
    WinSendMsg(w->hwnd, WM_SHOW, MPFROMLONG(show), MPVOID);
    if (Find(w->hwnd)) AccessShown(w, show);
}

HWND WindowAt(Window* w, LONG x, LONG y, POINTL* local) {
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* c = Find(*it);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        if (x >= c->x && x < c->x + c->cx && y >= c->y && y < c->y + c->cy)
            return WindowAt(c, x - c->x, y - c->y, local);
    }
    if (local) *local = POINTL{x, y};
    return w->hwnd;
}

void ActivateFrame(Window* top);

}  // namespace pm

using namespace pm;

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    if (calls::Record("WinSetWindowPos", {hwnd, insertBehind, x, y, cx, cy, fl})) return FALSE;
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (w->hostWindow && (fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE))) {
        if (fl & SWP_MINIMIZE) Host().SetMinimized(w->hostWindow);
        else if (fl & SWP_MAXIMIZE) Host().SetMaximized(w->hostWindow);
        else Host().SetGeometry(w->hostWindow, host::Geometry{w->restoreX, w->restoreY, w->restoreCx, w->restoreCy});
    }
    if (fl & (SWP_MOVE | SWP_SIZE)) {
        if (w->hostWindow) w->minimized = w->maximized = false;  // an explicit place restores
        MoveAndSize(w, (fl & SWP_MOVE) ? x : w->x, (fl & SWP_MOVE) ? y : w->y, (fl & SWP_SIZE) ? cx : w->cx,
                    (fl & SWP_SIZE) ? cy : w->cy, false);
    }
    if ((fl & SWP_ZORDER) && w->parent != HWND_DESKTOP) {
        if (Window* p = Find(w->parent)) {
            auto& sib = p->children;
            sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
            if (insertBehind == HWND_BOTTOM) sib.insert(sib.begin(), hwnd);
            else if (insertBehind == HWND_TOP) sib.push_back(hwnd);
            else {
                auto at = std::find(sib.begin(), sib.end(), insertBehind);
                sib.insert(at, hwnd);
            }
            InvalidateWindow(w);
        }
    }
    if (fl & SWP_SHOW) SetVisible(w, true, (fl & SWP_ACTIVATE) != 0);
    if (fl & SWP_HIDE) SetVisible(w, false);
    if ((fl & SWP_ACTIVATE) && w->hostWindow) {
        Host().Show(w->hostWindow, (w->style & WS_VISIBLE) != 0, true);
        ActivateFrame(w);
    }
    return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL show) { return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, show ? SWP_SHOW : SWP_HIDE); }

BOOL WinIsWindowVisible(HWND hwnd) {
    Window* w = Find(hwnd);
    for (; w; w = Find(w->parent))
        if (!(w->style & WS_VISIBLE)) return FALSE;
        else if (w->parent == HWND_DESKTOP) return TRUE;
    return FALSE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    Window* w = Find(hwnd);
    if (!w || !pswp) return FALSE;
    std::memset(pswp, 0, sizeof *pswp);
    pswp->hwnd = hwnd;
    pswp->x = w->x, pswp->y = w->y, pswp->cx = w->cx, pswp->cy = w->cy;
    if (w->style & WS_VISIBLE) pswp->fl |= SWP_SHOW;
    else pswp->fl |= SWP_HIDE;
    if (w->minimized || w->maximized) {
        // The place to come back to is the one it has when neither.
        pswp->fl |= w->minimized ? SWP_MINIMIZE : SWP_MAXIMIZE;
        pswp->x = w->restoreX, pswp->y = w->restoreY, pswp->cx = w->restoreCx, pswp->cy = w->restoreCy;
    }
    if (Window* p = Find(w->parent)) {
        auto& sib = p->children;
        auto it = std::find(sib.begin(), sib.end(), hwnd);
        pswp->hwndInsertBehind = (it == sib.end() || it == sib.begin()) ? HWND_BOTTOM : *(it - 1);
    } else {
        pswp->hwndInsertBehind = HWND_TOP;
    }
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
    if (!prcl) return FALSE;
    if (hwnd == HWND_DESKTOP) {
        *prcl = RECTL{0, 0, Host().ScreenWidth(), Host().ScreenHeight()};
        return TRUE;
    }
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    *prcl = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
}
