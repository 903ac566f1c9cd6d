/*
 * Collects signal, session and handle settings in two posix_spawn objects, then starts a program
 * with them. Handle changes are only queued here and carried out in the child in the order they
 * were added, so they must be requested before Launch; the processor's own handles stay as they
 * are.
 */
#include "platform/cmd/child_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

ChildLaunch::ChildLaunch() : flags(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t defaulted;
    sigemptyset(&defaulted);
    // An ignored signal stays ignored across exec, and main ignores SIGPIPE, so without this a
    // command would not die of a closed pipe.
    for (int signalNumber : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGQUIT}) sigaddset(&defaulted, signalNumber);
    posix_spawnattr_setsigdefault(&attributes, &defaulted);
    sigset_t nothingBlocked;
    sigemptyset(&nothingBlocked);
    posix_spawnattr_setsigmask(&attributes, &nothingBlocked);
}

ChildLaunch::~ChildLaunch() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

void ChildLaunch::InOwnSession() { flags |= POSIX_SPAWN_SETSID; }

void ChildLaunch::PassOn(int fd) {
    posix_spawn_file_actions_adddup2(&actions, fd, fd);  // same number: clears close-on-exec
}

void ChildLaunch::WriteToNull(int fd) { posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0); }

pid_t ChildLaunch::Launch(const std::vector<std::string>& argv, int* error) {
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    // Set this late because InOwnSession may have added a flag since construction; without their
    // flags the two signal sets would have no effect.
    posix_spawnattr_setflags(&attributes, flags);
    pid_t child = -1;
    // posix_spawn returns once the child has executed the program (or
    // failed to), so a new session exists by the time the pid is reported.
    *error = posix_spawn(&child, arguments[0], &actions, &attributes, arguments.data(), environ);
    return *error == 0 ? child : -1;
}
