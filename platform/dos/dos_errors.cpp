/*
 * Folds many errno values into a few API codes with one stateless switch, so callers cannot
 * recover the exact cause from the result.
 */
#include "platform/dos/dos_errors.h"

#include <cerrno>

APIRET dos::ErrorFromErrno(int err) {
    switch (err) {
    case 0: return NO_ERROR;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM:
    case EMFILE:  // no handle number left is, to the caller, a resource shortage
    case ENFILE: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EINTR: return ERROR_INTERRUPT;
    case EPIPE:
    case ECONNRESET: return ERROR_BROKEN_PIPE;
    case EAGAIN: return ERROR_NO_DATA;
    // Values without a case, such as EXDEV or EISDIR, also end here, so this code need not mean a
    // bad argument.
    default: return ERROR_INVALID_PARAMETER;
    }
}
