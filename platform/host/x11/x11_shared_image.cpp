// Presenting through memory the X server reads directly.  A local server
// with the shared-memory extension takes an image from a segment both
// processes map, so a frame's rows are not written down the socket and read
// back out of it.  The segment holds some frames' worth of pixels (at least
// a row of the window's width), not a second framebuffer: taller rects go
// out band by band, and while the program is idle the segment is given
// back.  The server sends no completion events: one would wake the program
// after every frame.
#include "platform/host/x11/x11_driver.h"

#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace host::x11 {

namespace {
constexpr int kSharedBytes = 512 * 1024;  // some frames' worth of lines of text

// Our memory is the server's only where the server runs here: a remote one
// would read some other segment of its own machine under the same id.
bool LocalDisplay(Display* display) {
    const char* name = DisplayString(display);
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}
}  // namespace

void X11Driver::OpenSharedImages() {
    sharedPresenting = false;
    const char* wanted = std::getenv("PM_X11_SHM");
    if (wanted && std::strcmp(wanted, "0") == 0) return;
    if (!directPixels || !LocalDisplay(display) || !XShmQueryExtension(display)) return;
    sharedPresenting = true;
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
        sharedPresenting = false;
        return false;
    }
    segment->shmid =
        shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * std::size_t(image->height), IPC_CREAT | 0600);
    void* address = segment->shmid >= 0 ? shmat(segment->shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (address == reinterpret_cast<void*>(-1)) {
        if (segment->shmid >= 0) shmctl(segment->shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        sharedPresenting = false;
        return false;
    }
    segment->shmaddr = image->data = static_cast<char*>(address);
    segment->readOnly = True;
    // A server that cannot map it (another user's, a sandbox) says so with an
    // error about this request: then presenting goes down the socket.
    WatchNextRequest(display);
    XShmAttach(display, segment);
    const bool attachFailed = WatchedRequestFailed(display);
    // Marked for removal now: it goes away once both sides detach, even if we crash.
    shmctl(segment->shmid, IPC_RMID, nullptr);
    if (attachFailed) {
        shmdt(address);
        image->data = nullptr;
        XDestroyImage(image);
        *segment = XShmSegmentInfo{};
        sharedPresenting = false;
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

void X11Driver::AwaitSharedImage() {
    // The server reads the segment while it carries out the put, so any
    // answer or event after it says it is done (a key, a NoExpose of a copy
    // in a covered window); else a round trip.  (A put that failed, its
    // window gone, is done as well.)
    ForgetCarriedOutPuts();
    if (!shared.unread.empty()) XSync(display, False);
    shared.unread.clear();
    shared.usedBytes = 0;
}

void X11Driver::ForgetCarriedOutPuts() {
    while (!shared.unread.empty() && LastKnownRequestProcessed(display) >= shared.unread.front().request)
        shared.unread.pop_front();
}

// Waits, if it must, until the server has read what a put is about to
// overwrite.
void X11Driver::AwaitSharedBytes(std::size_t from, std::size_t to) {
    ForgetCarriedOutPuts();
    for (const SharedImage::Put& put : shared.unread)
        if (put.from < to && from < put.to) {
            XSync(display, False);
            shared.unread.clear();
            return;
        }
}

bool X11Driver::PutSharedRect(X11Window& window, const gpi::Surface& surface, int left, int right, int bottom,
                              int top) {
    if (!sharedPresenting) return false;
    if (!shared.image || shared.image->width < surface.Width() || shared.image->width > 2 * surface.Width())
        if (!MakeSharedImage(surface.Width())) return false;
    const int width = right - left;
    const std::size_t rowBytes = std::size_t(width) * 4;
    const std::size_t capacity = std::size_t(shared.image->bytes_per_line) * std::size_t(shared.image->height);
    const int bandRows = int(capacity / rowBytes);
    for (int bandTop = top; bandTop > bottom; bandTop -= bandRows) {
        const int bandBottom = std::max(bottom, bandTop - bandRows);
        const int rows = bandTop - bandBottom;
        // Each put's rows lie packed at its width, one put after another,
        // and frames start again at the start once the segment is used up.
        // A narrow rect (a scroll bar) takes no more than its own pixels.
        const std::size_t bytes = rowBytes * std::size_t(rows);
        if (shared.usedBytes + bytes > capacity) shared.usedBytes = 0;
        AwaitSharedBytes(shared.usedBytes, shared.usedBytes + bytes);
        XImage piece = *shared.image;
        piece.width = width;
        piece.height = rows;
        piece.bytes_per_line = int(rowBytes);
        piece.data = shared.image->data + shared.usedBytes;
        for (int y = bandTop - 1; y >= bandBottom; --y) {
            char* to = piece.data + (std::size_t(bandTop - 1 - y) * rowBytes);
            const std::uint32_t* from = surface.Row(y) + left;
            std::memcpy(to, from, rowBytes);
        }
        shared.unread.push_back(SharedImage::Put{shared.usedBytes, shared.usedBytes + bytes, NextRequest(display)});
        XShmPutImage(display, window.xid, gc, &piece, 0, 0, left, surface.Height() - bandTop, unsigned(width),
                     unsigned(rows), False);
        shared.usedBytes += bytes;
    }
    return true;
}

}  // namespace host::x11
