// The clipboard and the primary selection.  What we offer stays with us and
// is handed to each program that asks while we run; what others offer is
// fetched on demand, waiting for the owner a little while at most.
#include "platform/host/x11/x11_driver.h"
#include "platform/host/x11/x11_text.h"

#include <poll.h>

#include <chrono>
#include <climits>

namespace host::x11 {

namespace {
constexpr int kSelectionWaitMs = 1000;  // how long an owner may take to answer
}  // namespace

Window X11Driver::SelectionWindow() {
    if (!selectionWindow) {
        selectionWindow = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(display, selectionWindow, PropertyChangeMask);
    }
    return selectionWindow;
}

void X11Driver::SetClipboardText(const std::string& text, bool primary) {
    if (!display) return;
    const Atom selection = primary ? Atom(XA_PRIMARY) : atoms[CLIPBOARD_];
    OfferedSelection& offer = primary ? primarySelection : clipboard;
    const Window owner = SelectionWindow();
    offer.text = text;
    XSetSelectionOwner(display, selection, owner, lastEventTime);
    offer.owned = XGetSelectionOwner(display, selection) == owner;
}

void X11Driver::AnswerSelectionRequest(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    const OfferedSelection* offer = request.selection == XA_PRIMARY          ? &primarySelection
                                    : request.selection == atoms[CLIPBOARD_] ? &clipboard
                                                                             : nullptr;
    // Clients from before ICCCM name no property: the target is used.
    const Atom property = request.property ? request.property : request.target;
    // A pane that keeps more output holds megabytes: with big requests (every
    // server we meet has them) one property takes that much.  Larger texts
    // would need the incremental protocol.
    const long units = XExtendedMaxRequestSize(display) ? XExtendedMaxRequestSize(display) : XMaxRequestSize(display);
    const std::size_t largest = std::size_t(units) * 4 - 64;
    if (offer && offer->owned) {
        if (request.target == atoms[TARGETS_]) {
            const Atom targets[] = {atoms[TARGETS_], atoms[UTF8_STRING_], atoms[TEXT_PLAIN_UTF8], Atom(XA_STRING),
                                    atoms[TEXT_]};
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 5);
            reply.xselection.property = property;
        } else if (request.target == atoms[UTF8_STRING_] || request.target == atoms[TEXT_PLAIN_UTF8] ||
                   request.target == atoms[TEXT_] || request.target == XA_STRING) {
            const bool latin1 = request.target == XA_STRING;
            std::string bytes = offer->text;
            if (latin1) Latin1FromUtf8(offer->text, bytes);
            const Atom type = request.target == atoms[TEXT_] ? atoms[UTF8_STRING_] : request.target;
            if (bytes.size() <= largest) {
                XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
                reply.xselection.property = property;
            }
        }
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

bool X11Driver::AwaitSelectionEvent(int type, XEvent& event) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSelectionWaitMs);
    for (;;) {
        while (XCheckTypedWindowEvent(display, selectionWindow, type, &event)) {
            if (type != PropertyNotify) return true;
            if (event.xproperty.atom == atoms[SELECTION_DATA] && event.xproperty.state == PropertyNewValue) return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, int(left.count()) + 1);
    }
}

std::string X11Driver::ReadSelection(Atom selection, Atom target, bool& ok) {
    ok = false;
    const Window requestor = SelectionWindow();
    const Atom property = atoms[SELECTION_DATA];
    XDeleteProperty(display, requestor, property);
    XConvertSelection(display, selection, target, property, requestor, lastEventTime);
    XEvent event;
    if (!AwaitSelectionEvent(SelectionNotify, event) || event.xselection.property == None) return {};

    // Reads the property whole and deletes it, which also asks an
    // incremental sender for its next piece.
    auto take = [&](Atom& type) {
        std::string bytes;
        long offset = 0;
        for (;;) {
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(display, requestor, property, offset, 65536, False, AnyPropertyType, &type, &format,
                                   &count, &after, &value) != Success)
                break;
            const std::size_t unit = format == 32 ? sizeof(long) : std::size_t(format / 8);
            if (value) bytes.append(reinterpret_cast<const char*>(value), count * unit);
            if (value) XFree(value);
            if (!after || format == 0) break;
            offset += long(count * unit / 4);
        }
        XDeleteProperty(display, requestor, property);
        XFlush(display);
        return bytes;
    };
    Atom type = None;
    std::string text = take(type);
    if (type == atoms[INCR_]) {
        text.clear();
        for (;;) {
            if (!AwaitSelectionEvent(PropertyNotify, event)) return {};
            const std::string piece = take(type);
            if (piece.empty()) break;
            text += piece;
        }
    }
    ok = true;
    return text;
}

std::string X11Driver::ClipboardText(bool primary) {
    if (!display) return {};
    OfferedSelection& offer = primary ? primarySelection : clipboard;
    const Atom selection = primary ? Atom(XA_PRIMARY) : atoms[CLIPBOARD_];
    // Asked of the server: another program may have taken it since, its
    // SelectionClear still unread.
    const Window owner = XGetSelectionOwner(display, selection);
    if (owner == None) return {};
    if (offer.owned && owner == selectionWindow) return offer.text;
    offer.owned = false;
    bool ok = false;
    std::string text = ReadSelection(selection, atoms[UTF8_STRING_], ok);
    if (!ok) text = Utf8FromLatin1(ReadSelection(selection, XA_STRING, ok));
    return text;
}

}  // namespace host::x11
