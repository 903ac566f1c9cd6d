// Waiting for SDL's events and turning them into the host's.
//
// Idle cost: SDL 2.26 blocks in the X connection (poll on its socket) inside
// SDL_WaitEvent(Timeout) only while at least one SDL window exists; with none
// it falls back to polling every millisecond.  So a wait with no window of the
// program's makes a hidden 1x1 window first.  Measured in Xvfb (utime+stime
// from /proc): SDL's wait alone over 3 idle s costs 50 ms of CPU without a
// window, 0 with one; this driver's Wait(-1) costs 0 either way.
#include "platform/clock/clock.h"
#include "platform/host/sdl/sdl_driver.h"
#include "platform/host/sdl/sdl_keys.h"

namespace host::sdl {

namespace {
// Milliseconds left until deadline (the clock's µs), rounded up: a wait for
// what is left of a millisecond must not end at once.
int MillisecondsUntil(unsigned long long deadline) {
    const unsigned long long now = timing::ClockUs();
    return deadline > now ? int((deadline - now + 999) / 1000) : 0;
}
}  // namespace

bool SdlDriver::Poll(Event& event) { return Wait(event, 0); }

bool SdlDriver::Wait(Event& event, int timeoutMs) {
    if (!pending.empty()) {
        event = std::move(pending.front());
        pending.pop_front();
        return true;
    }
    if (!open) return false;
    if (windows.empty() && !waitAnchor) waitAnchor = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    // The deadline is on the platform's clock, in µs: SDL's whole
    // milliseconds would end a wait up to one early, and a wait ended early
    // is asked again and again until its time has passed.
    const unsigned long long deadline = timing::ClockUs() + 1000ull * unsigned(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        SDL_Event raw;
        int got;
        if (timeoutMs < 0) {
            got = SDL_WaitEvent(&raw);
        } else {
            const int left = MillisecondsUntil(deadline);
            got = left > 0 ? SDL_WaitEventTimeout(&raw, left) : SDL_PollEvent(&raw);
            // SDL may end its wait short of what was asked: the rest is waited
            // for, but a stopped clock never reaches the deadline, and SDL's
            // own time was the wait then.
            if (!got && left > 0 && MillisecondsUntil(deadline) > 0 && !timing::ClockStopped()) continue;
        }
        if (!got) return false;
        if (Translate(raw, event)) return true;
    }
}

void SdlDriver::MousePosition(SDL_Window* window, int sdlX, int sdlY, Event& event) {
    int cx = 0, cy = 0;
    SDL_GetWindowSize(window, &cx, &cy);
    event.x = sdlX;
    event.y = cy - 1 - sdlY;
    const SDL_Keymod mod = SDL_GetModState();
    event.shift = (mod & KMOD_SHIFT) != 0;
    event.ctrl = (mod & KMOD_CTRL) != 0;
    event.alt = (mod & KMOD_ALT) != 0;
}

bool SdlDriver::Translate(const SDL_Event& raw, Event& event) {
    event = Event{};
    if (raw.type == wakeEventType) {
        wakeBridge.Taken();
        event.kind = Event::Wake;
        return true;
    }
    switch (raw.type) {
    case SDL_QUIT:  // SDL's handlers of SIGINT and SIGTERM
        event.kind = Event::Terminate;
        return true;
    case SDL_WINDOWEVENT: return TranslateWindowEvent(raw.window, event);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (!Find(raw.key.windowID)) return false;
        event.kind = Event::KeyEvent;
        event.window = raw.key.windowID;
        event.key = TranslateKey(raw.key);
        if (event.key.scancode < pressedKeys.size()) {
            // A release names the key its press named, whatever the modifiers did
            // in between (shift let go before Tab, Num Lock toggled).
            PressedKey& pressed = pressedKeys[event.key.scancode];
            if (!event.key.up) {
                pressed = PressedKey{event.key.vk, event.key.character};
            } else if (pressed.vk || pressed.character) {
                event.key.vk = pressed.vk, event.key.character = pressed.character;
                pressed = PressedKey{};
            }
        }
        return true;
    case SDL_TEXTINPUT:
        if (!Find(raw.text.windowID)) return false;
        event.kind = Event::TextInput;
        event.window = raw.text.windowID;
        event.text = raw.text.text;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        SdlWindow* window = Find(raw.button.windowID);
        if (!window) return false;
        switch (raw.button.button) {
        case SDL_BUTTON_LEFT: event.button = 1; break;
        case SDL_BUTTON_RIGHT: event.button = 2; break;
        case SDL_BUTTON_MIDDLE: event.button = 3; break;
        default: return false;  // side buttons mean nothing here
        }
        event.kind = Event::MouseButton;
        event.window = raw.button.windowID;
        event.down = raw.type == SDL_MOUSEBUTTONDOWN;
        event.clicks = raw.button.clicks;
        MousePosition(window->window, raw.button.x, raw.button.y, event);
        return true;
    }
    case SDL_MOUSEMOTION: {
        SdlWindow* window = Find(raw.motion.windowID);
        if (!window) return false;
        event.kind = Event::MouseMove;
        event.window = raw.motion.windowID;
        MousePosition(window->window, raw.motion.x, raw.motion.y, event);
        return true;
    }
    case SDL_MOUSEWHEEL: {
        SdlWindow* window = Find(raw.wheel.windowID);
        if (!window || raw.wheel.y == 0) return false;
        event.kind = Event::MouseWheel;
        event.window = raw.wheel.windowID;
        event.wheel = raw.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -raw.wheel.y : raw.wheel.y;
        MousePosition(window->window, raw.wheel.mouseX, raw.wheel.mouseY, event);
        return true;
    }
    default: return false;
    }
}

bool SdlDriver::TranslateWindowEvent(const SDL_WindowEvent& raw, Event& event) {
    SdlWindow* window = Find(raw.windowID);
    if (!window) return false;
    event.window = raw.windowID;
    // A pop-up stays where it was put and never holds the keys: it only loses its pixels.
    if (window->popupOf && raw.event != SDL_WINDOWEVENT_EXPOSED && raw.event != SDL_WINDOWEVENT_LEAVE) return false;
    switch (raw.event) {
    case SDL_WINDOWEVENT_LEAVE: event.kind = Event::PointerLeft; return true;
    case SDL_WINDOWEVENT_MOVED: {
        const SDL_Point at = PlatformPosition(window->window);
        if (at.x == window->toldX && at.y == window->toldY) return false;
        window->toldX = at.x, window->toldY = at.y;
        event.kind = Event::Moved;
        event.x = at.x;
        event.y = at.y;
        return true;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        // SDL reports the program's own resizes too; only news is passed on.
        // A new height moves the bottom-left even when the top-left stays.
        const SDL_Point at = PlatformPosition(window->window);
        if (at.x != window->toldX || at.y != window->toldY) {
            window->toldX = at.x, window->toldY = at.y;
            Event moved;
            moved.kind = Event::Moved;
            moved.window = raw.windowID;
            moved.x = at.x;
            moved.y = at.y;
            pending.push_back(moved);
        }
        if (raw.data1 == window->toldCx && raw.data2 == window->toldCy) {
            if (pending.empty()) return false;
            event = std::move(pending.front());
            pending.pop_front();
            return true;
        }
        window->toldCx = raw.data1, window->toldCy = raw.data2;
        event.kind = Event::Resized;
        event.cx = raw.data1;
        event.cy = raw.data2;
        return true;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
        const Uint32 flags = SDL_GetWindowFlags(window->window);
        event.kind = Event::StateChanged;
        event.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
        event.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
        return true;
    }
    case SDL_WINDOWEVENT_EXPOSED: event.kind = Event::Exposed; return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED: event.kind = Event::FocusGained; return true;
    case SDL_WINDOWEVENT_FOCUS_LOST: event.kind = Event::FocusLost; return true;
    case SDL_WINDOWEVENT_CLOSE: event.kind = Event::CloseRequest; return true;
    default: return false;
    }
}

}  // namespace host::sdl
