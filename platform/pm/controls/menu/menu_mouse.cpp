// The mouse on the menu: the pointer highlights, resting on a submenu's
// item opens it, a click chooses, a click anywhere else closes the menu.
// Every level's window hears the mouse the same way (the menu holds the
// capture), so points are taken to the frame's coordinates and matched
// against all levels, pop-ups beyond the frame included.
#include <cstdlib>

#include "platform/pm/controls/menu/menu_state.h"

namespace pm::menu {

namespace {

constexpr LONG kMoveSlop = 3;  // pixels the pointer may wander and still be where it was pressed

struct Hit {
    Level* level = nullptr;  // the level under the point, the deepest first
    int item = -1;           // its item there, -1 for none
};

Hit HitTest(Session& s, POINTL p) {
    for (auto it = s.levels.rbegin(); it != s.levels.rend(); ++it) {
        Window* w = Find((*it)->hwnd);
        if (!w) continue;
        POINTL o = OriginInFrame(w);
        if (p.x < o.x || p.x >= o.x + w->cx || p.y < o.y || p.y >= o.y + w->cy) continue;
        return Hit{it->get(), ItemAt((*it)->layout, p.x - o.x, p.y - o.y)};
    }
    return Hit{};
}

bool Usable(const Level& level, int item) {
    return item >= 0 && std::size_t(item) < level.items->size() && Selectable((*level.items)[std::size_t(item)]);
}

void StopHover(Level& level) {
    if (level.pending < 0) return;
    level.pending = -1;
    WinStopTimer(0, level.hwnd, kHoverTimer);
}

void OnMove(Session& s, const Hit& hit) {
    if (!hit.level) {
        // Off the menu: an opener keeps its light while its submenu is open.
        Level& deepest = Deepest(s);
        SetHighlight(deepest, deepest.opened);
        return;
    }
    Level& level = *hit.level;
    // The levels it came through keep their openers lit and forget what they meant to open.
    for (auto& l : s.levels) {
        if (l->depth >= level.depth) break;
        StopHover(*l);
        SetHighlight(*l, l->opened);
    }
    int item = Usable(level, hit.item) ? hit.item : -1;
    if (item < 0) {
        StopHover(level);
        SetHighlight(level, level.opened);
        return;
    }
    SetHighlight(level, item);
    if (item == level.opened) {
        StopHover(level);
        return;
    }
    if (item == level.pending) return;
    // A submenu opens, or the open one closes, once the pointer rests here.
    bool opens = OpensSubmenu((*level.items)[std::size_t(item)]);
    if (!opens && level.opened < 0) {
        StopHover(level);
        return;
    }
    level.pending = item;
    WinStartTimer(0, level.hwnd, kHoverTimer, kHoverMs);
}

void OnPress(Session& s, const Hit& hit, POINTL p) {
    if (!hit.level) {
        CloseAll();
        return;
    }
    Level& level = *hit.level;
    s.press = p;
    s.pressDepth = level.depth;
    s.pressItem = hit.item;
    s.movedSincePress = false;
    if (!Usable(level, hit.item)) return;
    StopHover(level);
    SetHighlight(level, hit.item);
    if (OpensSubmenu((*level.items)[std::size_t(hit.item)]) && level.opened != hit.item)
        OpenSubmenu(s, level, hit.item, false);
}

void OnRelease(Session& s, const Hit& hit) {
    // A release chooses the item pressed, or one the pointer was dragged to;
    // not one that merely appeared under a pointer at rest (the menu opening
    // at the press, a submenu opening over its opener).
    if (!hit.level) return;
    Level& level = *hit.level;
    if (!s.movedSincePress && !(level.depth == s.pressDepth && hit.item == s.pressItem)) return;
    if (!Usable(level, hit.item) || OpensSubmenu((*level.items)[std::size_t(hit.item)])) return;
    Choose(s, level, hit.item);
}

}  // namespace

MRESULT OnMouse(HWND hwnd, ULONG msg, MPARAM mp1) {
    Session* s = Current();
    Window* w = Find(hwnd);
    if (!s || !w || s->closing) return MRFROMLONG(TRUE);
    POINTL o = OriginInFrame(w);
    POINTL p{o.x + SHORT(SHORT1FROMMP(mp1)), o.y + SHORT(SHORT2FROMMP(mp1))};
    if (std::labs(long(p.x - s->press.x)) > kMoveSlop || std::labs(long(p.y - s->press.y)) > kMoveSlop)
        s->movedSincePress = true;
    Hit hit = HitTest(*s, p);
    switch (msg) {
    case WM_MOUSEMOVE: OnMove(*s, hit); break;
    case WM_BUTTON1UP:
    case WM_BUTTON2UP: OnRelease(*s, hit); break;
    case WM_BUTTON3UP: break;
    default: OnPress(*s, hit, p); break;  // any button down, double or triple click
    }
    return MRFROMLONG(TRUE);
}

void OnHoverTimer(Level& level) {
    Session* s = Current();
    int item = level.pending;
    level.pending = -1;
    // Only where the pointer still rests.
    if (!s || item < 0 || item != level.highlighted) return;
    if (OpensSubmenu((*level.items)[std::size_t(item)])) OpenSubmenu(*s, level, item, false);
    else CloseBelow(*s, level.depth);
}

}  // namespace pm::menu
