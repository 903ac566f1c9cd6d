// Files by name: opening (and creating) one, a file's kind and size, moving
// one over another in one step, deleting, forcing what was written to the
// disk, and the process's working directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/api/dos.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/read_progress.h"

namespace {

// The open(2) flags for the classic open action and mode.
int OpenFlags(ULONG fsOpenFlags, ULONG fsOpenMode) {
    // Close-on-exec keeps the descriptor from leaking into programs that a child process executes.
    int flags = O_CLOEXEC;
    // Only the low two bits choose the access; the mode's other bits are ignored, and an unmatched
    // value opens read-only.
    switch (fsOpenMode & 0x3) {
    case OPEN_ACCESS_WRITEONLY: flags |= O_WRONLY; break;
    case OPEN_ACCESS_READWRITE: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    if (fsOpenFlags & OPEN_ACTION_CREATE_IF_NEW) flags |= O_CREAT;
    ULONG ifExists = fsOpenFlags & 0x0F;
    // O_EXCL is defined only together with O_CREAT; DosOpen rejects this action without the create
    // flag before it gets here.
    if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS) flags |= O_EXCL;
    if (ifExists == OPEN_ACTION_REPLACE_IF_EXISTS) flags |= O_TRUNC;
    return flags;
}

}  // namespace

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute, ULONG fsOpenFlags,
               ULONG fsOpenMode, PVOID peaop2) {
    (void)cbFile;
    (void)ulAttribute;
    (void)peaop2;
    if (!pszFileName || !phf) return ERROR_INVALID_PARAMETER;
    if ((fsOpenFlags & 0x0F) == OPEN_ACTION_FAIL_IF_EXISTS && !(fsOpenFlags & OPEN_ACTION_CREATE_IF_NEW))
        return ERROR_INVALID_PARAMETER;  // neither opens nor creates
    // Looked up before open, since afterwards a newly created file would exist too; only the
    // reported action depends on it.
    bool existed = access(pszFileName, F_OK) == 0;
    int fd;
    do fd = open(pszFileName, OpenFlags(fsOpenFlags, fsOpenMode), 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return dos::ErrorFromErrno(errno);
    dos::ReadsBeginAnew(fd);
    *phf = HFILE(fd);
    // A missing file opened with create and replace reports FILE_CREATED, not FILE_TRUNCATED,
    // because existence is tested first.
    if (pulAction)
        *pulAction = !existed                                                ? FILE_CREATED
                     : (fsOpenFlags & 0x0F) == OPEN_ACTION_REPLACE_IF_EXISTS ? FILE_TRUNCATED
                                                                             : FILE_EXISTED;
    return NO_ERROR;
}

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
    if (!pszPathName || ulInfoLevel != FIL_STANDARD || !pInfoBuf || cbInfoBuf < sizeof(FILESTATUS3))
        return ERROR_INVALID_PARAMETER;
    struct stat st;
    if (stat(pszPathName, &st) != 0) return dos::ErrorFromErrno(errno);
    auto* info = static_cast<FILESTATUS3*>(pInfoBuf);
    std::memset(info, 0, sizeof *info);
    // The size field is capped rather than wrapped: a file of 5368709120 bytes reports 4294967295,
    // where plain truncation would give 1073741824.
    info->cbFile = ULONG(st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : st.st_size);
    // stat follows symbolic links, so a link to a directory counts as a directory; devices,
    // sockets and pipes become FILE_SYSTEM.
    info->attrFile = S_ISDIR(st.st_mode) ? FILE_DIRECTORY : S_ISREG(st.st_mode) ? FILE_NORMAL : FILE_SYSTEM;
    return NO_ERROR;
}

APIRET DosMove(PCSZ pszOld, PCSZ pszNew) {
    if (!pszOld || !pszNew) return ERROR_INVALID_PARAMETER;
    // rename replaces an existing target atomically but cannot cross file systems: EXDEV then
    // comes back as ERROR_INVALID_PARAMETER.
    return rename(pszOld, pszNew) == 0 ? NO_ERROR : dos::ErrorFromErrno(errno);
}

APIRET DosDelete(PCSZ pszFile) {
    if (!pszFile) return ERROR_INVALID_PARAMETER;
    return unlink(pszFile) == 0 ? NO_ERROR : dos::ErrorFromErrno(errno);
}

APIRET DosResetBuffer(HFILE hf) {
    int rc;
    // A signal can interrupt the flush, so EINTR starts it again instead of reaching the caller.
    do rc = fsync(int(hf));
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? NO_ERROR : dos::ErrorFromErrno(errno);
}

APIRET DosQueryCurrentDir(ULONG ulDrive, PCHAR pchPath, PULONG pcbPath) {
    (void)ulDrive;
    if (!pchPath || !pcbPath || *pcbPath == 0) return ERROR_INVALID_PARAMETER;
    // The size includes the terminating null: "/home" needs 6 bytes, and with 5 the result is
    // ERROR_MORE_DATA, *pcbPath staying unchanged.
    if (!getcwd(pchPath, *pcbPath)) return errno == ERANGE ? ERROR_MORE_DATA : dos::ErrorFromErrno(errno);
    *pcbPath = ULONG(std::strlen(pchPath) + 1);
    return NO_ERROR;
}
