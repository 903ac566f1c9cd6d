// Putting a window's pixels on the screen.  A window has a few buffers of
// shared memory and draws into one the compositor does not hold; each
// remembers what changed since it was last drawn into, so only that and the
// new pixels are copied.  Damage alone goes to the compositor, and nothing
// is committed while a frame is awaited: presents in between pile up in the
// buffer being drawn, which goes out when the frame comes.
//
// While the program is idle only the buffer last committed stays: it holds
// the whole picture, so a patch (a caret's blink) is drawn into it, or into
// a copy of it while the compositor still reads it.  Scrolls are presented
// as the pixels where they landed: a copy within a buffer would cost what
// copying them from the framebuffer costs, and the compositor is told the
// same damage either way.
#include <algorithm>
#include <cstring>

#include "platform/host/wayland/wayland_driver.h"

namespace host::wayland {

namespace {
constexpr std::size_t kMostAreas = 32;  // areas kept apart before they become their bounding box

const wl_callback_listener kFrameListener = {
    [](void* data, wl_callback*, std::uint32_t) { Instance().OnFrameDone(*static_cast<WaylandWindow*>(data)); },
};

// rect (window coordinates, bottom-left origin) as an area of a buffer
// whose top row is the window's top row, clipped to the frame's pixels and
// to the buffer.
Area AreaOf(const RECTL& rect, const Frame& frame, const ShmBuffer& buffer) {
    const int left = std::max(int(rect.xLeft), frame.x);
    const int right = std::min(int(rect.xRight), frame.x + frame.pixels->Width());
    const int bottom = std::max(int(rect.yBottom), frame.y);
    const int top = std::min(int(rect.yTop), frame.y + frame.pixels->Height());
    Area area{left, frame.cy - top, right, frame.cy - bottom};
    area.left = std::max(area.left, 0), area.top = std::max(area.top, 0);
    area.right = std::min(area.right, buffer.width);
    area.bottom = std::min(area.bottom, buffer.height);
    return area;
}

// Opaque ARGB rather than XRGB: a compositor of ours (weston 10 with its
// software renderer) shows XRGB buffers as white.  Four pixels at a time:
// the compiler does not vectorise the plain loop (the rows might overlap),
// and a scrolling pane's frame is a million pixels.
void CopyOpaque(std::uint32_t* to, const std::uint32_t* from, std::size_t count) {
    using Four = std::uint32_t __attribute__((vector_size(16)));
    constexpr Four kOpaque = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    std::size_t x = 0;
    for (; x + 4 <= count; x += 4) {
        Four four;
        std::memcpy(&four, from + x, sizeof four);
        four |= kOpaque;
        std::memcpy(to + x, &four, sizeof four);
    }
    for (; x < count; ++x) to[x] = from[x] | 0xFF000000u;
}

bool Empty(const Area& area) { return area.left >= area.right || area.top >= area.bottom; }

bool Contains(const Area& outer, const Area& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}
}  // namespace

void AddArea(std::vector<Area>& areas, const Area& area) {
    if (Empty(area)) return;
    // An area within another is copied with it: a scrolling pane's, the
    // whole pane again each frame, would be copied once per frame it missed.
    for (const Area& each : areas)
        if (Contains(each, area)) return;
    std::erase_if(areas, [&area](const Area& each) { return Contains(area, each); });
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

void WaylandDriver::Copy(ShmBuffer& buffer, const Frame& frame, const Area& area) {
    const gpi::Surface& pixels = *frame.pixels;
    // The frame's pixels cover window rows [y, y + height) from the bottom.
    const int left = std::max({area.left, frame.x, 0});
    const int right = std::min({area.right, buffer.width, frame.x + pixels.Width()});
    const int topRow = std::max({area.top, frame.cy - (frame.y + pixels.Height()), 0});
    const int bottomRow = std::min({area.bottom, buffer.height, frame.cy - frame.y});
    if (left >= right) return;
    const std::size_t width = std::size_t(right - left);
    for (int row = topRow; row < bottomRow; ++row)
        CopyOpaque(buffer.pixels + std::size_t(row) * std::size_t(buffer.width) + std::size_t(left),
                   pixels.Row(frame.cy - 1 - row - frame.y) + (left - frame.x), width);
}

int WaylandDriver::PatchBuffer(WaylandWindow& window) {
    if (window.last < 0) return -1;
    ShmBuffer& last = window.buffers[std::size_t(window.last)];
    if (!last.buffer || last.allStale || last.width != window.cx || last.height != window.cy) return -1;
    if (!last.busy) return window.last;
    // The compositor still reads it: the picture goes on in a copy.
    for (int i = 0; i < int(window.buffers.size()); ++i) {
        ShmBuffer& buffer = window.buffers[std::size_t(i)];
        if (i == window.last || buffer.busy) continue;
        if (!buffer.buffer || buffer.width != window.cx || buffer.height != window.cy) {
            DropShmBuffer(buffer);
            if (!MakeShmBuffer(shm, buffer, window.cx, window.cy)) return -1;
        }
        std::memcpy(buffer.pixels, last.pixels, std::min(buffer.bytes, last.bytes));
        buffer.allStale = last.allStale;
        buffer.stale = last.stale;
        return i;
    }
    return -1;
}

void WaylandDriver::Present(WindowId w, const Frame& frame) {
    WaylandWindow* window = Find(w);
    if (!window) return;
    if (frame.Idle()) {
        window->idle = true;
        DropBuffers(*window, false);
        return;
    }
    if (frame.pixels->Width() <= 0 || frame.pixels->Height() <= 0) return;
    if (frame.Whole()) window->idle = false;
    if (window->drawing < 0) {
        window->drawing = frame.Whole() ? FreeBuffer(*window) : PatchBuffer(*window);
        if (window->drawing < 0) {
            // The compositor holds every buffer, or none holds the picture a
            // patch belongs in: all is presented again once it lets one go.
            window->lostPresent = true;
            if (!frame.Whole()) LosePresent(*window);
            return;
        }
        // What the buffer missed since it was last drawn into is where the
        // window changed meanwhile: it is taken from the framebuffer as it is
        // now.  A patch's buffer misses nothing the patch does not bring.
        // What this frame's damage covers is copied with it, just below.
        ShmBuffer& buffer = window->buffers[std::size_t(window->drawing)];
        if (frame.Whole()) {
            std::vector<Area> damaged;
            for (const RECTL& rect : frame.damage) damaged.push_back(AreaOf(rect, frame, buffer));
            auto covered = [&damaged](const Area& area) {
                return std::any_of(damaged.begin(), damaged.end(),
                                   [&area](const Area& each) { return Contains(each, area); });
            };
            const Area all{0, 0, buffer.width, buffer.height};
            if (buffer.allStale) {
                if (!covered(all)) Copy(buffer, frame, all);
            } else {
                for (const Area& area : buffer.stale)
                    if (!covered(area)) Copy(buffer, frame, area);
            }
            buffer.allStale = false;
            buffer.stale.clear();
        }
    }
    ShmBuffer& buffer = window->buffers[std::size_t(window->drawing)];
    for (const RECTL& rect : frame.damage) {
        const Area area = AreaOf(rect, frame, buffer);
        if (Empty(area)) continue;
        Copy(buffer, frame, area);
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
    window.last = window.drawing;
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

void WaylandDriver::LosePresent(WaylandWindow& window) {
    window.lostPresent = false;
    Event exposed;
    exposed.kind = Event::Exposed;
    exposed.window = window.id;
    Push(exposed);
}

void WaylandDriver::OnBufferReleased(wl_buffer* released) {
    for (auto& entry : windows) {
        WaylandWindow& window = *entry.second;
        if (window.titleBuffer.buffer == released) {
            window.titleBuffer.busy = false;
            return;
        }
        for (int i = 0; i < int(window.buffers.size()); ++i) {
            ShmBuffer& buffer = window.buffers[std::size_t(i)];
            if (buffer.buffer != released) continue;
            buffer.busy = false;
            // One of a size gone by is of no more use, nor, while the
            // program is idle, one that is not the last picture.
            if (buffer.width != window.cx || buffer.height != window.cy || (window.idle && i != window.last))
                DropShmBuffer(buffer);
            if (window.lostPresent) LosePresent(window);
            return;
        }
    }
}

void WaylandDriver::DropBuffers(WaylandWindow& window, bool busyToo) {
    for (int i = 0; i < int(window.buffers.size()); ++i) {
        ShmBuffer& buffer = window.buffers[std::size_t(i)];
        if (busyToo) {
            DropShmBuffer(buffer);
            continue;
        }
        // The buffer being drawn, those the compositor holds and, while
        // idle, the last picture stay.
        if (i == window.drawing || buffer.busy || (window.idle && i == window.last)) continue;
        DropShmBuffer(buffer);
    }
    if (busyToo) window.last = -1;
}

}  // namespace host::wayland
