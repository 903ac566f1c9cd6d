// The clipboard and the primary selection.  What we offer stays with us and
// is handed to each program that asks while we run; what others offer is
// fetched on demand, waiting for the owner a little while at most.
//
// Texts larger than one request go piece by piece (the incremental
// transfer): the owner puts a piece in the requestor's property each time
// the requestor has deleted the one before, and an empty piece ends it.
// Both ends of that are here, and neither leaves the other program waiting:
// a paste we give up on is drained in the background until its owner ends
// it, and a requestor that stops taking our pieces is forgotten after a while.
#include "platform/host/x11/x11_driver.h"
#include "platform/host/x11/x11_text.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

namespace host::x11 {

namespace {
using Clock = std::chrono::steady_clock;  // other programs take real time, whatever the platform's clock says

constexpr auto kAnswerWait = std::chrono::milliseconds(1000);  // how long an owner may take to answer, or per piece
constexpr auto kPasteWait = std::chrono::seconds(10);          // and how long a paste may take in all
constexpr auto kDrainWait = std::chrono::seconds(10);  // a paste given up is drained until its owner is this quiet
constexpr auto kServeWait = std::chrono::seconds(10);  // how long a requestor may take to ask for our next piece
constexpr std::size_t kMostServed = 16;                // our texts sent piece by piece at once

// Reads the property whole and deletes it, which also asks an incremental
// sender for its next piece.  type is None when there was no such property.
std::string TakeProperty(Display* display, Window window, Atom property, Atom& type) {
    std::string bytes;
    long offset = 0;
    type = None;
    for (;;) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display, window, property, offset, 65536, False, AnyPropertyType, &type, &format, &count,
                               &after, &value) != Success)
            break;
        const std::size_t unit = format == 32 ? sizeof(long) : std::size_t(format / 8);
        if (value) bytes.append(reinterpret_cast<const char*>(value), count * unit);
        if (value) XFree(value);
        if (!after || format == 0) break;
        offset += long(count * unit / 4);
    }
    XDeleteProperty(display, window, property);
    XFlush(display);
    return bytes;
}

// The property's type and size in bytes, without reading its value.
std::size_t PropertySize(Display* display, Window window, Atom property, Atom& type) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    type = None;
    if (XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                           &value) != Success)
        return 0;
    if (value) XFree(value);
    return after;
}
}  // namespace

// Made at first use and kept, one window for both selections and both roles: it owns what we offer
// and receives what we fetch. Nothing here maps it.
Window X11Driver::SelectionWindow() {
    if (!selectionWindow) {
        selectionWindow = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
        // Without this mask the server would send no PropertyNotify for the window, and
        // AwaitSelectionEvent could never see one.
        XSelectInput(display, selectionWindow, PropertyChangeMask);
    }
    return selectionWindow;
}

void X11Driver::SetClipboardText(const std::string& text, bool primary) {
    if (!display) return;
    const Atom selection = primary ? Atom(XA_PRIMARY) : atoms[CLIPBOARD_];
    OfferedSelection& offer = primary ? primarySelection : clipboard;
    const Window owner = SelectionWindow();
    // Shared with the transfers under way, which go on with what was offered when they began.
    offer.text = std::make_shared<const std::string>(text);
    XSetSelectionOwner(display, selection, owner, lastEventTime);
    offer.owned = XGetSelectionOwner(display, selection) == owner;
}

// One piece of a text fits in a request without the big-requests
// extension; a text larger than that goes piece by piece.
std::size_t X11Driver::LargestPiece() const { return std::size_t(XMaxRequestSize(display)) * 4 - 64; }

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
    if (offer && offer->owned && offer->text) {
        if (request.target == atoms[TARGETS_]) {
            const Atom targets[] = {atoms[TARGETS_], atoms[UTF8_STRING_], atoms[TEXT_PLAIN_UTF8], Atom(XA_STRING),
                                    atoms[TEXT_]};
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 5);
            reply.xselection.property = property;
        } else if (request.target == atoms[UTF8_STRING_] || request.target == atoms[TEXT_PLAIN_UTF8] ||
                   request.target == atoms[TEXT_] || request.target == XA_STRING) {
            std::shared_ptr<const std::string> bytes = offer->text;
            if (request.target == XA_STRING) {
                std::string latin1;
                Latin1FromUtf8(*offer->text, latin1);
                bytes = std::make_shared<const std::string>(std::move(latin1));
            }
            const Atom type = request.target == atoms[TEXT_] ? atoms[UTF8_STRING_] : request.target;
            if (bytes->size() <= LargestPiece()) {
                XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(bytes->data()), int(bytes->size()));
                reply.xselection.property = property;
            } else if (StartServing(request.requestor, property, type, std::move(bytes))) {
                reply.xselection.property = property;
            }
        }
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

// The requestor learns the text's size from the INCR property, and asks for
// each piece by deleting the property.  Its window is watched for that, and
// for its end.
bool X11Driver::StartServing(Window requestor, Atom property, Atom type, std::shared_ptr<const std::string> bytes) {
    ForgetQuietRequestors();
    // Asked again for the same property: the new request replaces the old.
    std::erase_if(served, [&](const ServedText& s) { return s.requestor == requestor && s.property == property; });
    if (served.size() >= kMostServed) return false;
    XSelectInput(display, requestor, PropertyChangeMask | StructureNotifyMask);
    const long size = long(std::min<std::size_t>(bytes->size(), LONG_MAX));
    XChangeProperty(display, requestor, property, atoms[INCR_], 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    served.push_back(ServedText{requestor, property, type, std::move(bytes), 0, Clock::now()});
    return true;
}

bool X11Driver::ServeNextPiece(const XPropertyEvent& raw) {
    if (raw.state != PropertyDelete) return false;
    auto it = std::find_if(served.begin(), served.end(),
                           [&](const ServedText& s) { return s.requestor == raw.window && s.property == raw.atom; });
    if (it == served.end()) return false;
    const std::size_t length = std::min(LargestPiece(), it->bytes->size() - it->sent);
    XChangeProperty(display, it->requestor, it->property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->bytes->data() + it->sent), int(length));
    it->sent += length;
    it->lastHeard = Clock::now();
    // The empty piece ends it: the requestor needs nothing more of us.
    if (length == 0) StopServing(it - served.begin());
    XFlush(display);
    return true;
}

void X11Driver::StopServing(std::size_t index) {
    const Window requestor = served[index].requestor;
    served.erase(served.begin() + std::ptrdiff_t(index));
    const bool more =
        std::any_of(served.begin(), served.end(), [&](const ServedText& s) { return s.requestor == requestor; });
    if (!more) XSelectInput(display, requestor, NoEventMask);  // an error if it is gone, which is ignored
}

void X11Driver::ForgetQuietRequestors() {
    const auto now = Clock::now();
    for (std::size_t i = served.size(); i-- > 0;)
        if (now - served[i].lastHeard > kServeWait) StopServing(i);
}

bool X11Driver::ForgetRequestor(Window gone) {
    const auto before = served.size();
    std::erase_if(served, [&](const ServedText& s) { return s.requestor == gone; });
    return served.size() != before;
}

bool X11Driver::AwaitSelectionEvent(Window window, int type, XEvent& event, Clock::time_point giveUp) {
    const auto deadline = std::min(giveUp, Clock::now() + kAnswerWait);
    for (;;) {
        while (XCheckTypedWindowEvent(display, window, type, &event)) {
            if (type != PropertyNotify) return true;
            if (event.xproperty.atom == atoms[SELECTION_DATA] && event.xproperty.state == PropertyNewValue) return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, int(left.count()) + 1);
    }
}

// Each paste asks through a window of its own, so that a paste given up
// and drained in the background never mixes with the next.
Paste X11Driver::ReadSelection(Atom selection, Atom target, bool& answered) {
    answered = false;
    const auto giveUp = Clock::now() + kPasteWait;
    const Window requestor = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display, requestor, PropertyChangeMask);
    const Atom property = atoms[SELECTION_DATA];
    XConvertSelection(display, selection, target, property, requestor, lastEventTime);
    XEvent event;
    if (!AwaitSelectionEvent(requestor, SelectionNotify, event, giveUp)) {
        DrainInBackground(requestor);  // it may answer yet
        return {};
    }
    if (event.xselection.property == None) {
        XDestroyWindow(display, requestor);
        return {};
    }
    answered = true;
    Atom type = None;
    const std::size_t size = PropertySize(display, requestor, property, type);
    if (type == atoms[INCR_]) return ReadPieces(requestor, giveUp);
    Paste paste;
    if (size > kLargestPaste) paste.fault = Paste::TooLarge;
    else paste.text = TakeProperty(display, requestor, property, type);
    XDestroyWindow(display, requestor);
    XFlush(display);
    return paste;
}

// A paste refused as too large, or one whose owner went quiet, is handed
// to the background; the first piece read is the INCR property, whose
// deletion starts the transfer.
Paste X11Driver::ReadPieces(Window requestor, Clock::time_point giveUp) {
    const Atom property = atoms[SELECTION_DATA];
    Paste paste;
    Atom type = None;
    const std::string announced = TakeProperty(display, requestor, property, type);
    long atLeast = 0;
    if (announced.size() >= sizeof atLeast) std::memcpy(&atLeast, announced.data(), sizeof atLeast);
    if (atLeast < 0 || std::size_t(atLeast) > kLargestPaste) {
        paste.fault = Paste::TooLarge;
        DrainInBackground(requestor);
        return paste;
    }
    for (;;) {
        XEvent event;
        if (!AwaitSelectionEvent(requestor, PropertyNotify, event, giveUp)) {
            paste.fault = Paste::CutShort;
            break;
        }
        const std::size_t size = PropertySize(display, requestor, property, type);
        if (type == None) continue;  // told of before our deletion (the INCR property's own notice)
        if (size == 0) {             // the end
            XDeleteProperty(display, requestor, property);
            XDestroyWindow(display, requestor);
            XFlush(display);
            return paste;
        }
        if (paste.text.size() + size > kLargestPaste) {
            paste.fault = Paste::TooLarge;
            break;
        }
        paste.text += TakeProperty(display, requestor, property, type);
    }
    std::string().swap(paste.text);
    DrainInBackground(requestor);
    return paste;
}

// Whatever the owner still sends is deleted unread, which asks it for the
// next piece, until it ends the transfer or goes quiet for kDrainWait.
void X11Driver::DrainInBackground(Window requestor) {
    const Atom property = atoms[SELECTION_DATA];
    Atom type = None;
    if (PropertySize(display, requestor, property, type), type != None) XDeleteProperty(display, requestor, property);
    XFlush(display);
    drained.push_back(DrainedPaste{requestor, Clock::now()});
}

bool X11Driver::DrainPiece(const XEvent& raw) {
    ForgetQuietOwners();
    auto it = std::find_if(drained.begin(), drained.end(),
                           [&](const DrainedPaste& d) { return d.requestor == raw.xany.window; });
    if (it == drained.end()) return false;
    const Atom property = atoms[SELECTION_DATA];
    const bool newPiece =
        (raw.type == PropertyNotify && raw.xproperty.atom == property && raw.xproperty.state == PropertyNewValue) ||
        (raw.type == SelectionNotify && raw.xselection.property != None);
    if (!newPiece) return true;
    it->lastHeard = Clock::now();
    Atom type = None;
    const std::size_t size = PropertySize(display, it->requestor, property, type);
    if (type == None) return true;
    XDeleteProperty(display, it->requestor, property);
    // An empty piece ends a transfer; an answer that is not incremental is all there is.
    if (size == 0 || (raw.type == SelectionNotify && type != atoms[INCR_])) {
        XDestroyWindow(display, it->requestor);
        drained.erase(it);
    }
    XFlush(display);
    return true;
}

void X11Driver::ForgetQuietOwners() {
    const auto now = Clock::now();
    std::erase_if(drained, [&](const DrainedPaste& d) {
        const bool quiet = now - d.lastHeard > kDrainWait;
        if (quiet) XDestroyWindow(display, d.requestor);
        return quiet;
    });
}

Paste X11Driver::ReadClipboard(bool primary) {
    if (!display) return {};
    OfferedSelection& offer = primary ? primarySelection : clipboard;
    const Atom selection = primary ? Atom(XA_PRIMARY) : atoms[CLIPBOARD_];
    // Asked of the server: another program may have taken it since, its
    // SelectionClear still unread.
    const Window owner = XGetSelectionOwner(display, selection);
    if (owner == None) return {};
    if (offer.owned && owner == selectionWindow && offer.text) return Paste{*offer.text};
    offer.owned = false;
    bool answered = false;
    Paste paste = ReadSelection(selection, atoms[UTF8_STRING_], answered);
    if (answered) return paste;
    paste = ReadSelection(selection, XA_STRING, answered);
    paste.text = Utf8FromLatin1(paste.text);
    return paste;
}

}  // namespace host::x11
