// The SDL host: each top-level window is a real desktop window.
#pragma once

#include <SDL.h>

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/sdl/wake_bridge.h"

namespace host::sdl {

// One host window.
struct SdlWindow {
    SDL_Window* window = nullptr;  // SDL's window
    int toldX = 0, toldY = 0;      // bottom-left the program last set or heard of, platform coordinates
    int toldCx = 0, toldCy = 0;    // size likewise: events that repeat it are dropped
    WindowId popupOf = 0;          // a pop-up's parent, whose coordinates its place is in; 0 for a window
};

// What the press of a key reported.
struct PressedKey {
    unsigned vk = 0;         // its virtual key
    unsigned character = 0;  // its character code
};

class SdlDriver final : public Driver {
public:
    bool Open() override;
    std::string Error() const override { return error; }
    void Close() override;

    int ScreenWidth() const override;
    int ScreenHeight() const override;
    int Dpi() const override;

    WindowId CreateWindow(const Geometry& where, const std::string& title) override;
    void DestroyWindow(WindowId w) override;
    void SetTitle(WindowId w, const std::string& title) override;
    void SetIcon(WindowId w, int cx, int cy, const std::vector<std::uint32_t>& argb) override;
    void SetGeometry(WindowId w, const Geometry& where) override;
    Geometry QueryGeometry(WindowId w) override;
    void Show(WindowId w, bool show, bool activate) override;
    void SetMinimized(WindowId w) override;
    void SetMaximized(WindowId w) override;
    WindowId CreatePopup(WindowId parent, const Geometry& where) override;
    RECTL PopupArea(WindowId parent) override;
    void SetOwner(WindowId w, WindowId owner) override;
    void Present(WindowId w, const Frame& frame) override;
    void SetTextInput(WindowId w, bool on) override;

    bool Wait(Event& event, int timeoutMs) override;
    bool Poll(Event& event) override;
    void WakeUp() override;

    void SetClipboardText(const std::string& text, bool primary) override;
    Paste ReadClipboard(bool primary) override;
    void Beep() override;
    void SetUrgent(WindowId w, bool urgent) override;

    // A termination signal came: SDL_QUIT, thus Terminate, follows.  Async-signal-safe.
    void Terminate() noexcept { wakeBridge.Terminate(); }

private:
    SdlWindow* Find(WindowId w);  // nullptr for an unknown window
    // Display 0's bounds in SDL's coordinates: the platform's screen.
    static SDL_Rect ScreenBounds();
    // The window's bottom-left in platform coordinates, from SDL's top-left.
    static SDL_Point PlatformPosition(SDL_Window* window);
    // SDL's top-left for a pop-up of parent at where (the parent's coordinates).
    SDL_Point PopupPosition(const SdlWindow& parent, const Geometry& where);
    // Turns one SDL event into ours (more may go to pending); false when it means nothing here.
    bool Translate(const SDL_Event& raw, Event& event);
    bool TranslateWindowEvent(const SDL_WindowEvent& raw, Event& event);
    // Fills x, y with the mouse position flipped to the window's bottom-left origin.
    static void MousePosition(SDL_Window* window, int sdlX, int sdlY, Event& event);

    bool open = false;                      // between a successful Open and Close
    std::string error;                      // why Open failed
    std::map<WindowId, SdlWindow> windows;  // by SDL window id
    SDL_Window* waitAnchor = nullptr;       // hidden window SDL's wait blocks on when there is no other
    Uint32 wakeEventType = 0;               // SDL event type of WakeUp
    WakeBridge wakeBridge;                  // carries WakeUp to SDL's queue
    std::deque<Event> pending;              // translated events not handed out yet
    std::array<PressedKey, SDL_NUM_SCANCODES> pressedKeys{};  // the last press of each key, by scancode
};

// The one SDL driver of the process (made on first use, never destroyed).
SdlDriver& Instance();

}  // namespace host::sdl
