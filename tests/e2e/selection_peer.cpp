// selection_peer MODE: another program on the desktop that starts a large
// clipboard transfer piece by piece (ICCCM's INCR) and then stops in the
// middle, as a program that hangs or is stopped does.
//
//   stalled-owner BYTES  owns CLIPBOARD with BYTES of text, answers a
//                        request with INCR, sends the first piece and then
//                        nothing more.  Says "owning" once it owns the
//                        clipboard and "stalled" once it has stopped.
//   stalled-requestor    asks for CLIPBOARD as UTF8_STRING, takes the first
//                        piece and then no more.  Says "stalled" then, with
//                        the size the owner announced.
//
// Either runs until it is ended, two minutes at most.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr auto kLifetime = std::chrono::minutes(2);
constexpr std::size_t kPiece = 4096;

Display* display = nullptr;

// The next event, or false once the lifetime is over.
bool NextEvent(XEvent& event, std::chrono::steady_clock::time_point end) {
    while (!XPending(display)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, int(left.count()));
    }
    XNextEvent(display, &event);
    return true;
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int StalledOwner(std::size_t bytes, std::chrono::steady_clock::time_point end) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != window) return 1;
    Say("owning");
    const std::string piece(kPiece, 'x');
    Window requestor = 0;
    Atom property = 0;
    bool pieceSent = false;
    XEvent event;
    while (NextEvent(event, end)) {
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = request.property;
            if (request.target == targets) {
                const Atom offered[] = {targets, utf8, XA_STRING};
                XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 3);
            } else if (!requestor && (request.target == utf8 || request.target == XA_STRING)) {
                requestor = request.requestor;
                property = request.property;
                XSelectInput(display, requestor, PropertyChangeMask);
                const long size = long(bytes);
                XChangeProperty(display, requestor, property, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
            } else {
                reply.xselection.property = None;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == PropertyNotify && event.xproperty.window == requestor &&
                   event.xproperty.atom == property && event.xproperty.state == PropertyDelete && !pieceSent) {
            XChangeProperty(display, requestor, property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(piece.data()), int(piece.size()));
            XFlush(display);
            pieceSent = true;
            Say("stalled");
        }
    }
    return 0;
}

int StalledRequestor(std::chrono::steady_clock::time_point end) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    const Atom property = XInternAtom(display, "SELECTION_PEER", False);
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    long announced = -1;
    while (NextEvent(event, end)) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        if (event.type == SelectionNotify) {
            if (event.xselection.property == None) return 1;
            XGetWindowProperty(display, window, property, 0, 1, True, AnyPropertyType, &type, &format, &count, &after,
                               &value);
            if (type != incr) return 1;
            announced = 0;  // a lower bound of the size; some owners give none
            if (value && count == 1) std::memcpy(&announced, value, sizeof announced);
            if (value) XFree(value);
            XFlush(display);  // deleted by the read: the owner sends the first piece
        } else if (event.type == PropertyNotify && event.xproperty.atom == property &&
                   event.xproperty.state == PropertyNewValue && announced >= 0) {
            // The first piece stays where it is: the owner waits for it to go.
            Say("stalled " + std::to_string(announced));
            while (NextEvent(event, end)) {}
            return 0;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "selection_peer: cannot open the display\n");
        return 1;
    }
    const auto end = std::chrono::steady_clock::now() + kLifetime;
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "stalled-owner" && argc == 3) return StalledOwner(std::strtoul(argv[2], nullptr, 10), end);
    if (mode == "stalled-requestor" && argc == 2) return StalledRequestor(end);
    std::fprintf(stderr, "usage: selection_peer stalled-owner BYTES | stalled-requestor\n");
    return 2;
}
