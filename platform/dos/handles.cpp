// Duplicating and closing handles (file descriptors).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/api/dos.h"
#include "platform/calls/calls.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/read_progress.h"

namespace {
constexpr HFILE kFreshHandle = 0xFFFFFFFF;
// Fresh numbers start above the standard handles, so that a closed standard
// handle is not silently taken by an unrelated duplicate.
constexpr int kLowestFreshNumber = 3;
}  // namespace

APIRET DosDupHandle(HFILE hf, PHFILE phfNew) {
    if (phfNew == nullptr) return ERROR_INVALID_PARAMETER;
    if (calls::Record("DosDupHandle", {hf, *phfNew})) return ERROR_NOT_ENOUGH_MEMORY;
    if (hf > INT_MAX) return ERROR_INVALID_HANDLE;
    int from = static_cast<int>(hf);

    if (*phfNew == kFreshHandle) {
        int copy = fcntl(from, F_DUPFD_CLOEXEC, kLowestFreshNumber);
        if (copy < 0) return dos::ErrorFromErrno(errno);
        dos::ReadsBeginAnew(copy);
        *phfNew = static_cast<HFILE>(copy);
        return NO_ERROR;
    }

    if (*phfNew > INT_MAX) return ERROR_INVALID_HANDLE;
    int to = static_cast<int>(*phfNew);
    // A handle named explicitly (0, 1, 2 above all) is passed on to started
    // programs, so it must not be close-on-exec.
    if (from == to) {
        int flags = fcntl(from, F_GETFD);
        if (flags < 0 || fcntl(from, F_SETFD, flags & ~FD_CLOEXEC) < 0) return dos::ErrorFromErrno(errno);
        return NO_ERROR;
    }
    while (dup2(from, to) < 0) {
        if (errno != EINTR && errno != EBUSY) return dos::ErrorFromErrno(errno);
    }
    dos::ReadsBeginAnew(to);
    return NO_ERROR;
}

APIRET DosClose(HFILE hf) {
    if (calls::Record("DosClose", {hf})) return ERROR_INVALID_HANDLE;
    if (hf > INT_MAX) return ERROR_INVALID_HANDLE;
    // On Linux the descriptor is gone even when close reports EINTR, so a
    // retry could close a number another thread has just been given.
    if (close(static_cast<int>(hf)) != 0 && errno != EINTR) return dos::ErrorFromErrno(errno);
    return NO_ERROR;
}

APIRET DosCloseKeepingNumber(HFILE hf) {
    if (calls::Record("DosCloseKeepingNumber", {hf})) return ERROR_INVALID_HANDLE;
    if (hf > INT_MAX) return ERROR_INVALID_HANDLE;
    const int fd = static_cast<int>(hf);
    if (fcntl(fd, F_GETFD) < 0) return ERROR_INVALID_HANDLE;
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return dos::ErrorFromErrno(errno);
    const int flags = fcntl(fd, F_GETFD);
    int result;
    while ((result = dup3(null, fd, flags & FD_CLOEXEC ? O_CLOEXEC : 0)) < 0 && (errno == EINTR || errno == EBUSY)) {}
    const int error = errno;
    close(null);
    return result < 0 ? dos::ErrorFromErrno(error) : NO_ERROR;
}
