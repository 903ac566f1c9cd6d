// The file the program was started from, as a full path: what an
// installation's other parts are found beside.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/api/dos.h"

APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pchName) {
    if (hmod != 0 || !pchName || cbName == 0) return ERROR_INVALID_PARAMETER;
    // readlink does not end the name; a name that fills the buffer may be cut.
    const ssize_t n = readlink("/proc/self/exe", pchName, cbName);
    if (n < 0) return ERROR_INVALID_HANDLE;
    if (ULONG(n) >= cbName) {
        pchName[0] = 0;
        return ERROR_MORE_DATA;
    }
    pchName[n] = 0;
    return NO_ERROR;
}
