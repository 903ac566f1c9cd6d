// Host windows: making them and putting them where the program wants them.
// SDL's y runs down from the top of the screen, ours up from the bottom.
#include <algorithm>

#include "platform/host/sdl/sdl_driver.h"
#include "platform/host/window_title.h"

namespace host::sdl {

// The pointer leads into windows itself, so it must not be used after DestroyWindow has erased the
// entry. An unknown id gives nullptr, which callers also rely on for events that arrive after
// their window is gone.
SdlWindow* SdlDriver::Find(WindowId w) {
    auto found = windows.find(w);
    return found == windows.end() ? nullptr : &found->second;
}

// Gives the window's bottom-left corner, measured from the bottom-left of the screen. On a
// 1920x1080 screen at 0,0, a window 300 high at SDL's y 100 ends at 400, so its y here is 1080 -
// 400 = 680.
SDL_Point SdlDriver::PlatformPosition(SDL_Window* window) {
    const SDL_Rect screen = ScreenBounds();
    int x = 0, y = 0, cx = 0, cy = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &cx, &cy);
    return SDL_Point{x - screen.x, screen.y + screen.h - (y + cy)};
}

// Returns 0 on failure. The window starts hidden and appears only through Show.
WindowId SdlDriver::CreateWindow(const Geometry& where, const std::string& title) {
    if (!open) return 0;
    const SDL_Rect screen = ScreenBounds();
    const int cx = std::max(where.cx, 1), cy = std::max(where.cy, 1);  // SDL refuses empty windows
    SDL_Window* window = SDL_CreateWindow(title.c_str(), screen.x + where.x, screen.y + screen.h - (where.y + cy), cx,
                                          cy, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window) return 0;
    const WindowId id = SDL_GetWindowID(window);
    // The place and size asked for count as already told, so SDL's events that merely repeat them
    // are not passed on.
    windows[id] = SdlWindow{window, where.x, where.y, cx, cy};
    return id;
}

// Here where is relative to the parent's bottom-left corner. With a parent at SDL's y 100 and 300
// high, a pop-up at y 20 and 50 high gets 100 + 300 - 70 = 330: its lower edge at 380 is 20 above
// the parent's.
SDL_Point SdlDriver::PopupPosition(const SdlWindow& parent, const Geometry& where) {
    int x = 0, y = 0, cx = 0, cy = 0;
    SDL_GetWindowPosition(parent.window, &x, &y);
    SDL_GetWindowSize(parent.window, &cx, &cy);
    return SDL_Point{x + where.x, y + cy - (where.y + std::max(where.cy, 1))};
}

WindowId SdlDriver::CreatePopup(WindowId parentId, const Geometry& where) {
    SdlWindow* parent = Find(parentId);
    if (!open || !parent) return 0;
    const int cx = std::max(where.cx, 1), cy = std::max(where.cy, 1);
    const SDL_Point at = PopupPosition(*parent, where);
    SDL_Window* window =
        SDL_CreateWindow("", at.x, at.y, cx, cy,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR);
    if (!window) return 0;
    const WindowId id = SDL_GetWindowID(window);
    // The position kept is relative to the parent, unlike a top-level window's.
    // TranslateWindowEvent drops a pop-up's moves before it would compare the two.
    windows[id] = SdlWindow{window, where.x, where.y, cx, cy, parentId};
    return id;
}

// SDL keeps a dialog above its owner where its video driver can (X11);
// elsewhere the window stands on its own.
void SdlDriver::SetOwner(WindowId w, WindowId ownerId) {
    SdlWindow* window = Find(w);
    SdlWindow* owner = Find(ownerId);
    if (window && owner && window != owner) SDL_SetWindowModalFor(window->window, owner->window);
}

// The screen's rectangle as seen from the parent's bottom-left corner, the same origin
// PopupPosition uses. A parent at 200,150 on a 1920x1080 screen gives -200, -150, 1720, 930.
RECTL SdlDriver::PopupArea(WindowId parentId) {
    SdlWindow* parent = Find(parentId);
    if (!parent) return Driver::PopupArea(parentId);
    const SDL_Point at = PlatformPosition(parent->window);
    const SDL_Rect screen = ScreenBounds();
    return RECTL{-at.x, -at.y, screen.w - at.x, screen.h - at.y};
}

void SdlDriver::DestroyWindow(WindowId w) {
    // Events in pending are already translated and Wait hands them out without another Find, so
    // they have to be removed here. The window pointer is dead after the erase; only the id is
    // used from there on.
    if (SdlWindow* window = Find(w)) {
        SDL_DestroyWindow(window->window);
        windows.erase(w);
        // What SDL still queues for it is dropped when translated (unknown window).
        std::erase_if(pending, [w](const Event& event) { return event.window == w; });
    }
}

void SdlDriver::SetTitle(WindowId w, const std::string& title) {
    if (SdlWindow* window = Find(w)) SDL_SetWindowTitle(window->window, TitleShown(title).c_str());
}

void SdlDriver::SetIcon(WindowId w, int cx, int cy, const std::vector<std::uint32_t>& argb) {
    SdlWindow* window = Find(w);
    // The product is taken in size_t, as two large int sizes could overflow.
    if (!window || cx <= 0 || cy <= 0 || argb.size() < std::size_t(cx) * std::size_t(cy)) return;
    // SDL_CreateRGBSurfaceFrom wants writable memory and does not copy it, so this vector has to
    // outlive the surface.
    std::vector<std::uint32_t> pixels(argb.begin(), argb.begin() + std::size_t(cx) * std::size_t(cy));
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceFrom(pixels.data(), cx, cy, 32, cx * 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    if (!icon) return;
    SDL_SetWindowIcon(window->window, icon);  // SDL copies the pixels
    SDL_FreeSurface(icon);
}

void SdlDriver::SetGeometry(WindowId w, const Geometry& where) {
    SdlWindow* window = Find(w);
    if (!window) return;
    if (SDL_GetWindowFlags(window->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))
        SDL_RestoreWindow(window->window);
    const SDL_Rect screen = ScreenBounds();
    const int cx = std::max(where.cx, 1), cy = std::max(where.cy, 1);
    // Noted before SDL is asked, so the resulting events match and stay quiet; a size or place
    // that turns out different is still reported.
    window->toldX = where.x, window->toldY = where.y, window->toldCx = cx, window->toldCy = cy;
    SDL_SetWindowSize(window->window, cx, cy);
    if (SdlWindow* parent = Find(window->popupOf)) {
        const SDL_Point at = PopupPosition(*parent, where);
        SDL_SetWindowPosition(window->window, at.x, at.y);
        return;
    }
    SDL_SetWindowPosition(window->window, screen.x + where.x, screen.y + screen.h - (where.y + cy));
}

// Asks SDL afresh instead of using the told values. A pop-up's position also comes back relative
// to the screen, not to its parent.
Geometry SdlDriver::QueryGeometry(WindowId w) {
    SdlWindow* window = Find(w);
    if (!window) return Geometry{};
    Geometry geometry;
    const SDL_Point at = PlatformPosition(window->window);
    geometry.x = at.x;
    geometry.y = at.y;
    SDL_GetWindowSize(window->window, &geometry.cx, &geometry.cy);
    const Uint32 flags = SDL_GetWindowFlags(window->window);
    geometry.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
    geometry.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    return geometry;
}

void SdlDriver::Show(WindowId w, bool show, bool activate) {
    SdlWindow* window = Find(w);
    if (!window) return;
    if (!show) {
        SDL_HideWindow(window->window);
        return;
    }
    // The hint holds for the whole process and is read while showing, so it is set each time,
    // before SDL_ShowWindow.
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, activate ? "0" : "1");
    SDL_ShowWindow(window->window);
    if (activate) {
        SDL_RaiseWindow(window->window);
        // Without a window manager (Xvfb, kiosks) nobody else gives the keyboard focus.
        SDL_SetWindowInputFocus(window->window);
    }
}

void SdlDriver::SetMinimized(WindowId w) {
    if (SdlWindow* window = Find(w)) SDL_MinimizeWindow(window->window);
}

void SdlDriver::SetMaximized(WindowId w) {
    if (SdlWindow* window = Find(w)) SDL_MaximizeWindow(window->window);
}

// The window id plays no part: switching off for one window ends text input for all.
void SdlDriver::SetTextInput(WindowId, bool on) {
    // SDL's text input is one switch for the focused window; it brings in the
    // input method (dead keys, compose, IBus/Fcitx).
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

}  // namespace host::sdl
