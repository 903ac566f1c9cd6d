// Opening and closing SDL, the screen, the clipboard and the alarm.
#include "platform/host/sdl/sdl_driver.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/host/termination_signals.h"

namespace host::sdl {

namespace {
// Open made the driver, so Instance() here is a plain read.
void OnTermination() noexcept { Instance().Terminate(); }
}  // namespace

SdlDriver& Instance() {
    // Never destroyed: its thread and SDL end with Close, not with static destructors.
    static SdlDriver* driver = new SdlDriver;
    return *driver;
}

bool SdlDriver::Open() {
    if (open) return true;
    // We draw in software: without this SDL loads an OpenGL stack (~90 MB) for the window surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A console window is no game: let the compositor and the screen saver do their work.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL_QUIT then only comes from SIGINT/SIGTERM/SIGHUP, through our handlers (see
    // termination_signals.h); a close button is a CloseRequest, even on the last window.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only a desktop will do: without one SDL would fall back to its invisible
    // "offscreen" driver.  Wayland only where there is one (it complains
    // otherwise).  SDL_VIDEODRIVER in the environment still wins.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "x11,wayland" : "x11");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        const char* display = std::getenv("DISPLAY");
        error =
            std::string("cannot open the display: ") + SDL_GetError() +
            (display && *display ? std::string(" (DISPLAY=") + display + ")" : std::string(" (DISPLAY is not set)"));
        return false;
    }
    wakeEventType = SDL_RegisterEvents(1);
    wakeBridge.Start(wakeEventType);
    CatchTerminationSignals(OnTermination);
    open = true;
    error.clear();
    gpi::SetDpi(Dpi());
    return true;
}

void SdlDriver::Close() {
    if (!open) return;
    RestoreTerminationSignals();
    wakeBridge.Stop();
    for (auto& entry : windows) SDL_DestroyWindow(entry.second.window);
    windows.clear();
    if (waitAnchor) SDL_DestroyWindow(waitAnchor);
    waitAnchor = nullptr;
    pending.clear();
    SDL_Quit();
    open = false;
}

SDL_Rect SdlDriver::ScreenBounds() {
    SDL_Rect bounds{0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &bounds);
    return bounds;
}

int SdlDriver::ScreenWidth() const { return ScreenBounds().w; }

int SdlDriver::ScreenHeight() const { return ScreenBounds().h; }

int SdlDriver::Dpi() const {
    // X servers without a monitor (Xvfb) report none or nonsense: use the common 96.
    float horizontal = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &horizontal, nullptr) == 0 && horizontal >= 50 && horizontal <= 400)
        return int(std::lround(horizontal));
    return 96;
}

void SdlDriver::WakeUp() { wakeBridge.Wake(); }

void SdlDriver::SetClipboardText(const std::string& text, bool primary) {
    // SDL keeps the text and hands it to other programs while we pump events.
    if (primary) SDL_SetPrimarySelectionText(text.c_str());
    else SDL_SetClipboardText(text.c_str());
    // SDL leaves the ownership request in Xlib's buffer; pumping sends it, so a
    // paste in another program right now finds us (the events stay queued).
    SDL_PumpEvents();
}

// SDL reads the whole text before we see its size: a larger one is
// refused all the same, as on the other hosts.
Paste SdlDriver::ReadClipboard(bool primary) {
    Paste paste;
    char* text = primary ? SDL_GetPrimarySelectionText() : SDL_GetClipboardText();
    if (!text) return paste;
    const std::size_t length = std::strlen(text);
    if (length > kLargestPaste) paste.fault = Paste::TooLarge;
    else paste.text.assign(text, length);
    SDL_free(text);
    return paste;
}

void SdlDriver::Beep() {
    // SDL has no bell.  The alarm is visible instead: a window without the
    // focus asks for attention (the urgency hint) for a moment; one with the
    // focus is already looked at.
    for (auto& entry : windows) {
        if (SDL_GetWindowFlags(entry.second.window) & SDL_WINDOW_SHOWN) {
            SDL_FlashWindow(entry.second.window, SDL_FLASH_BRIEFLY);
            return;
        }
    }
}

void SdlDriver::SetUrgent(WindowId w, bool urgent) {
    // SDL clears the hint itself when the window gets the focus.
    if (SdlWindow* window = Find(w))
        SDL_FlashWindow(window->window, urgent ? SDL_FLASH_UNTIL_FOCUSED : SDL_FLASH_CANCEL);
}

}  // namespace host::sdl
