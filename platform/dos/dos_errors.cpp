#include "platform/dos/dos_errors.h"

#include <cerrno>

APIRET dos::ErrorFromErrno(int err) {
    switch (err) {
    case 0: return NO_ERROR;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM:
    case EMFILE:  // no handle number left is, to the caller, a resource shortage
    case ENFILE:
    case ENOSPC: return ERROR_NOT_ENOUGH_MEMORY;
    case EINTR: return ERROR_INTERRUPT;
    case EPIPE:
    case ECONNRESET: return ERROR_BROKEN_PIPE;
    case EAGAIN: return ERROR_NO_DATA;
    default: return ERROR_INVALID_PARAMETER;
    }
}
