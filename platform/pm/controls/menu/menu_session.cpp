// Opening and closing the context menu and its submenus, and choosing.
#include <algorithm>

#include "platform/pm/controls/menu/menu_state.h"

namespace pm::menu {

namespace {

// Resetting this pointer frees the session with its items and levels, so no reference to any of
// them may be used after that.
std::unique_ptr<Session>& OpenSession() {
    static std::unique_ptr<Session> session;  // at most one menu is open
    return session;
}

RECTL WindowRectInFrame(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return RECTL{0, 0, 0, 0};
    POINTL o = OriginInFrame(w);
    return RECTL{o.x, o.y, o.x + w->cx, o.y + w->cy};
}

// The item a submenu opened with the keyboard starts on: the current setting, else the first.
int StartingItem(const std::vector<Item>& items) {
    // A checked item that cannot be selected is passed over; -1 means nothing here can be
    // selected.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].checked && Selectable(items[i])) return int(i);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (Selectable(items[i])) return int(i);
    return -1;
}

// A pop-up over the frame where the host has them, else a child drawn inside it.
HWND CreateLevelWindow(Session& s, Level& level, POINTL at) {
    // The level's address goes along as creation data: WM_CREATE stores it in the window and
    // writes the new handle into the level. The level must therefore stay at that address for as
    // long as the window lives.
    if (s.popups) return CreatePopupWindow(s.frame, kMenuClass, at.x, at.y, level.layout.cx, level.layout.cy, &level);
    return WinCreateWindow(s.frame, kMenuClass, "", WS_VISIBLE, at.x, at.y, level.layout.cx, level.layout.cy, 0,
                           HWND_TOP, 0, &level, nullptr);
}

// Whether the menu's windows can be pop-ups, and where they may stand.
void ChooseArea(Session& s, Window* frame) {
    s.popups = Find(frame->hwnd)->hostWindow != 0;
    s.area = s.popups ? PopupArea(frame->hwnd) : RECTL{0, 0, frame->cx, frame->cy};
    // A host that knows no screen gives a huge area: the frame's own rows then.
    if (s.area.yTop - s.area.yBottom <= 0) s.area = RECTL{0, 0, frame->cx, frame->cy};
}

void TakeDown(HWND hwnd, bool repaintBelow) {
    if (repaintBelow) WinShowWindow(hwnd, FALSE);  // what it covered is painted again
    WinDestroyWindow(hwnd);
}

}  // namespace

Session* Current() { return OpenSession().get(); }

Level* LevelOf(HWND hwnd) {
    Window* w = Find(hwnd);
    // The class is checked before the user pointer is read, since another class may keep something
    // else there. The result can still be null for a menu window, as WM_DESTROY clears the
    // pointer.
    if (!w || !w->cls || w->cls->name != kMenuClass) return nullptr;
    return static_cast<Level*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

bool IsMenuWindow(HWND hwnd) { return hwnd && LevelOf(hwnd) != nullptr; }

Level& Deepest(Session& s) { return *s.levels.back(); }

void SetHighlight(Level& level, int item) {
    if (level.highlighted == item) return;
    // Only the two rows that change are repainted; -1 on either side is skipped.
    for (int changed : {level.highlighted, item})
        if (changed >= 0 && std::size_t(changed) < level.layout.items.size())
            WinInvalidateRect(level.hwnd, &level.layout.items[std::size_t(changed)], FALSE);
    const int was = level.highlighted;
    level.highlighted = item;
    ReportHighlight(level, was);
}

void CloseBelow(Session& s, int depth) {
    // Keeping depth d leaves d + 1 levels: with three open and depth 0, two are taken down, the
    // deepest first.
    while (s.levels.size() > std::size_t(depth) + 1) {
        // Out of the session before its window goes, so that its WM_DESTROY
        // knows this is no end of the menu.
        std::unique_ptr<Level> gone = std::move(s.levels.back());
        s.levels.pop_back();
        TakeDown(gone->hwnd, true);
    }
    if (std::size_t(depth) < s.levels.size()) {
        Level& level = *s.levels[std::size_t(depth)];
        // The level that is now deepest has no submenu left. Its opener was lit through `opened`,
        // so that row needs repainting although the highlight may not have moved.
        if (level.opened >= 0) {
            int opener = level.opened;
            level.opened = -1;
            ReportHighlight(level, opener);
            WinInvalidateRect(level.hwnd, &level.layout.items[std::size_t(opener)], FALSE);
        }
    }
}

void OpenSubmenu(Session& s, Level& level, int item, bool highlight) {
    if (item < 0 || std::size_t(item) >= level.items->size()) return;
    const Item& opener = (*level.items)[std::size_t(item)];
    if (!OpensSubmenu(opener) || !Selectable(opener)) return;
    Window* frame = Find(s.frame);
    if (!frame) return;
    // This also closes a submenu already open from this level, so the new child lands at index
    // depth + 1 of the session's levels.
    CloseBelow(s, level.depth);
    auto child = std::make_unique<Level>();
    child->depth = level.depth + 1;
    // The child points into the session's item tree and copies nothing, so the tree must not
    // change while the menu is open.
    child->items = &opener.submenu;
    child->layout = LayOut(*child->items, s.metrics, s.area.yTop - s.area.yBottom);
    // Set directly, without SetHighlight, because the child has no window yet to repaint.
    if (highlight) child->highlighted = StartingItem(*child->items);
    POINTL at = PlaceBeside(ItemRectInFrame(level, item), WindowRectInFrame(level.hwnd), child->layout.cx,
                            child->layout.cy, s.area, s.metrics);
    SetHighlight(level, item);
    level.opened = item;
    ReportHighlight(level, -1);
    // A hover still waiting on this level would act on the submenu just opened, so it is dropped
    // along with its timer.
    level.pending = -1;
    WinStopTimer(0, level.hwnd, kHoverTimer);
    if (!CreateLevelWindow(s, *child, at)) return;
    s.levels.push_back(std::move(child));
}

void CloseAll() {
    Session* s = Current();
    if (!s || s->closing) return;
    // Set before anything else: releasing the focus and destroying windows send messages back to
    // the menu's window procedure, which must not start closing it again.
    s->closing = true;
    if (IsMenuWindow(WinQueryCapture(HWND_DESKTOP))) WinSetCapture(HWND_DESKTOP, 0);
    Window* frame = Find(s->frame);
    const bool frameStays = frame && !frame->destroying;
    if (frameStays) {
        Window* before = Find(s->focusBefore);
        // The earlier focus window gets the keys back only if it still stands in the same frame;
        // otherwise the control does, and failing that the frame.
        HWND back = before && !before->destroying && TopLevel(before) == frame ? s->focusBefore : s->control;
        if (!Find(back)) back = s->frame;
        // If the keys have already gone to a window outside the menu, they are left there.
        if (IsMenuWindow(WinQueryFocus(HWND_DESKTOP))) WinSetFocus(HWND_DESKTOP, back);
        else if (IsMenuWindow(frame->focusChild)) frame->focusChild = back;  // for when the frame is active again
    }
    for (auto it = s->levels.rbegin(); it != s->levels.rend(); ++it) TakeDown((*it)->hwnd, frameStays);
    // Comes after the windows are gone, since their WM_DESTROY still reads the levels. Callers
    // must not touch the session or a level afterwards.
    OpenSession().reset();
}

void Choose(Session& s, Level& level, int item) {
    if (item < 0 || std::size_t(item) >= level.items->size()) return;
    const Item& chosen = (*level.items)[std::size_t(item)];
    if (!Selectable(chosen)) return;
    if (OpensSubmenu(chosen)) {
        // Choosing an opener whose submenu is already open, as after a hover, moves the highlight
        // into that submenu unless an item there has it already.
        if (level.opened != item) OpenSubmenu(s, level, item, true);
        else if (s.levels.size() > std::size_t(level.depth) + 1) {
            Level& child = *s.levels[std::size_t(level.depth) + 1];
            if (child.highlighted < 0) SetHighlight(child, StartingItem(*child.items));
        }
        return;
    }
    // The menu goes first: the choice may repaint or move the control.
    HWND control = s.control;
    // Control and action are copied first, because CloseAll frees the session and the item tree
    // that `chosen` refers to.
    Action action = chosen.action;
    CloseAll();
    Apply(control, action);
}

// The match is exact and on the label as shown, with its "~" already taken out; of equal labels
// the first is found.
int FindItem(const Level& level, std::string_view label) {
    for (std::size_t i = 0; i < level.items->size(); ++i)
        if ((*level.items)[i].label == label) return int(i);
    return -1;
}

RECTL ItemRectInFrame(const Level& level, int item) {
    Window* w = Find(level.hwnd);
    if (!w || item < 0 || std::size_t(item) >= level.layout.items.size()) return RECTL{0, 0, 0, 0};
    POINTL o = OriginInFrame(w);
    const RECTL& r = level.layout.items[std::size_t(item)];
    return RECTL{r.xLeft + o.x, r.yBottom + o.y, r.xRight + o.x, r.yTop + o.y};
}

}  // namespace pm::menu

namespace pm {

void OpenContextMenu(HWND control, LONG x, LONG y, const ContextMenuOptions& options) {
    using namespace menu;
    CloseAll();
    Window* c = Find(control);
    Window* top = c ? TopLevel(c) : nullptr;
    // A control that is itself the top-level window gets no menu. Any menu open before has been
    // closed by now all the same.
    if (!c || !top || top == c) return;
    RegisterMenuClass();
    auto s = std::make_unique<Session>();
    s->control = control;
    s->frame = top->hwnd;
    // Read after the old menu is closed and before the new one takes the keys, so that it names a
    // window outside the menu.
    s->focusBefore = WinQueryFocus(HWND_DESKTOP);
    s->frameCx = top->cx;
    s->frameCy = top->cy;
    s->items = BuildItems(control, options);
    // Takes the "~" out of the labels, so it must run before the items are laid out.
    AssignMnemonics(s->items);
    s->byKeyboard = s->showMnemonics = options.byKeyboard;
    s->metrics = MenuMetrics(control);
    ChooseArea(*s, top);
    POINTL o = OriginInTopLevel(c);
    // The opening point counts as the press, with no level or item, so releasing the button
    // without moving chooses nothing that appeared beneath it.
    s->press = POINTL{o.x + x, o.y + y};
    auto root = std::make_unique<Level>();
    root->items = &s->items;
    root->layout = LayOut(s->items, s->metrics, s->area.yTop - s->area.yBottom);
    POINTL at = PlaceAtPoint(s->press, root->layout.cx, root->layout.cy, s->area);
    Session& session = *s;
    // The session is in place before the window is created, because WM_CREATE looks it up. The
    // move passes on ownership only, so `session` still refers to the same object.
    OpenSession() = std::move(s);
    HWND hwnd = CreateLevelWindow(session, *root, at);
    if (!hwnd) {
        OpenSession().reset();
        return;
    }
    // The level joins the session before the focus moves, because gaining the focus reports the
    // deepest level.
    session.levels.push_back(std::move(root));
    WinSetCapture(HWND_DESKTOP, hwnd);
    WinSetFocus(HWND_DESKTOP, hwnd);
}

void CloseContextMenu() { menu::CloseAll(); }

}  // namespace pm
