#include "platform/host/startup_stderr.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace {

int startupStderr = -1;  // a duplicate of fd 2 as it was before main, -1 when it was closed

// Runs before main, and so before anything replaces fd 2.  Above 0-2, so
// that a program that fills those again does not close it.
__attribute__((constructor)) void KeepStartupStderr() { startupStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3); }

}  // namespace

void WriteStartupStderr(const char* line) {
    if (startupStderr < 0) return;
    iovec parts[2] = {{const_cast<char*>(line), std::strlen(line)}, {const_cast<char*>("\n"), 1}};
    while (writev(startupStderr, parts, 2) < 0 && errno == EINTR) {}
}

}  // namespace host
