// Reading from a handle.
//
// A read that takes a pipe's whole capacity has found the pipe full and its
// writer most likely waiting for room, which the read has just made.
// The writer refills the pipe a few microseconds after it is woken, sooner
// than this thread could go to sleep and be woken in turn; during a flood
// that sleep and wake-up on every pipeful is most of what a read costs.  So
// the next read of that pipe first looks, without sleeping, for up to
// kFullPipeLook, and sleeps only when nothing came.  Output that trickles
// never fills the pipe and never looks.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/api/dos.h"
#include "platform/calls/calls.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/read_progress.h"

namespace {

// Read progress of the low handle numbers, where a program's pipes are.
constexpr int kTrackedHandles = 256;
struct TrackedReads {
    std::atomic<unsigned long long> started{0};    // calls begun
    std::atomic<unsigned long long> completed{0};  // calls returned
    std::atomic<unsigned long long> returned{0};   // bytes returned
};
TrackedReads trackedReads[kTrackedHandles];

// Counts one call from its start to its return.
class ReadCounted {
public:
    explicit ReadCounted(int fd) : reads(fd >= 0 && fd < kTrackedHandles ? &trackedReads[fd] : nullptr) {
        if (reads) reads->started.fetch_add(1, std::memory_order_acq_rel);
    }
    ~ReadCounted() {
        if (!reads) return;
        reads->returned.fetch_add(cbGot, std::memory_order_acq_rel);
        reads->completed.fetch_add(1, std::memory_order_release);
    }
    ReadCounted(const ReadCounted&) = delete;
    ReadCounted& operator=(const ReadCounted&) = delete;
    unsigned long long cbGot = 0;  // what the call returns

private:
    TrackedReads* reads;  // nullptr: not tracked
};

constexpr std::chrono::microseconds kFullPipeLook{50};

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

// What a read without sleeping got within the look; -1 with errno EAGAIN
// when nothing came, or when the kernel cannot read this pipe without
// sleeping.
ssize_t ReadSoon(int fd, void* buffer, size_t cb) {
    iovec into{buffer, cb};
    const auto until = std::chrono::steady_clock::now() + kFullPipeLook;
    for (;;) {
        ssize_t got = preadv2(fd, &into, 1, -1, RWF_NOWAIT);
        if (got >= 0 || (errno != EAGAIN && errno != EINTR)) {
            if (got < 0 && (errno == EOPNOTSUPP || errno == EINVAL)) errno = EAGAIN;
            return got;
        }
        if (std::chrono::steady_clock::now() >= until) return -1;
        SpinHint();
    }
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
    while (got < 0) {
        got = read(fd, pBuffer, cbRead);
        if (got < 0 && errno != EINTR) {
            fdFullPipe = -1;
            return dos::ErrorFromErrno(errno);  // EAGAIN in non-blocking mode: ERROR_NO_DATA
        }
    }
    // 0 is the end of the data: the writer has closed.
    fdFullPipe = TookWholePipe(fd, got) ? fd : -1;
    *pcbActual = static_cast<ULONG>(got);
    counted.cbGot = static_cast<unsigned long long>(got);
    return NO_ERROR;
}

dos::ReadProgress dos::QueryReadProgress(int fd) {
    if (fd < 0 || fd >= kTrackedHandles) return ReadProgress{};
    ReadProgress progress;
    // Completed first: the bytes of every call counted there are in returned.
    progress.completed = trackedReads[fd].completed.load(std::memory_order_acquire);
    progress.returned = trackedReads[fd].returned.load(std::memory_order_acquire);
    progress.started = trackedReads[fd].started.load(std::memory_order_acquire);
    return progress;
}
