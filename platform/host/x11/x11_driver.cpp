// Opening and closing the X connection, the screen, and the alarm.

#include "platform/host/x11/x11_driver.h"

#include <X11/XKBlib.h>
#include <X11/Xresource.h>
#include <X11/cursorfont.h>
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/host/startup_stderr.h"
#include "platform/host/termination_signals.h"
#include "platform/host/window_title.h"

namespace host::x11 {

namespace {
// Open made the driver, so Instance() here is a plain read.
void OnTermination() noexcept { Instance().Terminate(); }

// X errors about windows that were destroyed under us (a window manager
// racing us, a requestor gone before its selection arrived) are no reason to
// end the program, which is what Xlib's default handler does: they are
// ignored, but for the one request a caller watches (WatchNextRequest).
struct WatchedRequest {
    Display* display = nullptr;  // its connection; nullptr: none watched
    unsigned long serial = 0;    // its sequence number
    bool failed = false;         // an error about it came
};
WatchedRequest watched;  // the thread that talks to the server only

int NoteError(Display* display, XErrorEvent* error) {
    if (display == watched.display && error->serial == watched.serial) watched.failed = true;
    return 0;
}

// The X server went away (or dropped us): the windows are gone with it.  The
// pane that would show why is gone too, so the user hears of it on the
// standard error the program was started with; exiting hangs up what it
// started.  Xlib would exit anyway once this returns.
[[noreturn]] int LostConnection(Display* display) {
    std::string line = std::string(ProgramName()) + ": lost the connection to the display " + DisplayString(display);
    WriteStartupStderr(line.c_str());
    std::exit(1);
}

const char* const kAtomNames[] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_STATE",
    "WM_CHANGE_STATE",
    "_NET_WM_PING",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "_NET_WM_ICON",
    "_NET_WM_PID",
    "_NET_WM_STATE",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_USER_TIME",
    "_NET_ACTIVE_WINDOW",
    "_NET_SUPPORTING_WM_CHECK",
    "UTF8_STRING",
    "CLIPBOARD",
    "TARGETS",
    "TEXT",
    "INCR",
    "text/plain;charset=utf-8",
    "PM_SELECTION",
    "PM_TIME_STAMP",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_FRAME_EXTENTS",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_WORKAREA",
    "_XSETTINGS_SETTINGS",
    "MANAGER",
};
}  // namespace

X11Driver& Instance() {
    // Never destroyed: the connection ends with Close, not with static destructors.
    static X11Driver* driver = new X11Driver;
    return *driver;
}

bool X11Driver::Open() {
    if (display) return true;
    // A write to a server that has gone must fail and reach LostConnection,
    // which says so, not end the program silently by SIGPIPE.  The signal is
    // blocked in the thread that talks to the server only: started commands
    // get an empty mask, and other writes keep their own care of it.
    sigset_t sigpipeOnly;
    sigemptyset(&sigpipeOnly);
    sigaddset(&sigpipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipeOnly, nullptr);
    display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        error = std::string("cannot open the display: ") + (name && *name
                                                                ? std::string("no X server answers at DISPLAY=") + name
                                                                : std::string("none given (DISPLAY is not set)"));
        return false;
    }
    XSetErrorHandler(NoteError);
    XSetIOErrorHandler(LostConnection);
    screen = DefaultScreen(display);
    root = RootWindow(display, screen);
    visual = DefaultVisual(display, screen);
    depth = DefaultDepth(display, screen);
    colormap = DefaultColormap(display, screen);
    if (visual->c_class != TrueColor) {
        // We draw in true colour; a server whose default is a palette usually has one too.
        XVisualInfo info{};
        if (!XMatchVisualInfo(display, screen, 24, TrueColor, &info) &&
            !XMatchVisualInfo(display, screen, 16, TrueColor, &info)) {
            error = "cannot open the display: it has no true-colour visual";
            XCloseDisplay(display);
            display = nullptr;
            return false;
        }
        visual = info.visual;
        depth = info.depth;
        colormap = XCreateColormap(display, RootWindow(display, screen), visual, AllocNone);
    }
    // Our framebuffers hold 0x00RRGGBB; the usual 24-bit true-colour visual
    // stores exactly that in 32-bit pixels, so rows go out unconverted.
    directPixels = visual->c_class == TrueColor && (depth == 24 || depth == 32) && visual->red_mask == 0xFF0000 &&
                   visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF &&
                   ImageByteOrder(display) == LSBFirst;
    OpenSharedImages();
    static_assert(std::size(kAtomNames) == kAtomCount, "a name for every atom");
    XInternAtoms(display, const_cast<char**>(kAtomNames), kAtomCount, False, atoms.data());
    arrow = XCreateFontCursor(display, XC_left_ptr);
    // Held keys then repeat as presses alone, without a release before each.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    FollowKeyboardChanges();
    CatchTerminationSignals(OnTermination);
    error.clear();
    gpi::SetDpi(Dpi());
    WatchXSettings();
    return true;
}

void X11Driver::Close() {
    if (!display) return;
    RestoreTerminationSignals();
    for (auto& entry : windows) {
        if (entry.second.inputContext) XDestroyIC(entry.second.inputContext);
        XDestroyWindow(display, entry.second.xid);
    }
    windows.clear();
    DropSharedImage();
    if (inputMethod) XCloseIM(inputMethod);
    inputMethod = nullptr;
    inputMethodTried = false;
    // Closing the connection gives the selections up; a clipboard manager
    // that wants to keep them asks while we are still running.
    if (selectionWindow) XDestroyWindow(display, selectionWindow);
    selectionWindow = 0;
    clipboard = OfferedSelection{};
    primarySelection = OfferedSelection{};
    served.clear();
    drained.clear();
    if (arrow) XFreeCursor(display, arrow);
    arrow = 0;
    if (gc) XFreeGC(display, gc);
    gc = nullptr;
    if (quietCopyGc) XFreeGC(display, quietCopyGc);
    quietCopyGc = nullptr;
    XCloseDisplay(display);
    display = nullptr;
    pending.clear();
    pressedKeys = {};
    wmRunning = -1;
    xsettingsOwner = 0;
    look = Look{};
}

int X11Driver::ScreenWidth() const { return display ? DisplayWidth(display, screen) : 0; }

int X11Driver::ScreenHeight() const { return display ? DisplayHeight(display, screen) : 0; }

double X11Driver::ResourceDpi() const {
    if (!display) return 0;
    // A desktop's scaling setting, as every X toolkit reads it.
    if (const char* resources = XResourceManagerString(display)) {
        XrmDatabase database = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value{};
        int dpi = 0;
        if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
            dpi = int(std::lround(std::atof(value.addr)));
        XrmDestroyDatabase(database);
        if (dpi >= 50 && dpi <= 400) return dpi;
    }
    return 0;
}

int X11Driver::Dpi() const {
    // Else what toolkits assume: the screen's reported size is rarely true
    // (Xorg and Xvfb make it up), so it is not used.
    const double dpi = ResourceDpi();
    return dpi > 0 ? int(dpi) : 96;
}

void X11Driver::DecorationsBeside(WindowId w, int* left, int* bottom) {
    const X11Window* window = Find(w);
    *left = window ? window->frameLeft : 0;
    *bottom = window ? window->frameBottom : 0;
}

// The accessibility bus's launcher names the bus on the root window.
bool X11Driver::AccessibilityBusAdvertised() {
    if (!display) return false;
    Atom atom = XInternAtom(display, "AT_SPI_BUS", True);
    if (atom == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display, root, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    return status == Success && type != None && count > 0;
}

void X11Driver::Beep() {
    if (!display) return;
    XBell(display, 0);
    XFlush(display);
}

void X11Driver::SetUrgent(WindowId w, bool urgent) {
    X11Window* window = Find(w);
    if (!window || window->urgent == urgent) return;
    window->urgent = urgent;
    // The urgency hint is a flag of WM_HINTS: the rest of the hints stay.
    XWMHints* hints = XGetWMHints(display, window->xid);
    if (!hints) hints = XAllocWMHints();
    if (!hints) return;
    if (urgent) hints->flags |= XUrgencyHint;
    else hints->flags &= ~XUrgencyHint;
    XSetWMHints(display, window->xid, hints);
    XFree(hints);
    XFlush(display);
}

void WatchNextRequest(Display* display) { watched = WatchedRequest{display, NextRequest(display), false}; }

bool WatchedRequestFailed(Display* display) {
    XSync(display, False);
    const bool failed = watched.failed;
    watched = WatchedRequest{};
    return failed;
}

std::uint32_t X11Driver::DesktopId(WindowId w) {
    X11Window* window = Find(w);
    return window ? std::uint32_t(window->xid) : 0;
}

void X11Driver::SetTransientFor(WindowId w, std::uint32_t owner) {
    X11Window* window = Find(w);
    if (!window || !owner) return;
    XSetTransientForHint(display, window->xid, Window(owner));
    XChangeProperty(display, window->xid, atoms[NET_WM_WINDOW_TYPE], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atoms[NET_WM_WINDOW_TYPE_DIALOG]), 1);
    XFlush(display);
}

}  // namespace host::x11
