// Where windows really appear.  One small interface with drivers for the
// desktop (x11/ through Xlib and wayland/ natively, chosen at run time, or
// sdl/ through SDL2, chosen when building) and
// headless/ (in memory, for tests).
// Every coordinate here is the platform's: pixels, origin at the bottom left
// of the screen; the drivers flip to their own and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gpi/gpi.h"

namespace host {

typedef std::uintptr_t WindowId;  // the driver's own name for a window, 0 = none

// A key as the window system sees it.
struct Key {
    unsigned vk = 0;                                // VK_ code, 0 when the key has none
    unsigned character = 0;                         // character code: 0x0D Enter, 0x08 Backspace, 0x09 Tab, 0x1B Esc,
                                                    // the unshifted ASCII for letters, digits, punctuation; 0 otherwise
    unsigned scancode = 0;                          // the host's scan code
    bool up = false;                                // a release
    bool repeat = false;                            // auto-repeat of a press
    bool shift = false, ctrl = false, alt = false;  // modifier state
    unsigned keysym = 0;                            // the desktop's symbol for it as pressed (an X keysym), 0 unknown
    unsigned state = 0;                             // the desktop's modifier and lock bits (X's mask)
};

// The most text a paste brings in: a larger one is refused whole, on
// every host alike.
constexpr std::size_t kLargestPaste = std::size_t(64) << 20;

// What a read of the clipboard brought: the text, or why it brought none
// where there was some to bring.
struct Paste {
    enum Fault {
        None,      // the text is all there was (perhaps nothing)
        TooLarge,  // more than kLargestPaste
        CutShort,  // the owner stopped sending before the end
    };
    std::string text;
    Fault fault = None;
};

struct Event {
    enum Kind {
        None,
        KeyEvent,      // key
        TextInput,     // text: UTF-8 typed (after layouts, dead keys, input methods)
        MouseButton,   // button 1 left, 2 right, 3 middle; x, y in window; down; clicks (1, 2, 3)
        MouseMove,     // x, y
        MouseWheel,    // x, y, wheel (+ up, notches)
        Moved,         // x, y: the window's new bottom-left on the screen (a pop-up's, in its parent's coordinates)
        Resized,       // cx, cy: the window's new size
        StateChanged,  // minimized / maximized changed
        Exposed,       // the host lost the pixels: present again
        FocusGained,
        FocusLost,
        CloseRequest,  // the window manager's close button; for a pop-up, the host took it down
        Terminate,     // SIGTERM, SIGINT or SIGHUP: close every window
        Wake,          // WakeUp was called
        LookChanged,   // the desktop's look (Look()) changed: window 0
        PointerLeft,   // the pointer left the window (for another, or off it)
        Preedit,       // text: what an input method composes, not typed yet (empty: nothing); x its caret, bytes
    };
    Kind kind = None;
    WindowId window = 0;
    Key key;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;
    int button = 0;
    bool down = false;
    int clicks = 1;
    int wheel = 0;
    bool shift = false, ctrl = false, alt = false;  // modifiers with mouse events
    bool minimized = false, maximized = false;
};

struct Geometry {
    int x = 0, y = 0, cx = 0, cy = 0;  // bottom-left and size, platform coordinates
    bool minimized = false;
    bool maximized = false;
};

// Pixels for a window: its framebuffer, or while the program is idle and
// the framebuffer given back, a patch of it for the few pixels a caret's
// blink paints.
struct Frame {
    const gpi::Surface* pixels = nullptr;  // nullptr: none; the program goes idle
    int x = 0, y = 0;                      // where the pixels' bottom-left one lies in the window
    int cx = 0, cy = 0;                    // the window's size; its top row is the screen window's top row
    std::span<const RECTL> damage;         // what changed, window coordinates (bottom-left origin)
    // Whatever presenting keeps between frames (shared memory, the
    // compositor's buffers) may go: nothing is presented for a while.
    bool Idle() const { return pixels == nullptr; }
    // The pixels are all of the window: what the screen shows at another
    // size is of no more use.
    bool Whole() const { return pixels && x == 0 && y == 0 && pixels->Width() == cx && pixels->Height() == cy; }
};

// What the desktop says of its look (XSETTINGS and resources on X11).  Each
// is 0 or -1 where the desktop says nothing.
struct Look {
    double scale = 0;        // the desktop's window scale, fractions allowed (XSETTINGS' scaling factor and dpi)
    double resourceDpi = 0;  // the dpi of the resource database (Xft.dpi)
    int dark = -1;           // 1 the desktop's theme is dark, 0 light, -1 not said
};

class Driver {
public:
    virtual ~Driver() = default;
    // false when the host cannot be used (no display); error() says why.
    virtual bool Open() = 0;
    virtual std::string Error() const = 0;
    virtual void Close() = 0;

    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    virtual int Dpi() const = 0;

    // A top-level window, created hidden.
    virtual WindowId CreateWindow(const Geometry& where, const std::string& title) = 0;
    virtual void DestroyWindow(WindowId w) = 0;
    virtual void SetTitle(WindowId w, const std::string& title) = 0;
    // 32-bit 0xAARRGGBB pixels, row 0 at the top (an icon is a picture, not a surface).
    virtual void SetIcon(WindowId w, int cx, int cy, const std::vector<std::uint32_t>& argb) = 0;
    virtual void SetGeometry(WindowId w, const Geometry& where) = 0;  // move and size, restores min/max
    virtual Geometry QueryGeometry(WindowId w) = 0;
    virtual void Show(WindowId w, bool show, bool activate) = 0;
    virtual void SetMinimized(WindowId w) = 0;
    virtual void SetMaximized(WindowId w) = 0;
    // A pop-up over parent (a menu): no decorations, exactly where asked,
    // never given the keyboard, which the parent keeps.  where and later
    // SetGeometry are in the parent's coordinates (its bottom-left is 0, 0);
    // Show maps it, DestroyWindow ends it.  A host that must keep it on the
    // screen may place it elsewhere (beside, not over, an older pop-up it
    // stood right of), and tells where with a Moved event.  0 when the host
    // has none: the caller then draws inside the parent.
    virtual WindowId CreatePopup(WindowId /*parent*/, const Geometry& /*where*/) { return 0; }
    // Where pop-ups of parent may stand, in its coordinates: the screen's
    // work area.  Without a parent or a way to know, a very large area.
    virtual RECTL PopupArea(WindowId /*parent*/) { return RECTL{-32768, -32768, 32767, 32767}; }
    // Puts the frame's damage on the screen; what the window shows elsewhere
    // stays.  A frame without pixels says the program goes idle.
    virtual void Present(WindowId w, const Frame& frame) = 0;
    // Moves the pixels of rect (surface coordinates) that are on the screen by
    // (dx, dy), within rect, as the surface's own were just moved: scrolling
    // without sending the pixels again.  False when the host cannot; the
    // caller then presents where they landed.
    virtual bool CopyArea(WindowId, const gpi::Surface&, const RECTL&, int, int) { return false; }
    // Text input (an input method) on or off for the window with the focus.
    virtual void SetTextInput(WindowId w, bool on) = 0;

    // Events.  Wait blocks up to timeoutMs (-1: for ever) and returns false
    // when nothing came.  WakeUp is safe from any thread and from a signal
    // handler, and makes a Wait in progress (or the next one) return a Wake.
    virtual bool Wait(Event& event, int timeoutMs) = 0;
    virtual bool Poll(Event& event) = 0;
    virtual void WakeUp() = 0;

    // Clipboard (primary false) and the X primary selection (primary true).
    // A read of another program's text brings it in whole or not at all.
    virtual void SetClipboardText(const std::string& text, bool primary) = 0;
    virtual Paste ReadClipboard(bool primary) = 0;
    std::string ClipboardText(bool primary) { return ReadClipboard(primary).text; }

    // Whether the desktop's accessibility bus is named on the display (so
    // assistive technology runs, or may start at any time).
    virtual bool AccessibilityBusAdvertised() { return false; }
    // How far a window's own area lies inside the place the program knows
    // for it: the window manager's decorations left of it and below it
    // (0, 0 without them), so that what is in it is found on the screen.
    virtual void DecorationsBeside(WindowId, int* left, int* bottom) { *left = *bottom = 0; }

    // Audible or visible alarm.
    virtual void Beep() = 0;
    // Asks for the user's attention to a window (a task bar's blinking entry)
    // or stops asking; the host stops by itself once the window is active.
    virtual void SetUrgent(WindowId w, bool urgent) = 0;

    // The desktop's look now; a LookChanged event says when it changes.
    virtual Look DesktopLook() { return Look{}; }
    // Whether the desktop portal's settings on the session bus apply to this
    // host's windows too (not to a test's headless screen unless it asks).
    virtual bool FollowsDesktopPortal() { return true; }

    // Keeps w (a dialog) above owner, another window of ours, as the
    // desktop keeps a window's dialogs.
    virtual void SetOwner(WindowId /*w*/, WindowId /*owner*/) {}

    // The desktop's own id of a window (an X window id), by which another
    // program can name it; 0 where the host has none to give.
    virtual std::uint32_t DesktopId(WindowId) { return 0; }
    // Shows the window as a dialog of another program's window, named by its
    // desktop id: the window manager keeps it above that one.  Hosts that
    // cannot name another program's window leave it alone.
    virtual void SetTransientFor(WindowId, std::uint32_t) {}
    // The same by text, for desktops that name a window to other programs
    // by a handle rather than a number: the window's handle ("" where the
    // host gives none), and a window shown as a dialog of the one a handle
    // names.  A handle is the host's own text, made and read by it alone.
    virtual std::string DesktopHandle(WindowId) { return {}; }
    virtual void SetTransientForHandle(WindowId, const std::string&) {}
};

// The driver in use: the headless one when PM_HOST=headless; else the desktop
// one PM_HOST names (x11 or wayland), else Wayland's when WAYLAND_DISPLAY is
// set, else X11's (or SDL2's, in a build for it).
// Made on first use; lives for the process.
Driver& Current();

}  // namespace host
