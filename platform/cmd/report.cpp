#include "platform/cmd/report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

int reportFd = -1;  // the pipe to the program that ran us, or -1
int watchFd = -1;   // the pipe to the program's watcher, or -1

// The handle a variable names, made close-on-exec; -1 when there is none.
int TakeHandle(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr) return -1;
    char* end = nullptr;
    errno = 0;
    long fd = std::strtol(value, &end, 10);
    // Standard handles are never such a pipe: marking one close-on-exec
    // would take it from the commands.
    bool usable = errno == 0 && end != value && *end == '\0' && fd > STDERR_FILENO && fd < 1 << 20 &&
                  fcntl(static_cast<int>(fd), F_GETFD) >= 0;
    unsetenv(variable);
    return usable && fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC) == 0 ? static_cast<int>(fd) : -1;
}

}  // namespace

void TakeReportHandle() {
    reportFd = TakeHandle("CMDPROC_REPORT_FD");
    watchFd = TakeHandle("CMDPROC_WATCH_FD");
}

void LetGoOfWatcher() {
    if (watchFd < 0) return;
    close(watchFd);
    watchFd = -1;
}

void ReportStartedGroup(pid_t processGroup) {
    // Its pipe does not block: a watcher far behind is not waited for.
    if (watchFd >= 0 && processGroup > 1) {
        while (write(watchFd, &processGroup, sizeof processGroup) < 0 && errno == EINTR) {}
    }
    if (reportFd < 0) return;
    const std::string line = std::to_string(processGroup) + "\n";
    while (write(reportFd, line.data(), line.size()) < 0 && errno == EINTR) {}
}
