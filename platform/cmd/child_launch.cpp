#include "platform/cmd/child_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

ChildLaunch::ChildLaunch() : flags_(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    sigset_t defaulted;
    sigemptyset(&defaulted);
    for (int signal_number : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGQUIT}) sigaddset(&defaulted, signal_number);
    posix_spawnattr_setsigdefault(&attributes_, &defaulted);
    sigset_t nothing_blocked;
    sigemptyset(&nothing_blocked);
    posix_spawnattr_setsigmask(&attributes_, &nothing_blocked);
}

ChildLaunch::~ChildLaunch() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
}

void ChildLaunch::in_own_session() { flags_ |= POSIX_SPAWN_SETSID; }

void ChildLaunch::pass_on(int fd) {
    posix_spawn_file_actions_adddup2(&actions_, fd, fd);  // same number: clears close-on-exec
}

void ChildLaunch::write_to_null(int fd) { posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_WRONLY, 0); }

pid_t ChildLaunch::launch(const std::vector<std::string>& argv, int* error) {
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    posix_spawnattr_setflags(&attributes_, flags_);
    pid_t child = -1;
    // posix_spawn returns once the child has executed the program (or
    // failed to), so a new session exists by the time the pid is reported.
    *error = posix_spawn(&child, arguments[0], &actions_, &attributes_, arguments.data(), environ);
    return *error == 0 ? child : -1;
}
