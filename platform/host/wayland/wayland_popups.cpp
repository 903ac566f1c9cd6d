// Pop-ups (menus): surfaces with the xdg_popup role.  The program places a
// pop-up in its window's coordinates; no client knows where its window is
// on the screen, so the place goes to the compositor as an anchor on the
// window (or on the pop-up the new one opens beside) that it may flip or
// slide to keep the pop-up on the output, and the place it chose comes back
// as a move.  A pop-up grabs the keyboard and the pointer; the keys it gets
// are its window's, which keeps the keyboard focus as far as the program
// knows.  A pop-up the compositor takes down (a click on another client)
// is told as a close request.
#include <algorithm>
#include <cmath>

#include "platform/host/wayland/wayland_driver.h"

namespace host::wayland {

namespace {
WaylandWindow& WindowOf(void* data) { return *static_cast<WaylandWindow*>(data); }

const xdg_popup_listener kPopupListener = {
    [](void* data, xdg_popup*, int x, int y, int, int) { Instance().OnPopupConfigure(WindowOf(data), x, y); },
    [](void* data, xdg_popup*) { Instance().OnPopupDone(WindowOf(data)); },
    [](void*, xdg_popup*, std::uint32_t) {},  // repositioned: we never ask to
};

const wl_callback_listener kFocusSyncListener = {
    [](void*, wl_callback*, std::uint32_t) { Instance().OnFocusSync(); },
};

// Where an anchor may stand along one side of a parent `extent` long:
// inside it, the rest going to the positioner's offset.
struct Span {
    int start = 0, length = 1, offset = 0;
};

Span Within(int start, int length, int extent) {
    Span span;
    extent = std::max(extent, 1);
    span.start = std::clamp(start, 0, extent - 1);
    const int end = std::clamp(start + length, span.start + 1, extent);
    span.length = end - span.start;
    span.offset = start - span.start;
    return span;
}
}  // namespace

WindowId WaylandDriver::CreatePopup(WindowId parentId, const Geometry& where) {
    WaylandWindow* parent = Find(parentId);
    if (!parent || parent->popupOf) return 0;
    const WindowId made = CreateWindow(where, "");
    if (WaylandWindow* window = Find(made)) window->popupOf = parentId;
    return made;
}

WaylandWindow* WaylandDriver::NewestPopupOver(WindowId frame, const WaylandWindow* besides) {
    WaylandWindow* newest = nullptr;
    for (auto& entry : windows) {
        WaylandWindow* each = entry.second.get();
        if (each != besides && each->popupOf == frame && each->popup &&
            (!newest || each->popupOrder > newest->popupOrder))
            newest = each;
    }
    return newest;
}

void WaylandDriver::MakePopupRole(WaylandWindow& window) {
    WaylandWindow* frame = Find(window.popupOf);
    if (!frame || !frame->xdgSurface || !frame->toplevel) return;
    // A grabbing pop-up must hang from the newest one: a submenu from its menu.
    WaylandWindow* parent = NewestPopupOver(frame->id, &window);
    if (!parent) parent = frame;
    const auto logical = [this](int pixels) { return int(std::lround(pixels / scale)); };
    // The place asked for, from the top left of the parent's window
    // geometry (which takes our title bar in), logical units.
    const int left = window.toldX, top = frame->cy - (window.toldY + window.cy);
    const int fromLeft = logical(left - (parent == frame ? 0 : parent->placedLeft));
    const int fromTop = logical(top - (parent == frame ? 0 : parent->placedTop)) + TitleLogical(*parent);
    const int parentWidth = Logical(parent->cx), parentHeight = Logical(parent->cy) + TitleLogical(*parent);
    const int width = Logical(window.cx), height = Logical(window.cy);

    xdg_positioner* positioner = xdg_wm_base_create_positioner(wmBase);
    xdg_positioner_set_size(positioner, width, height);
    Span across, down = Within(fromTop, 1, parentHeight);
    std::uint32_t anchor = XDG_POSITIONER_ANCHOR_TOP_LEFT, gravity = XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT;
    std::uint32_t adjust = XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                           XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y;
    if (parent == frame) {
        // A menu at a point (the pointer's, or the caret's for the keyboard):
        // flipped up or left of it where it does not fit below or right.
        across = Within(fromLeft, 1, parentWidth);
        adjust |= XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y;
    } else if (fromLeft + width / 2 >= parentWidth / 2) {
        // A submenu right of its menu: flipped, it stands left of the menu.
        across = Within(0, fromLeft, parentWidth);
        anchor = XDG_POSITIONER_ANCHOR_TOP_RIGHT;
    } else {
        // One the program put left of its menu, flipped to the right.
        across = Within(fromLeft + width, parentWidth - (fromLeft + width), parentWidth);
        gravity = XDG_POSITIONER_GRAVITY_BOTTOM_LEFT;
    }
    xdg_positioner_set_anchor_rect(positioner, across.start, down.start, across.length, down.length);
    xdg_positioner_set_offset(positioner, across.offset, down.offset);
    xdg_positioner_set_anchor(positioner, anchor);
    xdg_positioner_set_gravity(positioner, gravity);
    xdg_positioner_set_constraint_adjustment(positioner, adjust);

    window.xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, window.surface);
    xdg_surface_add_listener(window.xdgSurface, &kXdgSurfaceListener, &window);
    window.popup = xdg_surface_get_popup(window.xdgSurface, parent->xdgSurface, positioner);
    xdg_positioner_destroy(positioner);
    xdg_popup_add_listener(window.popup, &kPopupListener, &window);
    window.popupParent = parent->id;
    window.popupOrder = ++popupsMade;
    window.placedLeft = left, window.placedTop = top;
    // The keys and the pointer are the menu's while it is open; a click
    // on another client takes it down.
    if (seat) xdg_popup_grab(window.popup, seat, inputSerial);
    window.configured = false;
    window.damageAll = true;
    wl_surface_commit(window.surface);
}

void WaylandDriver::DropPopupsOver(const WaylandWindow& window) {
    while (WaylandWindow* newest = NewestPopupOver(window.popupOf ? window.popupOf : window.id, &window)) {
        if (newest->popupOrder < window.popupOrder) break;  // older than it: not hung from it
        DropPopupRole(*newest);
    }
}

void WaylandDriver::DropPopupRole(WaylandWindow& window) {
    if (!window.popup) return;
    // The compositor takes only the newest pop-up down: those over it go first.
    DropPopupsOver(window);
    xdg_popup_destroy(window.popup);
    xdg_surface_destroy(window.xdgSurface);
    window.popup = nullptr, window.xdgSurface = nullptr;
    Unmap(window);
    // The grab ends with the last pop-up: the compositor gives the keys
    // back to the window, or has given them to another client.
    if (focusLeaving && focusLeaving->id == window.popupOf && !NewestPopupOver(window.popupOf, nullptr) && !focusSync) {
        focusSync = wl_display_sync(display);
        wl_callback_add_listener(focusSync, &kFocusSyncListener, this);
    }
}

void WaylandDriver::OnFocusSync() {
    if (focusSync) wl_callback_destroy(focusSync);
    focusSync = nullptr;
    SettleFocus();
}

void WaylandDriver::OnPopupConfigure(WaylandWindow& window, int x, int y) {
    WaylandWindow* frame = Find(window.popupOf);
    WaylandWindow* parent = Find(window.popupParent);
    if (!frame || !parent) return;
    const auto pixels = [this](int logical) { return int(std::lround(logical * scale)); };
    window.placedLeft = (parent == frame ? 0 : parent->placedLeft) + pixels(x);
    window.placedTop = (parent == frame ? 0 : parent->placedTop) + pixels(y - TitleLogical(*parent));
    const int placedX = window.placedLeft, placedY = frame->cy - (window.placedTop + window.cy);
    if (placedX == window.toldX && placedY == window.toldY) return;
    window.toldX = placedX, window.toldY = placedY;
    Event moved;
    moved.kind = Event::Moved;
    moved.window = window.id;
    moved.x = placedX, moved.y = placedY;
    Push(moved);
}

void WaylandDriver::OnPopupDone(WaylandWindow& window) {
    DropPopupRole(window);
    window.shown = false;
    Event closed;
    closed.kind = Event::CloseRequest;
    closed.window = window.id;
    Push(closed);
}

WaylandWindow* WaylandDriver::KeyboardWindow(wl_surface* surface) {
    WaylandWindow* window = FindBySurface(surface);
    if (window && window->popupOf) return Find(window->popupOf);
    return window;
}

void WaylandDriver::SettleFocus(bool force) {
    WaylandWindow* left = focusLeaving;
    if (left && !force && (focusSync || NewestPopupOver(left->id, nullptr))) return;
    focusLeaving = nullptr;
    if (!left || !left->focused || left == keyboardFocus) return;
    left->focused = false;
    Event event;
    event.kind = Event::FocusLost;
    event.window = left->id;
    Push(event);
}

}  // namespace host::wayland
