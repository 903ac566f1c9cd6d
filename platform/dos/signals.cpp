// Signalling processes and process groups.
#include <signal.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/api/dos.h"

namespace {

// Refuses the numbers kill() gives a meaning beyond one process or group.
APIRET Signal(PID pid, bool group, int signalNumber) {
    // With group set, pid 1 would become -1, which kill() takes as every process it may signal; 0
    // would mean the caller's own group.
    if (pid <= 1 || pid > PID(INT_MAX)) return ERROR_INVALID_PROCID;
    const pid_t target = group ? -pid_t(pid) : pid_t(pid);
    if (kill(target, signalNumber) == 0) return NO_ERROR;
    return errno == ESRCH || errno == EPERM ? ERROR_INVALID_PROCID : ERROR_INVALID_PARAMETER;
}

}  // namespace

APIRET DosSendSignalException(PID pid, ULONG exception) {
    if (exception != XCPT_SIGNAL_INTR) return ERROR_INVALID_PARAMETER;
    // The group whose id is pid gets the signal, so a pid that is no group's id gives
    // ERROR_INVALID_PROCID.
    return Signal(pid, true, SIGINT);
}

APIRET DosKillProcess(ULONG action, PID pid) {
    if (action != DKP_PROCESSTREE && action != DKP_PROCESS) return ERROR_INVALID_PARAMETER;
    return Signal(pid, action == DKP_PROCESSTREE, SIGKILL);
}

APIRET DosQuerySignalName(ULONG ulSignal, PCHAR pchName, ULONG cbName) {
    if (!pchName || cbName == 0) return ERROR_INVALID_PARAMETER;
    const char* abbreviation = ulSignal < ULONG(NSIG) ? sigabbrev_np(int(ulSignal)) : nullptr;
    if (!abbreviation) return ERROR_INVALID_PARAMETER;
    // snprintf returns the length without the terminator: "SIGINT" gives 6, so cbName 6 leaves
    // "SIGIN" and ERROR_MORE_DATA, and 7 fits.
    if (snprintf(pchName, cbName, "SIG%s", abbreviation) >= int(cbName)) return ERROR_MORE_DATA;
    return NO_ERROR;
}
