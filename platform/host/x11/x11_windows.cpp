// Host windows: making them, naming them and putting them where the program
// wants them.  X's y runs down from the top of the screen, ours up from the
// bottom.  Windows use static gravity, so X's position is the client area's
// whatever the window manager's frame; the place the program sets and hears
// of is the frame's outer corner, the decorations (_NET_FRAME_EXTENTS) added.
#include "platform/host/window_title.h"
#include "platform/host/x11/x11_driver.h"
#include "platform/host/x11/x11_text.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

namespace host::x11 {

namespace {
constexpr long kEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | ExposureMask | StructureNotifyMask | FocusChangeMask |
                            PropertyChangeMask | VisibilityChangeMask;

constexpr long kNetWmStateRemove = 0, kNetWmStateAdd = 1;
constexpr long kPopupEventMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask |
                                 ExposureMask | StructureNotifyMask | VisibilityChangeMask;
constexpr int kMaxFrameExtent = 512;  // decorations wider than this are a fault, not a frame

}  // namespace

X11Window* X11Driver::Find(WindowId w) {
    auto found = windows.find(w);
    return found == windows.end() ? nullptr : &found->second;
}

X11Window* X11Driver::FindByXid(Window xid) { return Find(WindowId(xid)); }

WindowId X11Driver::CreateWindow(const Geometry& where, const std::string& title) {
    if (!display) return 0;
    const int cx = std::clamp(where.cx, 1, 32767), cy = std::clamp(where.cy, 1, 32767);  // X has no empty windows
    const int top = ScreenHeight() - (where.y + cy);                                     // no decorations known yet
    XSetWindowAttributes attributes{};
    // No background: the server would clear to it before every expose and the
    // window would flash; the program presents its own pixels at once.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = kEventMask;
    attributes.cursor = arrow;
    attributes.colormap = colormap;
    const Window xid =
        XCreateWindow(display, root, where.x, top, unsigned(cx), unsigned(cy), 0, depth, InputOutput, visual,
                      CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask | CWCursor | CWColormap, &attributes);
    if (!xid) return 0;
    if (!gc) gc = XCreateGC(display, xid, 0, nullptr);  // made on a window: it must have the windows' depth
    if (!quietCopyGc) {
        XGCValues values{};
        values.graphics_exposures = False;
        quietCopyGc = XCreateGC(display, xid, GCGraphicsExposures, &values);
    }

    XSizeHints* size = XAllocSizeHints();
    size->flags = USPosition | USSize | PWinGravity | PMinSize;
    size->x = where.x, size->y = top, size->width = cx, size->height = cy;
    size->min_width = 1, size->min_height = 1;
    size->win_gravity = StaticGravity;
    XWMHints* hints = XAllocWMHints();
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
    XClassHint* classHint = XAllocClassHint();
    // The program's name for task bars and .desktop files (Xlib takes no const).
    classHint->res_name = const_cast<char*>(ProgramName());
    classHint->res_class = const_cast<char*>(ProgramName());
    XSetWMProperties(display, xid, nullptr, nullptr, nullptr, 0, size, hints, classHint);
    XFree(size);
    XFree(hints);
    XFree(classHint);

    Atom protocols[] = {atoms[WM_DELETE_WINDOW_], atoms[NET_WM_PING]};
    XSetWMProtocols(display, xid, protocols, 2);
    const long pid = long(getpid());
    XChangeProperty(display, xid, atoms[NET_WM_PID], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XChangeProperty(display, xid, atoms[NET_WM_WINDOW_TYPE], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atoms[NET_WM_WINDOW_TYPE_NORMAL]), 1);

    X11Window window;
    window.xid = xid;
    window.toldX = where.x, window.toldY = where.y, window.toldCx = cx, window.toldCy = cy;
    window.keepsPlace = true;
    windows[WindowId(xid)] = window;
    SetTitle(WindowId(xid), title);
    if (inputMethod) MakeInputContext(windows[WindowId(xid)]);
    return WindowId(xid);
}

XPoint X11Driver::ClientCorner(const X11Window& window, const Geometry& where) {
    const int cy = std::clamp(where.cy, 1, 32767);
    if (X11Window* parent = Find(window.popupOf)) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, parent->xid, root, 0, 0, &x, &y, &child);
        return XPoint{short(std::clamp(x + where.x, -32768, 32767)),
                      short(std::clamp(y + parent->toldCy - (where.y + cy), -32768, 32767))};
    }
    return XPoint{short(std::clamp(where.x + window.frameLeft, -32768, 32767)),
                  short(std::clamp(ScreenHeight() - (where.y + window.frameBottom + cy), -32768, 32767))};
}

WindowId X11Driver::CreatePopup(WindowId parentId, const Geometry& where) {
    if (!display || !Find(parentId)) return 0;
    const int cx = std::clamp(where.cx, 1, 32767), cy = std::clamp(where.cy, 1, 32767);
    X11Window window;
    window.popupOf = parentId;
    const XPoint at = ClientCorner(window, where);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.override_redirect = True;  // no window manager frames, moves or focuses it
    attributes.save_under = True;
    attributes.event_mask = kPopupEventMask;
    attributes.cursor = arrow;
    attributes.colormap = colormap;
    const Window xid = XCreateWindow(
        display, root, at.x, at.y, unsigned(cx), unsigned(cy), 0, depth, InputOutput, visual,
        CWBackPixmap | CWBorderPixel | CWOverrideRedirect | CWSaveUnder | CWEventMask | CWCursor | CWColormap,
        &attributes);
    if (!xid) return 0;
    XSetTransientForHint(display, xid, Window(Find(parentId)->xid));
    const long pid = long(getpid());  // whose it is, for tools that look windows up by process
    XChangeProperty(display, xid, atoms[NET_WM_PID], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XChangeProperty(display, xid, atoms[NET_WM_WINDOW_TYPE], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atoms[NET_WM_WINDOW_TYPE_POPUP_MENU]), 1);
    window.xid = xid;
    window.toldX = where.x, window.toldY = where.y, window.toldCx = cx, window.toldCy = cy;
    windows[WindowId(xid)] = window;
    return WindowId(xid);
}

RECTL X11Driver::PopupArea(WindowId parentId) {
    X11Window* parent = Find(parentId);
    if (!parent) return Driver::PopupArea(parentId);
    int areaX = 0, areaY = 0, areaCx = ScreenWidth(), areaCy = ScreenHeight();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    // The first desktop's work area: the screen less the panels.
    if (XGetWindowProperty(display, root, atoms[NET_WORKAREA], 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &value) == Success &&
        value && format == 32 && count >= 4) {
        const long* area = reinterpret_cast<const long*>(value);
        if (area[2] > 0 && area[3] > 0)
            areaX = int(area[0]), areaY = int(area[1]), areaCx = int(area[2]), areaCy = int(area[3]);
    }
    if (value) XFree(value);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, parent->xid, root, 0, 0, &x, &y, &child);
    const int bottom = y + parent->toldCy;  // the parent's bottom row, X coordinates
    return RECTL{areaX - x, bottom - (areaY + areaCy), areaX + areaCx - x, bottom - areaY};
}

void X11Driver::MoveToPlace(X11Window& window) {
    ++window.placeTries;
    const XPoint at =
        ClientCorner(window, Geometry{window.toldX, window.toldY, window.toldCx, window.toldCy, false, false});
    XMoveWindow(display, window.xid, at.x, at.y);
    if (!window.mapped) UpdatePlaceHint(window, at);
    XFlush(display);
}

void X11Driver::UpdatePlaceHint(const X11Window& window, XPoint at) {
    // A window manager may map the window where its hints say rather than
    // where it stands.
    XSizeHints* size = XAllocSizeHints();
    long supplied = 0;
    if (!size) return;
    if (XGetWMNormalHints(display, window.xid, size, &supplied)) {
        size->x = at.x, size->y = at.y;
        size->width = window.toldCx, size->height = window.toldCy;
        XSetWMNormalHints(display, window.xid, size);
    }
    XFree(size);
}

bool X11Driver::ReadFrameExtents(X11Window& window) {
    int extents[4] = {0, 0, 0, 0};  // left, right, top, bottom
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, window.xid, atoms[NET_FRAME_EXTENTS], 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &value) == Success &&
        value && format == 32 && count == 4) {
        const long* raw = reinterpret_cast<const long*>(value);
        for (int i = 0; i < 4; ++i) extents[i] = int(std::clamp<long>(raw[i], 0, kMaxFrameExtent));
    }
    if (value) XFree(value);
    if (extents[0] == window.frameLeft && extents[1] == window.frameRight && extents[2] == window.frameTop &&
        extents[3] == window.frameBottom)
        return false;
    window.frameLeft = extents[0], window.frameRight = extents[1];
    window.frameTop = extents[2], window.frameBottom = extents[3];
    return true;
}

void X11Driver::FrameExtentsChanged(X11Window& window) {
    if (window.keepsPlace && !window.maximized && !window.minimized) {
        // The place the program gave stays the frame's: the client moves inside it.
        window.placeTries = 0;
        MoveToPlace(window);
        return;
    }
    // Else the client stays where it is and the frame's corner moved.
    const Geometry now = ServerGeometry(window);
    if (now.cx <= 0 || (now.x == window.toldX && now.y == window.toldY)) return;
    window.toldX = now.x, window.toldY = now.y;
    Event moved;
    moved.kind = Event::Moved;
    moved.window = WindowId(window.xid);
    moved.x = now.x;
    moved.y = now.y;
    Push(moved);
}

void X11Driver::DestroyWindow(WindowId w) {
    X11Window* window = Find(w);
    if (!window) return;
    if (window->inputContext) XDestroyIC(window->inputContext);
    if (!window->destroyed) XDestroyWindow(display, window->xid);
    XFlush(display);
    windows.erase(w);
    // What is still queued for it is dropped when translated (unknown window).
    std::erase_if(pending, [w](const Event& event) { return event.window == w; });
}

void X11Driver::SetTitle(WindowId w, const std::string& title) {
    X11Window* window = Find(w);
    if (!window) return;
    const std::string shown = TitleShown(title);
    // The title goes as UTF-8 for window managers of this century, and as
    // Latin-1 for the rest when it fits in it (else as UTF-8 there too).
    const auto* bytes = reinterpret_cast<const unsigned char*>(shown.data());
    const int length = int(std::min<std::size_t>(shown.size(), INT_MAX / 4));
    for (Atom name : {atoms[NET_WM_NAME], atoms[NET_WM_ICON_NAME]})
        XChangeProperty(display, window->xid, name, atoms[UTF8_STRING_], 8, PropModeReplace, bytes, length);
    std::string latin1;
    const bool fits = Latin1FromUtf8(shown, latin1);
    const Atom type = fits ? Atom(XA_STRING) : atoms[UTF8_STRING_];
    const std::string& classic = fits ? latin1 : shown;
    const int classicLength = int(std::min<std::size_t>(classic.size(), INT_MAX / 4));
    for (Atom name : {Atom(XA_WM_NAME), Atom(XA_WM_ICON_NAME)})
        XChangeProperty(display, window->xid, name, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(classic.data()), classicLength);
    XFlush(display);
}

void X11Driver::SetIcon(WindowId w, int cx, int cy, const std::vector<std::uint32_t>& argb) {
    X11Window* window = Find(w);
    if (!window || cx <= 0 || cy <= 0 || argb.size() < std::size_t(cx) * std::size_t(cy)) return;
    // _NET_WM_ICON is width, height, then the ARGB pixels, each in a long
    // (that is how Xlib passes format-32 data, whatever a long's size).
    std::vector<long> data;
    data.reserve(2 + std::size_t(cx) * std::size_t(cy));
    data.push_back(cx);
    data.push_back(cy);
    for (std::size_t i = 0; i < std::size_t(cx) * std::size_t(cy); ++i) data.push_back(long(argb[i]));
    XChangeProperty(display, window->xid, atoms[NET_WM_ICON], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    XFlush(display);
}

void X11Driver::AskWindowManager(const X11Window& window, Atom request, long a, long b, long c, long d) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window.xid;
    message.xclient.message_type = request;
    message.xclient.format = 32;
    message.xclient.data.l[0] = a;
    message.xclient.data.l[1] = b;
    message.xclient.data.l[2] = c;
    message.xclient.data.l[3] = d;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
}

bool X11Driver::WindowManagerRunning() {
    if (wmRunning < 0) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        wmRunning = XGetWindowProperty(display, root, atoms[NET_SUPPORTING_WM_CHECK], 0, 1, False, XA_WINDOW, &type,
                                       &format, &count, &after, &value) == Success &&
                    type == XA_WINDOW && count == 1;
        if (value) XFree(value);
    }
    return wmRunning == 1;
}

Time X11Driver::UserTime(const X11Window& window) {
    if (lastEventTime != CurrentTime) return lastEventTime;
    // The server stamps every PropertyNotify with its time: an empty append
    // to a property of our own makes one.
    XChangeProperty(display, window.xid, atoms[TIME_STAMP], XA_STRING, 8, PropModeAppend, nullptr, 0);
    // The event is queued before the reply to a later request: no waiting
    // for it, even when another client has destroyed the window meanwhile.
    XSync(display, False);
    struct Wanted {
        Window xid;
        Atom atom;
    } wanted{window.xid, atoms[TIME_STAMP]};
    XEvent stamped;
    if (!XCheckIfEvent(
            display, &stamped,
            [](Display*, XEvent* event, XPointer arg) -> Bool {
                const Wanted& w = *reinterpret_cast<const Wanted*>(arg);
                return event->type == PropertyNotify && event->xproperty.window == w.xid &&
                       event->xproperty.atom == w.atom;
            },
            reinterpret_cast<XPointer>(&wanted)))
        return CurrentTime;
    return stamped.xproperty.time;
}

Geometry X11Driver::ServerGeometry(const X11Window& window) {
    Geometry geometry;
    Window parent = 0, child = 0;
    int x = 0, y = 0;
    unsigned cx = 0, cy = 0, border = 0, windowDepth = 0;
    if (!XGetGeometry(display, window.xid, &parent, &x, &y, &cx, &cy, &border, &windowDepth)) return geometry;
    XTranslateCoordinates(display, window.xid, root, 0, 0, &x, &y, &child);
    geometry.x = x - window.frameLeft;
    geometry.y = ScreenHeight() - (y + int(cy)) - window.frameBottom;
    geometry.cx = int(cx);
    geometry.cy = int(cy);
    return geometry;
}

void X11Driver::ReadWindowState(X11Window& window) {
    window.minimized = window.maximized = false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, window.xid, atoms[NET_WM_STATE], 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &value) == Success &&
        value && format == 32) {
        const Atom* states = reinterpret_cast<const Atom*>(value);
        bool vertical = false, horizontal = false;
        for (unsigned long i = 0; i < count; ++i) {
            if (states[i] == atoms[NET_WM_STATE_HIDDEN]) window.minimized = true;
            if (states[i] == atoms[NET_WM_STATE_MAXIMIZED_VERT]) vertical = true;
            if (states[i] == atoms[NET_WM_STATE_MAXIMIZED_HORZ]) horizontal = true;
        }
        window.maximized = vertical && horizontal;
    }
    if (value) XFree(value);
    value = nullptr;
    // ICCCM's own word for minimized, which every window manager keeps.
    if (XGetWindowProperty(display, window.xid, atoms[WM_STATE_], 0, 2, False, atoms[WM_STATE_], &type, &format, &count,
                           &after, &value) == Success &&
        value && format == 32 && count >= 1 && reinterpret_cast<const long*>(value)[0] == IconicState)
        window.minimized = true;
    if (value) XFree(value);
}

void X11Driver::RequestMaximized(X11Window& window, bool on) {
    if (!window.mapped) {
        // Before mapping the property itself is the request.
        if (on) {
            const Atom states[] = {atoms[NET_WM_STATE_MAXIMIZED_VERT], atoms[NET_WM_STATE_MAXIMIZED_HORZ]};
            XChangeProperty(display, window.xid, atoms[NET_WM_STATE], XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(states), 2);
        } else {
            XDeleteProperty(display, window.xid, atoms[NET_WM_STATE]);
        }
        return;
    }
    // The last 1: a normal application asks.
    AskWindowManager(window, atoms[NET_WM_STATE], on ? kNetWmStateAdd : kNetWmStateRemove,
                     long(atoms[NET_WM_STATE_MAXIMIZED_VERT]), long(atoms[NET_WM_STATE_MAXIMIZED_HORZ]), 1);
}

void X11Driver::SetGeometry(WindowId w, const Geometry& where) {
    X11Window* window = Find(w);
    if (!window) return;
    if (window->popupOf) {
        const int cx = std::clamp(where.cx, 1, 32767), cy = std::clamp(where.cy, 1, 32767);
        window->toldX = where.x, window->toldY = where.y, window->toldCx = cx, window->toldCy = cy;
        const XPoint at = ClientCorner(*window, where);
        XMoveResizeWindow(display, window->xid, at.x, at.y, unsigned(cx), unsigned(cy));
        XFlush(display);
        return;
    }
    if (window->maximized) RequestMaximized(*window, false);
    if (window->minimized && window->mapped) XMapRaised(display, window->xid);
    window->minimized = window->maximized = false;
    const int cx = std::clamp(where.cx, 1, 32767), cy = std::clamp(where.cy, 1, 32767);
    window->toldX = where.x, window->toldY = where.y, window->toldCx = cx, window->toldCy = cy;
    window->keepsPlace = true;
    window->placeTries = 0;
    const XPoint at = ClientCorner(*window, where);
    XMoveResizeWindow(display, window->xid, at.x, at.y, unsigned(cx), unsigned(cy));
    if (!window->mapped) UpdatePlaceHint(*window, at);
    XFlush(display);
}

Geometry X11Driver::QueryGeometry(WindowId w) {
    X11Window* window = Find(w);
    if (!window) return Geometry{};
    // The place as last set or heard of: asked of the server now, it could
    // be a frame that the window manager is animating.
    ReadWindowState(*window);
    return Geometry{window->toldX, window->toldY, window->toldCx, window->toldCy, window->minimized, window->maximized};
}

void X11Driver::Show(WindowId w, bool show, bool activate) {
    X11Window* window = Find(w);
    if (!window) return;
    if (window->popupOf) {
        if (show) XMapRaised(display, window->xid);
        else XUnmapWindow(display, window->xid);
        XFlush(display);
        return;
    }
    if (!show) {
        XWithdrawWindow(display, window->xid, screen);
        XFlush(display);
        return;
    }
    if (!window->mapped && WindowManagerRunning()) {
        // The decorations, known before mapping, let it map where it belongs.
        AskWindowManager(*window, atoms[NET_REQUEST_FRAME_EXTENTS], 0);
    }
    if (!window->mapped) {
        // A user time of 0 asks the window manager not to give the new window
        // the focus; a real one that it may, as the newest thing the user did.
        const long userTime = activate ? long(UserTime(*window)) : 0;
        XChangeProperty(display, window->xid, atoms[NET_WM_USER_TIME], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&userTime), 1);
    }
    XMapRaised(display, window->xid);
    // Without a window manager (Xvfb, kiosks) nobody else gives the keyboard
    // focus; with one, asking it is the polite way.  A window not mapped yet
    // gets it when its MapNotify comes.
    window->focusOnMap = activate && !window->mapped;
    if (activate && window->mapped) {
        if (WindowManagerRunning()) {
            AskWindowManager(*window, atoms[NET_ACTIVE_WINDOW], 1 /* from an application */, long(UserTime(*window)));
        } else {
            XSetInputFocus(display, window->xid, RevertToParent, CurrentTime);
        }
    }
    XFlush(display);
}

void X11Driver::SetMinimized(WindowId w) {
    X11Window* window = Find(w);
    if (!window) return;
    XIconifyWindow(display, window->xid, screen);
    XFlush(display);
}

void X11Driver::SetMaximized(WindowId w) {
    X11Window* window = Find(w);
    if (!window) return;
    RequestMaximized(*window, true);
    XFlush(display);
}

}  // namespace host::x11
