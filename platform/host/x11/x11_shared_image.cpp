// Presenting through memory the X server reads directly.  A local server
// with the shared-memory extension takes an image from a segment both
// processes map, so a frame's rows are not written down the socket and read
// back out of it.  The segment is a band of rows the window's width, not a
// second framebuffer: taller rects go out band by band, and while the
// program is idle the segment is given back.
#include "platform/host/x11/x11_driver.h"

#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace host::x11 {

namespace {
constexpr int kSharedBytes = 256 * 1024;  // one band: a few lines of text the screen's width

bool attachFailed = false;  // set by TrapAttachError while the server answers an attach
int TrapAttachError(Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
}

// Our memory is the server's only where the server runs here: a remote one
// would read some other segment of its own machine under the same id.
bool LocalDisplay(Display* display) {
    const char* name = DisplayString(display);
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}
}  // namespace

void X11Driver::OpenSharedImages() {
    sharedCompletion = -1;
    const char* wanted = std::getenv("PM_X11_SHM");
    if (wanted && std::strcmp(wanted, "0") == 0) return;
    if (!directPixels || !LocalDisplay(display) || !XShmQueryExtension(display)) return;
    sharedCompletion = XShmGetEventBase(display) + ShmCompletion;
}

bool X11Driver::MakeSharedImage(int width) {
    DropSharedImage();
    const int rows = std::max(1, kSharedBytes / (width * 4));
    XShmSegmentInfo* segment = &shared.segment;
    *segment = XShmSegmentInfo{};
    XImage* image =
        XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, segment, unsigned(width), unsigned(rows));
    if (!image) return false;
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
        XDestroyImage(image);
        sharedCompletion = -1;
        return false;
    }
    segment->shmid =
        shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * std::size_t(image->height), IPC_CREAT | 0600);
    void* address = segment->shmid >= 0 ? shmat(segment->shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (address == reinterpret_cast<void*>(-1)) {
        if (segment->shmid >= 0) shmctl(segment->shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        sharedCompletion = -1;
        return false;
    }
    segment->shmaddr = image->data = static_cast<char*>(address);
    segment->readOnly = True;
    // A server that cannot map it (another user's, a sandbox) says so with an
    // error: caught here, and presenting goes down the socket from then on.
    attachFailed = false;
    XErrorHandler previous = XSetErrorHandler(TrapAttachError);
    XShmAttach(display, segment);
    XSync(display, False);
    XSetErrorHandler(previous);
    // Marked for removal now: it goes away once both sides detach, even if we crash.
    shmctl(segment->shmid, IPC_RMID, nullptr);
    if (attachFailed) {
        shmdt(address);
        image->data = nullptr;
        XDestroyImage(image);
        *segment = XShmSegmentInfo{};
        sharedCompletion = -1;
        return false;
    }
    shared.image = image;
    return true;
}

void X11Driver::DropSharedImage() {
    if (!shared.image) return;
    AwaitSharedImage();
    XShmDetach(display, &shared.segment);
    XFlush(display);
    shmdt(shared.segment.shmaddr);
    shared.image->data = nullptr;
    XDestroyImage(shared.image);
    shared = SharedImage{};
}

void X11Driver::ReleasePresenting() {
    if (display) DropSharedImage();
}

void X11Driver::AwaitSharedImage() {
    if (!shared.inFlight) return;
    // Usually the completion has come already and the event loop took it.
    XEvent event;
    if (!XCheckTypedEvent(display, sharedCompletion, &event)) {
        // Else a round trip: the server has read the segment once it answers.
        // (A put that failed, its window gone, sends no completion at all.)
        XSync(display, False);
        XCheckTypedEvent(display, sharedCompletion, &event);
    }
    shared.inFlight = false;
}

bool X11Driver::PutSharedRect(X11Window& window, const gpi::Surface& surface, int left, int right, int bottom,
                              int top) {
    if (sharedCompletion < 0) return false;
    if (!shared.image || shared.image->width < surface.width || shared.image->width > 2 * surface.width)
        if (!MakeSharedImage(surface.width)) return false;
    const int width = right - left, rows = shared.image->height;
    const std::size_t rowBytes = std::size_t(width) * 4;
    for (int bandTop = top; bandTop > bottom; bandTop -= rows) {
        const int bandBottom = std::max(bottom, bandTop - rows);
        AwaitSharedImage();
        for (int y = bandTop - 1; y >= bandBottom; --y) {
            char* to = shared.image->data + std::size_t(bandTop - 1 - y) * std::size_t(shared.image->bytes_per_line);
            const std::uint32_t* from = surface.pixels.data() + std::size_t(y) * std::size_t(surface.width) + left;
            std::memcpy(to, from, rowBytes);
        }
        XShmPutImage(display, window.xid, gc, shared.image, 0, 0, left, surface.height - bandTop, unsigned(width),
                     unsigned(bandTop - bandBottom), True);
        shared.inFlight = true;
    }
    return true;
}

}  // namespace host::x11
