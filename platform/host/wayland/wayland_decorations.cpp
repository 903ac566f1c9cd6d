// Decorations of our own, for a compositor that draws none: a title bar
// above the window, in a subsurface, with the title and buttons to
// minimise, maximise and close; dragging it moves the window, a double
// click maximises it, and a press near an edge of the window resizes it.
// The compositor is told that the window's geometry takes the bar in.
#include <algorithm>
#include <string>

#include "platform/host/wayland/wayland_driver.h"

namespace host::wayland {

namespace {
// Compared with pointerX and pointerY as they come, without the scaling to pixels that the title
// bar's hit test applies.
constexpr int kEdge = 4;  // how near an edge a press resizes, logical units
// Measured between the timestamps of two press events, so a slow redraw in between does not turn a
// double click into two single ones.
constexpr std::uint32_t kDoubleClickMs = 500;
constexpr gpi::Colour kActiveBar = 0x2B5797, kInactiveBar = 0x6D7B8D, kTitleText = 0xFFFFFF;
constexpr gpi::Colour kCloseHover = 0xC42B1C;

// Which part of the bar x (pixels from its left) is over.
enum class BarPart { Title, Minimise, Maximise, Close };

// The buttons are squares as wide as the bar is high, counted from the right end; DrawTitleBar
// places them by the same rule, so a change here must be made there too. With width 800 and height
// 24, x 776 to 799 is Close, 752 to 775 Maximise, 728 to 751 Minimise, and the rest is title.
BarPart PartAt(int x, int width, int height) {
    const int fromRight = width - 1 - x;
    if (fromRight < height) return BarPart::Close;
    if (fromRight < 2 * height) return BarPart::Maximise;
    if (fromRight < 3 * height) return BarPart::Minimise;
    return BarPart::Title;
}

// Draws a button's sign in the square of side `side` at left (surface coordinates, origin bottom left).
void DrawSign(gpi::PS& ps, BarPart part, int left, int side) {
    // Line thickness grows with the bar but never falls to nothing: a side of 24 gives 1 pixel, 48
    // gives 2, and anything below 24 still gives 1.
    const int unit = std::max(1, side / 24);
    const int middle = side / 2, half = side / 5;
    switch (part) {
    case BarPart::Minimise:
        gpi::FillRect(ps, RECTL{left + middle - half, middle - half, left + middle + half, middle - half + unit},
                      kTitleText);
        break;
    case BarPart::Maximise: {
        // The box is four thin rectangles, since only filling is used here. For a side of 24,
        // middle is 12 and half is 4, so it spans 8 to 16 both ways.
        const RECTL box{left + middle - half, middle - half, left + middle + half, middle + half};
        gpi::FillRect(ps, RECTL{box.xLeft, box.yBottom, box.xRight, box.yBottom + unit}, kTitleText);
        gpi::FillRect(ps, RECTL{box.xLeft, box.yTop - unit, box.xRight, box.yTop}, kTitleText);
        gpi::FillRect(ps, RECTL{box.xLeft, box.yBottom, box.xLeft + unit, box.yTop}, kTitleText);
        gpi::FillRect(ps, RECTL{box.xRight - unit, box.yBottom, box.xRight, box.yTop}, kTitleText);
        break;
    }
    case BarPart::Close:
        // Two diagonals of small squares, one step per pixel. With side 24, d runs from -4 to 3:
        // the first stroke climbs from 8 to 16, the second falls from 16 to 8. Taking unit off the
        // second keeps both within the same rows.
        for (int d = -half; d < half; ++d) {
            gpi::FillRect(ps, RECTL{left + middle + d, middle + d, left + middle + d + unit, middle + d + unit},
                          kTitleText);
            gpi::FillRect(ps, RECTL{left + middle + d, middle - d - unit, left + middle + d + unit, middle - d},
                          kTitleText);
        }
        break;
    case BarPart::Title: break;
    }
}
}  // namespace

// In pixels, for drawing and hit tests; TitleLogical gives the same height in the units the
// protocol uses. Both are 0 while the window has no bar of ours, so callers can add them without
// asking first.
int WaylandDriver::TitleHeight(const WaylandWindow& window) const {
    return window.titleSurface ? Pixels(kTitleLogical) : 0;
}

int WaylandDriver::TitleLogical(const WaylandWindow& window) { return window.titleSurface ? kTitleLogical : 0; }

// The null test matters: a window without a bar has a null titleSurface, and a null surface would
// match it.
WaylandWindow* WaylandDriver::FindByTitle(wl_surface* surface) {
    if (!surface) return nullptr;
    for (auto& entry : windows)
        if (entry.second->titleSurface == surface) return entry.second.get();
    return nullptr;
}

// The compositor may send a mode more than once or change it later. Both calls return early when
// there is nothing to change, so repeats do no harm.
void WaylandDriver::OnDecorationMode(WaylandWindow& window, std::uint32_t mode) {
    if (mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE) StartOwnDecorations(window);
    else StopOwnDecorations(window);
}

void WaylandDriver::StartOwnDecorations(WaylandWindow& window) {
    // Without a subcompositor there is nowhere to put a bar, and the window goes on without one.
    if (window.titleSurface || !subcompositor) return;
    window.titleSurface = wl_compositor_create_surface(compositor);
    wl_surface_set_user_data(window.titleSurface, &window);
    window.titleSubsurface = wl_subcompositor_get_subsurface(subcompositor, window.titleSurface, window.surface);
    // The position is relative to the window's own surface, so a negative y puts the bar above its
    // top edge and leaves the content's coordinates as they were.
    wl_subsurface_set_position(window.titleSubsurface, 0, -kTitleLogical);
    // The bar is drawn when it changes, whatever the window does meanwhile.
    wl_subsurface_set_desync(window.titleSubsurface);
    // The bar follows the window's way of scaling: a viewport allows fractions, while a buffer
    // scale must be a whole number. Whichever is chosen has to be set before the first drawing
    // commits a buffer.
    if (window.viewport) window.titleViewport = wp_viewporter_get_viewport(viewporter, window.titleSurface);
    else if (scale > 1) wl_surface_set_buffer_scale(window.titleSurface, int(scale));
    DrawTitleBar(window);
}

void WaylandDriver::StopOwnDecorations(WaylandWindow& window) {
    if (!window.titleSurface) return;
    // The viewport and the subsurface belong to the title surface, so they go before it. The null
    // pointers set afterwards are what makes TitleHeight return 0 and lets StartOwnDecorations run
    // again.
    if (window.titleViewport) wp_viewport_destroy(window.titleViewport);
    wl_subsurface_destroy(window.titleSubsurface);
    wl_surface_destroy(window.titleSurface);
    DropShmBuffer(window.titleBuffer);
    window.titleViewport = nullptr, window.titleSubsurface = nullptr, window.titleSurface = nullptr;
    // The geometry no longer takes in the bar: it starts at the content's corner and has its size.
    // Like other surface state, it takes effect with the next commit of the window's surface.
    if (window.xdgSurface)
        xdg_surface_set_window_geometry(window.xdgSurface, 0, 0, Logical(window.cx), Logical(window.cy));
}

// Paints the whole bar anew into a local surface, copies that into shared memory and commits it.
// Without a bar it does nothing, so it may be called whenever the title, the focus or the hover
// changes.
void WaylandDriver::DrawTitleBar(WaylandWindow& window) {
    if (!window.titleSurface) return;
    const int width = window.cx, height = TitleHeight(window);
    ShmBuffer& buffer = window.titleBuffer;
    if (buffer.busy || buffer.width != width || buffer.height != height) {
        // One the compositor still holds is let go, not drawn into.
        DropShmBuffer(buffer);
        // If no shared memory can be had, nothing is attached or committed.
        if (!MakeShmBuffer(shm, buffer, width, height)) return;
    }
    gpi::Surface bar(width, height, window.activated || window.focused ? kActiveBar : kInactiveBar);
    gpi::PS ps;
    ps.surface = &bar;
    // The clip ends where the three buttons begin, so a long title is cut off there instead of
    // running beneath the signs.
    ps.clip = RECTL{0, 0, width - 3 * height, height};
    const gpi::Font* font = gpi::OpenFont("9.Sans");
    if (!font) font = gpi::DefaultFont();
    ps.font = font;
    if (font) {
        const gpi::FontInfo& info = gpi::Info(font);
        // Centres the line of text, with y counted from the bottom. For height 24, ascender 12 and
        // descender 4 the baseline is (24 - 16) / 2 + 4 = 8: the text covers 4 to 20, leaving 4
        // pixels on either side.
        const int baseline = (height - (info.ascender + info.descender)) / 2 + info.descender;
        gpi::DrawText(ps, height / 3, baseline, window.title, kTitleText);
    }
    ps.clip = RECTL{0, 0, width, height};
    // Painted before the signs, or it would cover the cross.
    if (window.closeHovered) gpi::FillRect(ps, RECTL{width - height, 0, width, height}, kCloseHover);
    DrawSign(ps, BarPart::Close, width - height, height);
    DrawSign(ps, BarPart::Maximise, width - 2 * height, height);
    DrawSign(ps, BarPart::Minimise, width - 3 * height, height);
    Frame whole;
    whole.pixels = &bar;
    whole.cx = width, whole.cy = height;
    // The pixels must be in the shared buffer before this function returns, since bar is a local
    // and goes with it.
    Copy(buffer, whole, Area{0, 0, width, height});
    wl_surface_attach(window.titleSurface, buffer.buffer, 0, 0);
    wl_surface_damage_buffer(window.titleSurface, 0, 0, width, height);
    if (window.titleViewport) wp_viewport_set_destination(window.titleViewport, Logical(width), kTitleLogical);
    wl_surface_commit(window.titleSurface);
    // From the commit on the compositor may read the buffer at any time. While it is marked busy,
    // the next drawing takes a new one.
    buffer.busy = true;
    Flush();
}

// Returns true in every case, releases included, so a click on the bar is not passed on as one for
// the window's content.
bool WaylandDriver::OnTitleBarButton(WaylandWindow& window, std::uint32_t serial, std::uint32_t time, bool down) {
    if (!down || !window.toplevel) return true;
    // The pointer is in logical units and PartAt wants pixels: at scale 1.5, a pointerX of 100.5
    // becomes 150.
    const int x = int(pointerX * scale), height = TitleHeight(window);
    switch (PartAt(x, window.cx, height)) {
    case BarPart::Close: OnClose(window); break;
    case BarPart::Maximise: ToggleMaximized(window); break;
    case BarPart::Minimise: xdg_toplevel_set_minimized(window.toplevel); break;
    case BarPart::Title:
        // The subtraction is unsigned, so it stays right when the millisecond counter wraps
        // between two clicks. Clearing lastTitleClick after a double click keeps a quick third
        // press from counting as another.
        if (time - window.lastTitleClick <= kDoubleClickMs) {
            window.lastTitleClick = 0;
            ToggleMaximized(window);
        } else {
            window.lastTitleClick = time;
            // The compositor carries out the move itself and accepts it only with the serial of
            // the press that began it.
            if (seat) xdg_toplevel_move(window.toplevel, seat, serial);
        }
        break;
    }
    Flush();
    return true;
}

// Only asks: window.maximized is left as it is here, because the compositor decides whether to
// grant the request.
void WaylandDriver::ToggleMaximized(WaylandWindow& window) {
    if (window.maximized) xdg_toplevel_unset_maximized(window.toplevel);
    else xdg_toplevel_set_maximized(window.toplevel);
}

bool WaylandDriver::ResizeFromEdge(WaylandWindow& window, std::uint32_t serial) {
    // Only windows that carry our own bar are resized this way; false tells the caller that the
    // press was not used and is still to be handled.
    if (!window.titleSurface || !window.toplevel || !seat || window.maximized) return false;
    const double width = Logical(window.cx), height = Logical(window.cy);
    std::uint32_t edges = 0;
    // The edges are bits, so a corner is two of them together: in a window of 400 by 300, a press
    // at (398, 297) gives right (8) and bottom (2), 10, the protocol's bottom right. The top is
    // not tested, since the bar lies there.
    if (pointerX < kEdge) edges |= XDG_TOPLEVEL_RESIZE_EDGE_LEFT;
    if (pointerX >= width - kEdge) edges |= XDG_TOPLEVEL_RESIZE_EDGE_RIGHT;
    if (pointerY >= height - kEdge) edges |= XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM;
    if (!edges) return false;
    xdg_toplevel_resize(window.toplevel, seat, serial, edges);
    Flush();
    return true;
}

void WaylandDriver::OnTitleBarMotion(WaylandWindow& window) {
    const bool overClose = PartAt(int(pointerX * scale), window.cx, TitleHeight(window)) == BarPart::Close;
    // Redraws only when the pointer enters or leaves the close button, not at each motion event.
    if (overClose == window.closeHovered) return;
    window.closeHovered = overClose;
    DrawTitleBar(window);
}

}  // namespace host::wayland
