// Reading from a handle.
//
// A read that takes a pipe's whole capacity has found the pipe full and its
// writer most likely waiting for room, which the read has just made.
// The writer refills the pipe a few microseconds after it is woken, sooner
// than this thread could go to sleep and be woken in turn; during a flood
// that sleep and wake-up on every pipeful is most of what a read costs.  So
// the next read of that pipe first looks, without sleeping, for up to
// kRefillLookUs, and sleeps only when nothing came.  Output that trickles
// never fills the pipe and never looks.
//
// Output that trickles faster than the screen shows it (a build's log: a
// short line every millisecond) would wake the reader once a line.  The
// lines show only at the next frame, so once reads of a pipe return a few
// bytes at a time, sooner than a frame apart, the next read first waits
// until the frame that would show them is nearly due (the frame clock,
// platform/clock/frame_clock.h), and takes all that came meanwhile at once:
// one wake-up a frame.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "platform/api/dos.h"
#include "platform/calls/calls.h"
#include "platform/clock/clock.h"
#include "platform/clock/frame_clock.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/read_progress.h"

namespace {

// Tells read_progress.cpp of one call from its start to its return.
class ReadCounted {
public:
    explicit ReadCounted(int fd) : fd(fd) { dos::ReadBegins(fd); }
    ~ReadCounted() { dos::ReadReturns(fd, cbGot, ended); }
    ReadCounted(const ReadCounted&) = delete;
    ReadCounted& operator=(const ReadCounted&) = delete;
    unsigned long long cbGot = 0;  // what the call returns
    bool ended = true;             // it met the end of the data or an error (until it returns bytes)

private:
    int fd;
};

// The descriptor whose last read on this thread emptied a full pipe.
thread_local int fdFullPipe = -1;

// The smallest capacity a pipe can have: one page.
constexpr ssize_t kSmallestPipe = 4096;

bool TookWholePipe(int fd, ssize_t cbGot) {
    if (cbGot < kSmallestPipe) return false;
    int cbCapacity = fcntl(fd, F_GETPIPE_SZ);  // fails for what is not a pipe
    return cbCapacity > 0 && cbGot >= cbCapacity;
}

void SpinHint() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A try without sleeping costs a system call; the clock is read once every
// this many of them, not between each two.
constexpr int kTriesPerClockLook = 8;

// What a read without sleeping got within the look; -1 with errno EAGAIN
// when nothing came, or when the kernel cannot read this pipe without
// sleeping.
ssize_t ReadSoon(int fd, void* buffer, size_t cb) {
    iovec into{buffer, cb};
    const unsigned long long until = timing::ClockUs() + timing::kRefillLookUs;
    for (int tries = 1;; ++tries) {
        ssize_t got = preadv2(fd, &into, 1, -1, RWF_NOWAIT);
        if (got >= 0 || (errno != EAGAIN && errno != EINTR)) {
            if (got < 0 && (errno == EOPNOTSUPP || errno == EINVAL)) errno = EAGAIN;
            return got;
        }
        if (tries % kTriesPerClockLook == 0 && (timing::ClockStopped() || timing::ClockUs() >= until)) return -1;
        SpinHint();
    }
}

// The short reads of this thread.  The next read of a pipe waits for a
// frame when its last two short reads came sooner than a frame apart, at a
// pace that fills less than kSmallestPipe in a frame (a faster stream would
// fill the pipe while we wait, and stall its writer), or when the last one
// waited for a frame and found a few bytes more.
struct ShortReads {
    int fd = -1;                  // the handle they were of; -1 none
    unsigned long long last = 0;  // when the last of them returned (the clock's µs)
    bool paceNext = false;        // the next read of fd waits for a frame
    int pipe = -1;                // fd is a pipe: 1, is not: 0, not asked yet: -1 (asked once a trickle)
};
thread_local ShortReads shortReads;

void NoteRead(int fd, ssize_t got, bool paced) {
    if (got <= 0 || got >= kSmallestPipe) {
        shortReads.fd = -1;
        return;
    }
    const unsigned long long now = timing::ClockUs();
    const bool same = shortReads.fd == fd;
    const unsigned long long apart = same ? now - shortReads.last : ~0ull;
    const bool frequent =
        apart < timing::kFrameUs && static_cast<unsigned long long>(got) * timing::kFrameUs < kSmallestPipe * apart;
    shortReads = ShortReads{fd, now, paced || frequent, same ? shortReads.pipe : -1};
}

// Whether fd, the handle of the trickle shortReads follows, is a pipe: asked
// of the kernel once a trickle, not once a line.
bool IsPipe(int fd) {
    if (shortReads.pipe < 0) {
        struct stat about {};
        shortReads.pipe = fstat(fd, &about) == 0 && S_ISFIFO(about.st_mode) ? 1 : 0;
    }
    return shortReads.pipe == 1;
}

bool BytesWaiting(int fd) {
    int cb = 0;
    return ioctl(fd, FIONREAD, &cb) == 0 && cb > 0;
}

// Waits, if output comes faster than frames, until the frame that would
// show what comes next is due, or nearly; true when bytes came meanwhile.
// No frame under way, or one that found nothing to show: the read takes
// what comes at once.
bool AwaitFrame(int fd) {
    if (fd != shortReads.fd || !shortReads.paceNext || !IsPipe(fd)) return false;
    for (auto due = timing::ReadsWaitUntilUs(); due > timing::ClockUs(); due = timing::ReadsWaitUntilUs()) {
        timing::SleepUntilUs(due);
        if (BytesWaiting(fd)) return true;
    }
    return false;
}

// Waits for the handle to have bytes (or its end) before the read takes
// them, telling read_progress.cpp: while it waits it has taken nothing the
// pipe no longer holds.  A handle in non-blocking mode is read at once, and
// fails as it did; one that is always ready (a file) passes straight on.
void AwaitBytes(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK)) return;
    dos::ReadWaits(fd);
    pollfd readable{fd, POLLIN, 0};
    while (poll(&readable, 1, -1) < 0 && errno == EINTR) {}
    dos::ReadWaited(fd);
}

}  // namespace

APIRET DosRead(HFILE hf, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
    if (pcbActual == nullptr || (pBuffer == nullptr && cbRead > 0)) return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    if (calls::Record("DosRead", {hf, cbRead})) return ERROR_BROKEN_PIPE;
    if (hf > INT_MAX) return ERROR_INVALID_HANDLE;
    if (cbRead == 0) return NO_ERROR;
    const int fd = static_cast<int>(hf);
    ReadCounted counted(fd);
    ssize_t got = -1;
    if (fd == fdFullPipe) {
        got = ReadSoon(fd, pBuffer, cbRead);
        if (got < 0 && errno != EAGAIN) {
            fdFullPipe = -1;
            return dos::ErrorFromErrno(errno);
        }
    }
    // A paced wait that saw bytes come needs no other wait before the read.
    const bool paced = got < 0 && AwaitFrame(fd);
    if (got < 0 && !paced) AwaitBytes(fd);
    while (got < 0) {
        got = read(fd, pBuffer, cbRead);
        if (got < 0 && errno != EINTR) {
            fdFullPipe = -1;
            shortReads.fd = -1;
            return dos::ErrorFromErrno(errno);  // EAGAIN in non-blocking mode: ERROR_NO_DATA
        }
    }
    // 0 is the end of the data: the writer has closed.
    fdFullPipe = TookWholePipe(fd, got) ? fd : -1;
    NoteRead(fd, got, paced);
    *pcbActual = static_cast<ULONG>(got);
    counted.cbGot = static_cast<unsigned long long>(got);
    counted.ended = got == 0;
    return NO_ERROR;
}
