// Waiting for X's events and turning them into the host's.  The wait polls
// the X connection and the wake-up channel together, so an idle program
// sleeps in one poll and costs nothing.
#include "platform/host/keysyms.h"
#include "platform/host/x11/x11_driver.h"
#include "platform/text/utf8.h"

#include <X11/XKBlib.h>
#include <poll.h>

#include <cstdlib>

#include "platform/clock/clock.h"
#include "platform/clock/frame_clock.h"

namespace host::x11 {

namespace {
constexpr Time kDoubleClickMs = 500;  // the desktops' usual double-click time
constexpr int kDoubleClickSlop = 5;   // and how far the pointer may move in between, pixels
// Milliseconds left until deadline (the clock's µs), rounded up: a wait for
// what is left of a millisecond must not end at once, again and again until
// it has passed.
int MillisecondsUntil(unsigned long long deadline) {
    const unsigned long long now = timing::ClockUs();
    return deadline > now ? int((deadline - now + 999) / 1000) : 0;
}
}  // namespace

bool X11Driver::Poll(Event& event) { return Wait(event, 0); }

bool X11Driver::Wait(Event& event, int timeoutMs) {
    const unsigned long long deadline = timing::ClockUs() + 1000ull * unsigned(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        if (terminateWanted.exchange(false)) {
            event = Event{};
            event.kind = Event::Terminate;
            return true;
        }
        if (!pending.empty()) {
            event = std::move(pending.front());
            pending.pop_front();
            return true;
        }
        if (!display) return false;
        // A look without waiting this soon after the connection was found
        // with nothing to read does not read it again, nor flush (XFlush
        // reads too): a busy loop looks several times per message it
        // handles, and each read is a system call.  A wait that blocks
        // always looks and flushes first.
        if (timeoutMs == 0 && timing::ClockUs() - quietAt < timing::kInputLookUs) {
            if (XEventsQueued(display, QueuedAlready)) {
                DrainX();
                continue;
            }
            return false;
        }
        // XPending flushes, and also takes what Xlib's transport has already
        // read from the socket during a round trip: polling the socket alone
        // would sleep on events that have arrived.
        if (XPending(display)) {
            DrainX();
            continue;
        }
        quietAt = timing::ClockUs();
        // A look without waiting ends here: a wake-up matters only to a wait
        // that blocks, and the next one sees it at once.
        if (timeoutMs == 0) return false;
        const int wait = timeoutMs < 0 ? -1 : MillisecondsUntil(deadline);
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake.Descriptor(), POLLIN, 0}};
        const int ready = poll(fds, 2, wait);
        if (!(fds[0].revents & POLLIN)) quietAt = timing::ClockUs();
        if (fds[1].revents & POLLIN) {
            wake.Drain();
            event = Event{};
            event.kind = Event::Wake;
            return true;
        }
        if (fds[0].revents) continue;  // read by XPending (a lost connection ends the program in Xlib's handler)
        // A stopped clock never reaches the deadline: poll's own time was the wait.
        if (ready == 0 && timeoutMs >= 0 && (MillisecondsUntil(deadline) == 0 || timing::ClockStopped())) return false;
        // Else a signal broke the poll: the loop looks again.
    }
}

void X11Driver::DrainX() {
    while (XEventsQueued(display, QueuedAlready)) {
        XEvent raw;
        XNextEvent(display, &raw);
        // The input method takes what it needs (dead keys, its own protocol).
        if (XFilterEvent(&raw, None)) continue;
        Translate(raw);
    }
}

void X11Driver::Modifiers(unsigned state, Event& event) {
    event.shift = (state & ShiftMask) != 0;
    event.ctrl = (state & ControlMask) != 0;
    event.alt = (state & Mod1Mask) != 0;
}

void X11Driver::Translate(XEvent& raw) {
    switch (raw.type) {
    case SelectionRequest: AnswerSelectionRequest(raw.xselectionrequest); return;
    case SelectionNotify:
        if (DrainPiece(raw)) return;
        break;
    case PropertyNotify:
        if (DrainPiece(raw) || ServeNextPiece(raw.xproperty)) return;
        break;
    case DestroyNotify:
        if (ForgetRequestor(raw.xdestroywindow.window)) return;
        break;
    case SelectionClear:
        if (raw.xselectionclear.selection == XA_PRIMARY) primarySelection = OfferedSelection{};
        else if (raw.xselectionclear.selection == atoms[CLIPBOARD_]) clipboard = OfferedSelection{};
        return;
    default:
        if (TranslateKeyboardChange(raw)) return;
        break;
    }
    X11Window* window = FindByXid(raw.xany.window);
    if (!window) {
        TranslateDesktopEvent(raw);
        return;
    }
    switch (raw.type) {
    case KeyPress:
    case KeyRelease: TranslateKey(raw.xkey, *window); return;
    case ButtonPress:
    case ButtonRelease: TranslateButton(raw.xbutton, *window); return;
    case MotionNotify: TranslateMotion(raw, *window); return;
    case LeaveNotify:
        // Into a window of our own inside it is no leaving.
        if (raw.xcrossing.detail != NotifyInferior) PushPointerLeft(*window);
        return;
    case GraphicsExpose:  // a copy found part of its source covered
    case Expose:
        if (raw.type == GraphicsExpose ? raw.xgraphicsexpose.count == 0 : raw.xexpose.count == 0) PushExposed(*window);
        return;
    case VisibilityNotify: TranslateVisibility(raw.xvisibility, *window); return;
    case ConfigureNotify: TranslateConfigure(raw, *window); return;
    case MapNotify: TranslateMap(*window); return;
    case UnmapNotify: window->mapped = window->unobscured = false; return;
    case DestroyNotify: TranslateDestroy(*window); return;
    case FocusIn:
    case FocusOut: TranslateFocus(raw.xfocus, *window); return;
    case PropertyNotify: TranslateProperty(raw.xproperty, *window); return;
    case ClientMessage: AnswerClientMessage(raw.xclient, *window); return;
    default: return;
    }
}

void X11Driver::TranslateKey(XKeyEvent& raw, X11Window& window) {
    lastEventTime = raw.time;
    if (!inputMethodTried && window.textInput) {
        // The input method is opened when a window that takes text gets the
        // focus, or at the first key typed into one: reading the compose
        // table takes some 15 ms, which at start would delay the window and
        // stall the command's first output, and an idle wake-up for it would
        // cost an idle window CPU.  Opened at the first key it is too late
        // for a key a tool maps for a moment (see x11_keymap.cpp).
        OpenInputMethod();
        XEvent again;
        again.xkey = raw;
        if (XFilterEvent(&again, None)) return;
    }
    Event event;
    event.kind = Event::KeyEvent;
    event.window = WindowId(window.xid);
    Key& key = event.key;
    const unsigned code = raw.keycode & 0xFF;
    key.scancode = code;
    key.up = raw.type == KeyRelease;
    key.shift = (raw.state & ShiftMask) != 0;
    key.ctrl = (raw.state & ControlMask) != 0;
    key.alt = (raw.state & Mod1Mask) != 0;

    // The key's own name, in the layout now in use, without modifiers.  A
    // key with fewer groups than the layouts in use (Return, the arrows) is
    // looked up in the group XKB wraps the layout's number to, as the
    // server does; asked for a group it does not have, it names nothing.
    KeySym unshifted = NoSymbol;
    unsigned int modifiersUsed = 0;
    const unsigned int groupOnly = raw.state & (3u << 13);
    if (!XkbLookupKeySym(display, KeyCode(code), groupOnly, &modifiersUsed, &unshifted)) unshifted = NoSymbol;
    KeySym looked = NoSymbol;
    std::string text;
    char buffer[64];
    if (!key.up && window.textInput && window.inputContext) {
        Status status = 0;
        int length = Xutf8LookupString(window.inputContext, &raw, buffer, sizeof buffer, &looked, &status);
        if (status == XBufferOverflow) {
            std::string big(std::size_t(length), '\0');
            length = Xutf8LookupString(window.inputContext, &raw, big.data(), length, &looked, &status);
            text.assign(big.data(), std::size_t(std::max(length, 0)));
        } else if (status == XLookupChars || status == XLookupBoth) {
            text.assign(buffer, std::size_t(std::max(length, 0)));
        }
        if (status != XLookupKeySym && status != XLookupBoth) looked = NoSymbol;
    } else {
        XLookupString(&raw, buffer, sizeof buffer, &looked, nullptr);
        if (!key.up && window.textInput) {
            // No input method: the keysym's own character.
            long code32 = 0;
            if (looked >= 0x20 && looked <= 0xFF && looked != 0x7F) code32 = long(looked);
            else if ((looked & 0xFF000000) == 0x01000000) code32 = long(looked & 0x00FFFFFF);
            if (code32 > 0 && code32 <= 0x10FFFF) text::EncodeChar(text, std::uint32_t(code32));
        }
    }
    TranslateKeysyms(Keysym(unshifted), Keysym(looked == NoSymbol ? unshifted : looked), key.shift, key);
    key.keysym = unsigned(looked == NoSymbol ? unshifted : looked);
    key.state = raw.state;

    // A release names the key its press named, whatever the modifiers did in
    // between (Shift let go before Tab, Num Lock toggled).  Held keys repeat
    // as presses alone.
    PressedKey& pressed = pressedKeys[code];
    if (!key.up) {
        key.repeat = pressed.down;
        pressed = PressedKey{key.vk, key.character, true};
    } else if (pressed.down) {
        key.vk = pressed.vk, key.character = pressed.character;
        pressed = PressedKey{};
    }
    Push(event);
    // Control characters (Return, Tab, Ctrl+letter) are keys, not text.
    if (!text.empty() && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F) {
        Event typed;
        typed.kind = Event::TextInput;
        typed.window = WindowId(window.xid);
        typed.text = std::move(text);
        Push(typed);
    }
}

void X11Driver::TranslateButton(const XButtonEvent& raw, X11Window& window) {
    lastEventTime = raw.time;
    Event event;
    event.window = WindowId(window.xid);
    event.x = raw.x;
    event.y = window.toldCy - 1 - raw.y;
    Modifiers(raw.state, event);
    const bool down = raw.type == ButtonPress;
    switch (raw.button) {
    case Button1: event.button = 1; break;
    case Button3: event.button = 2; break;
    case Button2: event.button = 3; break;
    case Button4:
    case Button5:
        // The wheel: a press per notch, and a release that means nothing.
        if (!down) return;
        event.kind = Event::MouseWheel;
        event.wheel = raw.button == Button4 ? 1 : -1;
        Push(event);
        return;
    default: return;  // sideways scrolling and side buttons mean nothing here
    }
    event.kind = Event::MouseButton;
    event.down = down;
    if (down) {
        const bool again = lastClick.button == event.button && raw.time - lastClick.time <= kDoubleClickMs &&
                           std::abs(raw.x - lastClick.x) <= kDoubleClickSlop &&
                           std::abs(raw.y - lastClick.y) <= kDoubleClickSlop;
        lastClick = LastClick{event.button, raw.time, raw.x, raw.y, again ? lastClick.clicks + 1 : 1};
        event.clicks = lastClick.clicks;
    } else {
        event.clicks = lastClick.button == event.button ? lastClick.clicks : 1;
    }
    Push(event);
}

void X11Driver::PushPointerLeft(const X11Window& window) {
    Event event;
    event.kind = Event::PointerLeft;
    event.window = WindowId(window.xid);
    Push(event);
}

void X11Driver::TranslateMotion(XEvent& raw, X11Window& window) {
    // Only where the pointer is now matters: skip the moves queued behind this one.
    while (XCheckTypedWindowEvent(display, window.xid, MotionNotify, &raw)) {}
    Event event;
    event.kind = Event::MouseMove;
    event.window = WindowId(window.xid);
    event.x = raw.xmotion.x;
    event.y = window.toldCy - 1 - raw.xmotion.y;
    Modifiers(raw.xmotion.state, event);
    Push(event);
}

void X11Driver::TranslateFocus(const XFocusChangeEvent& raw, X11Window& window) {
    // Grabs (a global hot key, the window manager's switcher) and moves
    // between our own subwindows change nothing for the program.
    if (raw.mode == NotifyGrab || raw.mode == NotifyUngrab) return;
    if (raw.detail == NotifyInferior || raw.detail == NotifyPointer) return;
    const bool focused = raw.type == FocusIn;
    if (focused == window.focused) return;
    window.focused = focused;
    if (focused && window.textInput && !inputMethodTried) OpenInputMethod();
    UpdateInputFocus(window, focused);
    // Attention was asked for until the user came to the window.
    if (focused) SetUrgent(WindowId(window.xid), false);
    Event event;
    event.kind = focused ? Event::FocusGained : Event::FocusLost;
    event.window = WindowId(window.xid);
    Push(event);
}

// Copies in a window nothing covers ask for no exposures (see CopyArea).
// Those the server carried out after something came over the window, before
// we heard of it, may have missed some of their source: the window is
// presented again.
void X11Driver::TranslateVisibility(const XVisibilityEvent& raw, X11Window& window) {
    const bool wasUnobscured = window.unobscured;
    window.unobscured = raw.state == VisibilityUnobscured;
    if (wasUnobscured && !window.unobscured) PushExposed(window);
}

void X11Driver::PushExposed(const X11Window& window) {
    Event event;
    event.kind = Event::Exposed;
    event.window = WindowId(window.xid);
    Push(event);
}

void X11Driver::TranslateConfigure(XEvent& raw, X11Window& window) {
    // A drag sends many: only the last one queued matters.
    while (XCheckTypedWindowEvent(display, window.xid, ConfigureNotify, &raw)) {}
    if (window.popupOf) return;  // it stays where it was put
    // A window manager may animate minimizing and restoring by moving the
    // frame about: a minimized window keeps the place it had.
    if (window.minimized) return;
    // The window manager's own word (a synthetic event) is in root
    // coordinates; the server's real one is relative to its frame, so the
    // place is asked for.
    const XConfigureEvent& told = raw.xconfigure;
    Geometry now = told.send_event
                       ? Geometry{told.x - window.frameLeft,
                                  ScreenHeight() - (told.y + told.height) - window.frameBottom, told.width, told.height}
                       : ServerGeometry(window);
    if (now.cx <= 0) return;
    // While the place the program set is being reached (the decorations came
    // after it was set, the window manager mapped it before it heard the
    // move), a stray place of the same size is answered by the move again.
    if (window.keepsPlace) {
        const bool sameSize = now.cx == window.toldCx && now.cy == window.toldCy;
        if (now.x == window.toldX && now.y == window.toldY) {
            if (window.mapped) window.keepsPlace = false;
        } else if (sameSize && window.placeTries < kPlaceTries) {
            MoveToPlace(window);
            return;
        } else {
            window.keepsPlace = false;
        }
    }
    // The program's own changes come back too: only news is passed on.  A
    // new height moves the bottom-left even when the top-left stays: the new
    // size comes first, then the new place.
    if (now.cx != window.toldCx || now.cy != window.toldCy) {
        window.toldCx = now.cx, window.toldCy = now.cy;
        Event resized;
        resized.kind = Event::Resized;
        resized.window = WindowId(window.xid);
        resized.cx = now.cx;
        resized.cy = now.cy;
        Push(resized);
    }
    if (now.x != window.toldX || now.y != window.toldY) {
        window.toldX = now.x, window.toldY = now.y;
        Event moved;
        moved.kind = Event::Moved;
        moved.window = WindowId(window.xid);
        moved.x = now.x;
        moved.y = now.y;
        Push(moved);
    }
}

void X11Driver::TranslateMap(X11Window& window) {
    window.mapped = true;
    if (!WindowManagerRunning()) {
        window.keepsPlace = false;  // nobody else moves it: it is where it was put
    } else if (window.keepsPlace) {
        // The window manager may have told the place before it mapped the
        // window: reached then, the place is kept no longer, and the next
        // move is someone else's (the user's first drag is not undone).
        const Geometry now = ServerGeometry(window);
        if (now.x == window.toldX && now.y == window.toldY) window.keepsPlace = false;
    }
    if (window.focusOnMap) {
        window.focusOnMap = false;
        // A window manager gives new windows the focus itself.
        if (!WindowManagerRunning()) XSetInputFocus(display, window.xid, RevertToParent, CurrentTime);
    }
}

void X11Driver::TranslateDestroy(X11Window& window) {
    // Our own DestroyWindow forgets the window first, so this is another
    // client's doing: the program closes it as if by its close button.
    window.destroyed = true;
    window.mapped = false;
    Event event;
    event.kind = Event::CloseRequest;
    event.window = WindowId(window.xid);
    Push(event);
}

void X11Driver::TranslateProperty(const XPropertyEvent& raw, X11Window& window) {
    if (raw.atom == atoms[NET_FRAME_EXTENTS]) {
        if (ReadFrameExtents(window)) FrameExtentsChanged(window);
        return;
    }
    if (raw.atom != atoms[NET_WM_STATE] && raw.atom != atoms[WM_STATE_]) return;
    const bool wasMinimized = window.minimized, wasMaximized = window.maximized;
    ReadWindowState(window);
    if (window.minimized == wasMinimized && window.maximized == wasMaximized) return;
    Event event;
    event.kind = Event::StateChanged;
    event.window = WindowId(window.xid);
    event.minimized = window.minimized;
    event.maximized = window.maximized;
    Push(event);
}

void X11Driver::AnswerClientMessage(const XClientMessageEvent& raw, X11Window& window) {
    if (raw.message_type != atoms[WM_PROTOCOLS_] || raw.format != 32) return;
    const Atom protocol = Atom(raw.data.l[0]);
    if (protocol == atoms[WM_DELETE_WINDOW_]) {
        Event event;
        event.kind = Event::CloseRequest;
        event.window = WindowId(window.xid);
        Push(event);
    } else if (protocol == atoms[NET_WM_PING]) {
        // "Still alive": the window manager would offer to kill a program that does not answer.
        XEvent reply;
        reply.xclient = raw;
        reply.xclient.window = root;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
        XFlush(display);
    }
}

}  // namespace host::x11
