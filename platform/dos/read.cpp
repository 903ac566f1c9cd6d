// Reading from a handle.
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/api/dos.h"
#include "platform/dos/dos_errors.h"

APIRET DosRead(HFILE hf, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
    if (pcbActual == nullptr || (pBuffer == nullptr && cbRead > 0)) return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    if (hf > INT_MAX) return ERROR_INVALID_HANDLE;
    if (cbRead == 0) return NO_ERROR;
    for (;;) {
        ssize_t got = read(static_cast<int>(hf), pBuffer, cbRead);
        if (got >= 0) {  // 0 is the end of the data: the writer has closed
            *pcbActual = static_cast<ULONG>(got);
            return NO_ERROR;
        }
        if (errno == EINTR) continue;
        return dos_error_from_errno(errno);  // EAGAIN in non-blocking mode: ERROR_NO_DATA
    }
}
