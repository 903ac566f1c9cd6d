// Starting a program from the command processor.  Every child begins with
// default handling of the signals a terminal or a pipe sends and nothing
// blocked, whatever the program that ran the processor had set; it inherits
// handles 0-2 and those passed on explicitly.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

class ChildLaunch {
public:
    ChildLaunch();
    ~ChildLaunch();
    ChildLaunch(const ChildLaunch&) = delete;
    ChildLaunch& operator=(const ChildLaunch&) = delete;

    // The child leads a new session (and so a new process group).
    void InOwnSession();
    // The child gets fd under the same number, not close-on-exec.
    void PassOn(int fd);
    // The child's fd is /dev/null, open for writing.
    void WriteToNull(int fd);

    // Executes argv[0] with argv.  Returns the child's pid, or -1 with
    // *error set when it could not be started.
    pid_t Launch(const std::vector<std::string>& argv, int* error);

private:
    posix_spawn_file_actions_t actions;  // handle changes in the child
    posix_spawnattr_t attributes;        // signals and session of the child
    short flags;                         // POSIX_SPAWN_ flags in use
};
