// Putting a surface's pixels on the screen.  A window has a few buffers of
// shared memory and draws into one the compositor does not hold; each
// remembers what changed since it was last drawn into, so only that and the
// new pixels are copied.  Damage alone goes to the compositor, and nothing
// is committed while a frame is awaited: presents in between pile up in the
// buffer being drawn, which goes out when the frame comes.
#include <algorithm>
#include <cstring>

#include "platform/host/wayland/wayland_driver.h"

namespace host::wayland {

namespace {
constexpr std::size_t kMostAreas = 32;  // areas kept apart before they become their bounding box

const wl_callback_listener kFrameListener = {
    [](void* data, wl_callback*, std::uint32_t) { Instance().OnFrameDone(*static_cast<WaylandWindow*>(data)); },
};

// rect (surface coordinates, bottom-left origin) as an area of a buffer
// whose top row is the surface's top row, clipped to the buffer.
Area AreaOf(const RECTL& rect, const gpi::Surface& surface, const ShmBuffer& buffer) {
    Area area{int(rect.xLeft), surface.Height() - int(rect.yTop), int(rect.xRight),
              surface.Height() - int(rect.yBottom)};
    area.left = std::max(area.left, 0), area.top = std::max(area.top, 0);
    area.right = std::min({area.right, buffer.width, surface.Width()});
    area.bottom = std::min({area.bottom, buffer.height, surface.Height()});
    return area;
}

bool Empty(const Area& area) { return area.left >= area.right || area.top >= area.bottom; }
}  // namespace

void AddArea(std::vector<Area>& areas, const Area& area) {
    if (Empty(area)) return;
    areas.push_back(area);
    if (areas.size() <= kMostAreas) return;
    Area box = areas.front();
    for (const Area& each : areas) {
        box.left = std::min(box.left, each.left), box.top = std::min(box.top, each.top);
        box.right = std::max(box.right, each.right), box.bottom = std::max(box.bottom, each.bottom);
    }
    areas.assign(1, box);
}

int WaylandDriver::FreeBuffer(WaylandWindow& window) {
    for (int i = 0; i < int(window.buffers.size()); ++i) {
        const ShmBuffer& buffer = window.buffers[std::size_t(i)];
        if (buffer.buffer && !buffer.busy && buffer.width == window.cx && buffer.height == window.cy) return i;
    }
    for (int i = 0; i < int(window.buffers.size()); ++i) {
        ShmBuffer& buffer = window.buffers[std::size_t(i)];
        if (buffer.busy) continue;
        DropShmBuffer(buffer);
        return MakeShmBuffer(shm, buffer, window.cx, window.cy) ? i : -1;
    }
    return -1;
}

void WaylandDriver::Copy(ShmBuffer& buffer, const gpi::Surface& surface, const Area& area) {
    const int right = std::min({area.right, buffer.width, surface.Width()});
    const int bottom = std::min({area.bottom, buffer.height, surface.Height()});
    const int left = std::max(area.left, 0);
    if (left >= right) return;
    // Opaque ARGB rather than XRGB: a compositor of ours (weston 10 with
    // its software renderer) shows XRGB buffers as white.
    const std::size_t width = std::size_t(right - left);
    for (int row = std::max(area.top, 0); row < bottom; ++row) {
        std::uint32_t* to = buffer.pixels + std::size_t(row) * std::size_t(buffer.width) + std::size_t(left);
        const std::uint32_t* from = surface.Row(surface.Height() - 1 - row) + left;
        for (std::size_t x = 0; x < width; ++x) to[x] = from[x] | 0xFF000000u;
    }
}

void WaylandDriver::Present(WindowId w, const gpi::Surface& surface, const RECTL& rect) {
    PresentRects(w, surface, std::vector<RECTL>{rect});
}

void WaylandDriver::PresentRects(WindowId w, const gpi::Surface& surface, const std::vector<RECTL>& rects) {
    WaylandWindow* window = Find(w);
    if (!window || surface.Width() <= 0 || surface.Height() <= 0) return;
    if (window->drawing < 0) {
        window->drawing = FreeBuffer(*window);
        if (window->drawing < 0) {
            // The compositor holds every buffer: all is presented again once it lets one go.
            window->lostPresent = true;
            return;
        }
        // What the buffer missed since it was last drawn into is where the
        // surface changed meanwhile: it is taken from the surface as it is now.
        ShmBuffer& buffer = window->buffers[std::size_t(window->drawing)];
        if (buffer.allStale) Copy(buffer, surface, Area{0, 0, buffer.width, buffer.height});
        else
            for (const Area& area : buffer.stale) Copy(buffer, surface, area);
        buffer.allStale = false;
        buffer.stale.clear();
    }
    ShmBuffer& buffer = window->buffers[std::size_t(window->drawing)];
    for (const RECTL& rect : rects) {
        const Area area = AreaOf(rect, surface, buffer);
        if (Empty(area)) continue;
        Copy(buffer, surface, area);
        AddArea(window->uncommitted, area);
        for (ShmBuffer& other : window->buffers)
            if (&other != &buffer && !other.allStale) AddArea(other.stale, area);
    }
    if (!window->frame) Commit(*window);
}

void WaylandDriver::Commit(WaylandWindow& window) {
    if (!window.configured || !window.xdgSurface || window.drawing < 0) return;
    if (window.uncommitted.empty() && !window.damageAll) return;
    ShmBuffer& buffer = window.buffers[std::size_t(window.drawing)];
    wl_surface_attach(window.surface, buffer.buffer, 0, 0);
    if (window.damageAll) wl_surface_damage_buffer(window.surface, 0, 0, buffer.width, buffer.height);
    else
        for (const Area& area : window.uncommitted)
            wl_surface_damage_buffer(window.surface, area.left, area.top, area.right - area.left,
                                     area.bottom - area.top);
    if (window.viewport) wp_viewport_set_destination(window.viewport, Logical(buffer.width), Logical(buffer.height));
    // The window's geometry takes our title bar in.
    if (window.titleSurface)
        xdg_surface_set_window_geometry(window.xdgSurface, 0, -kTitleLogical, Logical(buffer.width),
                                        Logical(buffer.height) + kTitleLogical);
    if (window.damageAll) {
        // Every pixel is opaque: the compositor need not blend what is below.
        wl_region* opaque = wl_compositor_create_region(compositor);
        wl_region_add(opaque, 0, 0, Logical(buffer.width), Logical(buffer.height));
        wl_surface_set_opaque_region(window.surface, opaque);
        wl_region_destroy(opaque);
    }
    window.frame = wl_surface_frame(window.surface);
    wl_callback_add_listener(window.frame, &kFrameListener, &window);
    wl_surface_commit(window.surface);
    buffer.busy = true;
    window.drawing = -1;
    window.uncommitted.clear();
    window.damageAll = false;
    Flush();
}

void WaylandDriver::OnFrameDone(WaylandWindow& window) {
    if (window.frame) wl_callback_destroy(window.frame);
    window.frame = nullptr;
    Commit(window);
}

void WaylandDriver::OnBufferReleased(wl_buffer* released) {
    for (auto& entry : windows) {
        WaylandWindow& window = *entry.second;
        if (window.titleBuffer.buffer == released) {
            window.titleBuffer.busy = false;
            return;
        }
        for (ShmBuffer& buffer : window.buffers) {
            if (buffer.buffer != released) continue;
            buffer.busy = false;
            // One of a size gone by is of no more use.
            if (buffer.width != window.cx || buffer.height != window.cy) DropShmBuffer(buffer);
            if (window.lostPresent) {
                window.lostPresent = false;
                Event exposed;
                exposed.kind = Event::Exposed;
                exposed.window = window.id;
                Push(exposed);
            }
            return;
        }
    }
}

void WaylandDriver::DropBuffers(WaylandWindow& window, bool busyToo) {
    for (int i = 0; i < int(window.buffers.size()); ++i) {
        ShmBuffer& buffer = window.buffers[std::size_t(i)];
        if (i == window.drawing && !busyToo) continue;
        if (!buffer.busy || busyToo) DropShmBuffer(buffer);
    }
}

void WaylandDriver::ReleasePresenting() {
    // The buffer the compositor shows stays; the others are made again
    // (and filled from the framebuffer) at the next present.
    for (auto& entry : windows) DropBuffers(*entry.second, false);
}

}  // namespace host::wayland
