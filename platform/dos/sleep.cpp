// Suspending the calling thread.
#include <sched.h>

#include <cerrno>
#include <ctime>

#include "platform/api/dos.h"

APIRET DosSleep(ULONG msec) {
    if (msec == 0) {  // gives up the rest of the time slice
        sched_yield();
        return NO_ERROR;
    }
    timespec remaining{static_cast<time_t>(msec / 1000), static_cast<long>(msec % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {}
    return NO_ERROR;
}
