#include "platform/cmd/report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {
int reportFd = -1;  // the pipe to the program that ran us, or -1
}

void TakeReportHandle() {
    const char* value = std::getenv("CMDPROC_REPORT_FD");
    if (value == nullptr) return;
    char* end = nullptr;
    errno = 0;
    long fd = std::strtol(value, &end, 10);
    // Standard handles are never a report pipe: marking one close-on-exec
    // would take it from the commands.
    bool usable = errno == 0 && end != value && *end == '\0' && fd > STDERR_FILENO && fd < 1 << 20 &&
                  fcntl(static_cast<int>(fd), F_GETFD) >= 0;
    if (usable && fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC) == 0) reportFd = static_cast<int>(fd);
    unsetenv("CMDPROC_REPORT_FD");
}

void ReportStartedGroup(pid_t processGroup) {
    if (reportFd < 0) return;
    const std::string line = std::to_string(processGroup) + "\n";
    while (write(reportFd, line.data(), line.size()) < 0 && errno == EINTR) {}
}
