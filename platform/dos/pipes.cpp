// Unnamed pipes and their blocking mode.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/api/dos.h"
#include "platform/calls/calls.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/read_progress.h"

APIRET DosCreatePipe(PHFILE phfRead, PHFILE phfWrite, ULONG cb) {
    if (phfRead == nullptr || phfWrite == nullptr) return ERROR_INVALID_PARAMETER;
    if (calls::Record("DosCreatePipe", {cb})) return ERROR_NOT_ENOUGH_MEMORY;
    int ends[2];
    // Close-on-exec: a started program gets only the handles moved onto 0-2.
    if (pipe2(ends, O_CLOEXEC) != 0) return dos::ErrorFromErrno(errno);
    // Started with a standard handle closed, the pipe would take its number,
    // and making the pipes the standard handles would then close an end.
    for (int& end : ends) {
        if (end > 2) continue;
        int moved = fcntl(end, F_DUPFD_CLOEXEC, 3);
        if (moved < 0) {
            int error = errno;
            close(ends[0]);
            close(ends[1]);
            return dos::ErrorFromErrno(error);
        }
        close(end);
        end = moved;
    }
    if (cb > 0) {
        // The size asked for is also an upper bound the caller relies on: a
        // small pipe makes a fast writer wait for its reader sooner.
        int wanted = cb > INT_MAX ? INT_MAX : static_cast<int>(cb);
        if (fcntl(ends[1], F_SETPIPE_SZ, wanted) < 0 && fcntl(ends[1], F_GETPIPE_SZ) < wanted) {
            close(ends[0]);
            close(ends[1]);
            return ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    for (int end : ends) dos::ReadsBeginAnew(end);
    *phfRead = static_cast<HFILE>(ends[0]);
    *phfWrite = static_cast<HFILE>(ends[1]);
    return NO_ERROR;
}

APIRET DosSetNPHState(HFILE hf, ULONG state) {
    if ((state & ~static_cast<ULONG>(NP_NOWAIT)) != 0) return ERROR_INVALID_PARAMETER;
    if (hf > INT_MAX) return ERROR_INVALID_HANDLE;
    int fd = static_cast<int>(hf);
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return dos::ErrorFromErrno(errno);
    int wanted = (state & NP_NOWAIT) ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (wanted != flags && fcntl(fd, F_SETFL, wanted) < 0) return dos::ErrorFromErrno(errno);
    return NO_ERROR;
}
