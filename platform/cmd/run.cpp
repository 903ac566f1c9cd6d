#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cmd/child_launch.h"
#include "platform/cmd/commands.h"
#include "platform/cmd/report.h"

int RunAndWait(const std::string& text) {
    ChildLaunch launch;
    int error = 0;
    pid_t child = launch.Launch({"/bin/sh", "-c", "--", text}, &error);
    if (child < 0) {
        std::fprintf(stderr, "cmdproc: cannot start /bin/sh: %s\n", std::strerror(error));
        return 127;
    }
    LetGoOfWatcher();
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 127;
}
