// Host windows: surfaces with the toplevel role, named, sized and shown as
// the program asks.  No client places itself on Wayland: the place the
// program sets is kept and reported back unchanged, and only sizes travel.
#include <algorithm>
#include <cstring>

#include "platform/host/wayland/wayland_driver.h"
#include "platform/host/window_title.h"

namespace host::wayland {

namespace {
WaylandWindow& WindowOf(void* data) { return *static_cast<WaylandWindow*>(data); }

const xdg_toplevel_listener kToplevelListener = {
    [](void* data, xdg_toplevel*, int width, int height, wl_array* states) {
        Instance().OnToplevelConfigure(WindowOf(data), width, height, states);
    },
    [](void* data, xdg_toplevel*) { Instance().OnClose(WindowOf(data)); },
    [](void*, xdg_toplevel*, int, int) {},   // the bounds of a sensible size: ours come from the profile
    [](void*, xdg_toplevel*, wl_array*) {},  // what the compositor can do: asking what it cannot is harmless
};

const zxdg_toplevel_decoration_v1_listener kDecorationListener = {
    [](void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
        Instance().OnDecorationMode(WindowOf(data), mode);
    },
};
}  // namespace

const xdg_surface_listener kXdgSurfaceListener = {
    [](void* data, xdg_surface*, std::uint32_t serial) { Instance().OnSurfaceConfigure(WindowOf(data), serial); },
};

WaylandWindow* WaylandDriver::Find(WindowId w) {
    auto found = windows.find(w);
    return found == windows.end() ? nullptr : found->second.get();
}

WaylandWindow* WaylandDriver::FindBySurface(wl_surface* surface) {
    if (!surface) return nullptr;
    for (auto& entry : windows)
        if (entry.second->surface == surface) return entry.second.get();
    return nullptr;
}

WindowId WaylandDriver::CreateWindow(const Geometry& where, const std::string& title) {
    if (!display) return 0;
    auto made = std::make_unique<WaylandWindow>();
    WaylandWindow& window = *made;
    window.id = nextId++;
    window.surface = wl_compositor_create_surface(compositor);
    if (!window.surface) return 0;
    wl_surface_set_user_data(window.surface, &window);
    if (viewported) window.viewport = wp_viewporter_get_viewport(viewporter, window.surface);
    else if (scale > 1) wl_surface_set_buffer_scale(window.surface, int(scale));
    window.toldX = where.x, window.toldY = where.y;
    window.title = TitleShown(title);
    const int largest = LargestSide();
    Resize(window, std::clamp(where.cx, 1, largest), std::clamp(where.cy, 1, largest));
    windows[window.id] = std::move(made);
    return window.id;
}

void WaylandDriver::DestroyWindow(WindowId w) {
    WaylandWindow* window = Find(w);
    if (!window) return;
    DropRole(*window);
    if (window->frame) wl_callback_destroy(window->frame);
    if (window->token) xdg_activation_token_v1_destroy(window->token);
    DropBuffers(*window, true);
    if (window->viewport) wp_viewport_destroy(window->viewport);
    wl_surface_destroy(window->surface);
    if (keyboardFocus == window) keyboardFocus = nullptr, repeatingKey = 0;
    if (focusLeaving == window) focusLeaving = nullptr;
    if (textInputSurface == window->surface) textInputSurface = nullptr;
    if (pointerFocus == window) pointerFocus = nullptr;
    if (pointerTitle == window) pointerTitle = nullptr;
    windows.erase(w);
    std::erase_if(pending, [w](const Event& event) { return event.window == w; });
    Flush();
}

void WaylandDriver::MakeRole(WaylandWindow& window) {
    window.xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, window.surface);
    xdg_surface_add_listener(window.xdgSurface, &kXdgSurfaceListener, &window);
    window.toplevel = xdg_surface_get_toplevel(window.xdgSurface);
    xdg_toplevel_add_listener(window.toplevel, &kToplevelListener, &window);
    xdg_toplevel_set_title(window.toplevel, window.title.c_str());
    // The desktop entry's name, so a dock shows our icon and groups our windows.
    xdg_toplevel_set_app_id(window.toplevel, ProgramName());
    SetMinSize(window);
    SetParentToplevel(window);
    ImportParent(window);
    for (auto& entry : windows)
        if (entry.second->owner == window.id) SetParentToplevel(*entry.second);
    if (decorationManager) {
        window.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(decorationManager, window.toplevel);
        zxdg_toplevel_decoration_v1_add_listener(window.decoration, &kDecorationListener, &window);
        zxdg_toplevel_decoration_v1_set_mode(window.decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    } else {
        StartOwnDecorations(window);
    }
    if (window.maximizeOnShow) xdg_toplevel_set_maximized(window.toplevel);
    window.maximizeOnShow = false;
    window.configured = false;
    window.damageAll = true;
    // The first commit carries no buffer: it asks for the first configure.
    wl_surface_commit(window.surface);
}

void WaylandDriver::DropRole(WaylandWindow& window) {
    if (window.popupOf) {
        DropPopupRole(window);
        return;
    }
    if (!window.xdgSurface) return;
    DropPopupsOver(window);
    // Its dialogs lose their parent with its role.
    for (auto& entry : windows)
        if (entry.second->owner == window.id && entry.second->toplevel)
            xdg_toplevel_set_parent(entry.second->toplevel, nullptr);
    StopOwnDecorations(window);
    // A handle names a toplevel: both ends go with the role.
    DropExported(window);
    DropImported(window);
    if (window.decoration) zxdg_toplevel_decoration_v1_destroy(window.decoration);
    xdg_toplevel_destroy(window.toplevel);
    xdg_surface_destroy(window.xdgSurface);
    window.decoration = nullptr, window.toplevel = nullptr, window.xdgSurface = nullptr;
    Unmap(window);
}

// No buffer unmaps the surface; the compositor lets go of ours, and what
// they held must be drawn again when the window has a role once more.
void WaylandDriver::Unmap(WaylandWindow& window) {
    wl_surface_attach(window.surface, nullptr, 0, 0);
    wl_surface_commit(window.surface);
    window.configured = false;
    window.drawing = -1;
    window.uncommitted.clear();
    for (ShmBuffer& buffer : window.buffers) buffer.allStale = true;
}

void WaylandDriver::SetOwner(WindowId w, WindowId owner) {
    WaylandWindow* window = Find(w);
    if (!window || owner == w) return;
    window->owner = owner;
    SetParentToplevel(*window);
    Flush();
}

void WaylandDriver::SetParentToplevel(WaylandWindow& window) {
    if (!window.toplevel) return;
    WaylandWindow* owner = Find(window.owner);
    // Another program's window stays its parent while it has none of ours.
    if (!owner && window.imported) return;
    xdg_toplevel_set_parent(window.toplevel, owner && owner->toplevel ? owner->toplevel : nullptr);
}

void WaylandDriver::SetMinSize(WaylandWindow& window) {
    if (window.toplevel) xdg_toplevel_set_min_size(window.toplevel, 1, 1);
}

void WaylandDriver::Resize(WaylandWindow& window, int cx, int cy) {
    // Without a viewport the buffer's scale is whole, and a buffer must be
    // a whole number of logical units.
    if (!viewported && scale > 1) {
        const int unit = int(scale);
        cx = (cx + unit - 1) / unit * unit;
        cy = (cy + unit - 1) / unit * unit;
    }
    if (cx == window.cx && cy == window.cy) return;
    window.cx = cx, window.cy = cy;
    // Buffers of the old size are of no use; those the compositor holds go
    // when it lets go of them.
    window.drawing = -1;
    DropBuffers(window, false);
    window.uncommitted.clear();
    window.damageAll = true;
    DrawTitleBar(window);
}

void WaylandDriver::OnToplevelConfigure(WaylandWindow& window, int width, int height, wl_array* states) {
    // Told before the configure event that applies them: kept until then.
    window.configuredWidth = std::max(width, 0);
    window.configuredHeight = std::max(height, 0);
    window.configuredMaximized = window.configuredActivated = window.configuredFullscreen = false;
    const std::size_t count = states ? states->size / sizeof(std::uint32_t) : 0;
    const auto* state = states ? static_cast<const std::uint32_t*>(states->data) : nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        if (state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED) window.configuredMaximized = true;
        if (state[i] == XDG_TOPLEVEL_STATE_ACTIVATED) window.configuredActivated = true;
        if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) window.configuredFullscreen = true;
    }
}

void WaylandDriver::OnSurfaceConfigure(WaylandWindow& window, std::uint32_t serial) {
    xdg_surface_ack_configure(window.xdgSurface, serial);
    const bool first = !window.configured;
    window.configured = true;
    // 0 leaves the size to us; a size beyond any monitor is not believed.
    const int largest = LargestSide();
    int cx = window.cx, cy = window.cy;
    if (window.configuredWidth > 0) cx = std::clamp(Pixels(std::min(window.configuredWidth, largest)), 1, largest);
    // The size is the window's with our title bar, if we draw one.
    const int height = window.configuredHeight - TitleLogical(window);
    if (window.configuredHeight > 0) cy = std::clamp(Pixels(std::clamp(height, 1, largest)), 1, largest);
    const bool wasMaximized = window.maximized;
    window.maximized = window.configuredMaximized || window.configuredFullscreen;
    if (cx != window.cx || cy != window.cy) {
        Resize(window, cx, cy);
        Event resized;
        resized.kind = Event::Resized;
        resized.window = window.id;
        resized.cx = window.cx;
        resized.cy = window.cy;
        Push(resized);
    }
    if (window.maximized != wasMaximized) {
        Event changed;
        changed.kind = Event::StateChanged;
        changed.window = window.id;
        changed.maximized = window.maximized;
        Push(changed);
    }
    // A seat without a keyboard has no keyboard focus: being the active
    // window is the focus then.
    if (!keyboard && window.configuredActivated != window.activated) {
        window.activated = window.configuredActivated;
        Event focus;
        focus.kind = window.activated ? Event::FocusGained : Event::FocusLost;
        focus.window = window.id;
        Push(focus);
    }
    if (window.activated != window.configuredActivated) {
        window.activated = window.configuredActivated;
        DrawTitleBar(window);
    }
    if (window.drawing >= 0) Commit(window);
    else if (first) {
        Event exposed;
        exposed.kind = Event::Exposed;
        exposed.window = window.id;
        Push(exposed);
    }
}

void WaylandDriver::OnClose(WaylandWindow& window) {
    Event event;
    event.kind = Event::CloseRequest;
    event.window = window.id;
    Push(event);
}

void WaylandDriver::SetTitle(WindowId w, const std::string& title) {
    WaylandWindow* window = Find(w);
    if (!window) return;
    window->title = TitleShown(title);
    if (window->toplevel) xdg_toplevel_set_title(window->toplevel, window->title.c_str());
    DrawTitleBar(*window);
    Flush();
}

// The icon comes from the desktop entry the app id names.
void WaylandDriver::SetIcon(WindowId, int, int, const std::vector<std::uint32_t>&) {}

void WaylandDriver::SetGeometry(WindowId w, const Geometry& where) {
    WaylandWindow* window = Find(w);
    if (!window) return;
    // A pop-up shown stays where the compositor put it.
    if (!window->popup) window->toldX = where.x, window->toldY = where.y;
    window->maximizeOnShow = false;
    if (window->maximized && window->toplevel) xdg_toplevel_unset_maximized(window->toplevel);
    const int largest = LargestSide();
    // A floating window takes the size it commits; a compositor that tiles
    // says otherwise in its next configure.
    Resize(*window, std::clamp(where.cx, 1, largest), std::clamp(where.cy, 1, largest));
    Flush();
}

Geometry WaylandDriver::QueryGeometry(WindowId w) {
    WaylandWindow* window = Find(w);
    if (!window) return Geometry{};
    return Geometry{window->toldX, window->toldY, window->cx, window->cy, false, window->maximized};
}

void WaylandDriver::Show(WindowId w, bool show, bool activate) {
    WaylandWindow* window = Find(w);
    if (!window) return;
    window->shown = show;
    if (!show) DropRole(*window);
    else if (window->popupOf) {
        if (!window->xdgSurface) MakePopupRole(*window);
    } else if (!window->xdgSurface) {
        MakeRole(*window);
        if (activate) ActivateAtStart(*window);
    } else if (activate) {
        Activate(*window);
    }
    Flush();
}

void WaylandDriver::SetMinimized(WindowId w) {
    WaylandWindow* window = Find(w);
    if (!window || !window->toplevel) return;
    xdg_toplevel_set_minimized(window->toplevel);
    Flush();
}

void WaylandDriver::SetMaximized(WindowId w) {
    WaylandWindow* window = Find(w);
    if (!window) return;
    if (window->toplevel) xdg_toplevel_set_maximized(window->toplevel);
    else window->maximizeOnShow = true;
    Flush();
}

void WaylandDriver::SetTextInput(WindowId w, bool on) {
    WaylandWindow* window = Find(w);
    if (!window) return;
    window->textInput = on;
    UpdateTextInput();
}

}  // namespace host::wayland
