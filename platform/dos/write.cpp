// Writing to a handle.  A write to a pipe without a reader must give
// ERROR_BROKEN_PIPE and never kill the program with SIGPIPE.  Rather than
// ignore SIGPIPE for the whole process (which every started program would
// inherit), the signal is blocked in this thread around the write and the
// one the write raised is taken off the pending set before unblocking.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/api/dos.h"
#include "platform/dos/dos_errors.h"

namespace {

class SigpipeHeldBack {
public:
    SigpipeHeldBack() {
        sigemptyset(&sigpipeOnly);
        sigaddset(&sigpipeOnly, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        // A SIGPIPE pending before the write is someone else's and stays.
        pendingBefore = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &sigpipeOnly, &savedMask);
    }
    SigpipeHeldBack(const SigpipeHeldBack&) = delete;
    SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

    // Called after a write failed with EPIPE, which raised SIGPIPE for this thread.
    void DiscardRaisedSignal() {
        if (pendingBefore) return;
        const timespec noWait{0, 0};
        while (sigtimedwait(&sigpipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {}
    }

    ~SigpipeHeldBack() { pthread_sigmask(SIG_SETMASK, &savedMask, nullptr); }

private:
    sigset_t sigpipeOnly;  // the set {SIGPIPE}
    sigset_t savedMask;    // this thread's signal mask before the write
    bool pendingBefore;    // SIGPIPE was already pending when we started
};

}  // namespace

APIRET DosWrite(HFILE hf, const void* pBuffer, ULONG cbWrite, PULONG pcbActual) {
    if (pcbActual == nullptr || (pBuffer == nullptr && cbWrite > 0)) return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    if (hf > INT_MAX) return ERROR_INVALID_HANDLE;
    const int fd = static_cast<int>(hf);
    const char* bytes = static_cast<const char*>(pBuffer);

    SigpipeHeldBack heldBack;
    ULONG written = 0;
    APIRET result = NO_ERROR;
    while (written < cbWrite) {
        ssize_t put = write(fd, bytes + written, cbWrite - written);
        if (put > 0) {
            written += static_cast<ULONG>(put);
            continue;
        }
        if (put == 0) {  // no progress and no reason given: do not spin
            result = ERROR_BROKEN_PIPE;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Non-blocking mode: what fitted is the result.
            result = written > 0 ? NO_ERROR : ERROR_NO_DATA;
            break;
        }
        if (errno == EPIPE) heldBack.DiscardRaisedSignal();
        result = dos::ErrorFromErrno(errno);
        break;
    }
    *pcbActual = written;
    return result;
}
