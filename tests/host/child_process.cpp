/*
 * Starts a program with its stdin and stdout on pipes, gathers what it prints and reaps it. Spawn
 * writes the input before it returns, and the caller then hands the child to Finish or Stop. Both
 * wait for the process, close the output pipe and reset the ChildProcess, so a second call on it
 * returns at once.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace host_test {

ChildProcess Spawn(const std::vector<std::string>& argv, const std::string& input) {
    ChildProcess child;
    int toChild[2], fromChild[2];
    // Close-on-exec drops the original pipe ends in the child, while the dup2 copies on 0 and 1
    // survive. Otherwise the child would hold its own stdin's write end and never read end of
    // file.
    if (pipe2(toChild, O_CLOEXEC) != 0) return child;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]), close(toChild[1]);
        return child;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    // A write end left open here would keep read in Finish from ever returning 0.
    close(fromChild[1]);
    if (!started) {
        close(toChild[1]), close(fromChild[0]);
        return child;
    }
    // Small inputs fit the pipe's buffer, so this cannot block.
    for (std::size_t done = 0; done < input.size();) {
        const ssize_t wrote = write(toChild[1], input.data() + done, input.size() - done);
        if (wrote <= 0) break;
        done += std::size_t(wrote);
    }
    close(toChild[1]);
    child.pid = pid;
    child.output = fromChild[0];
    return child;
}

Finished Finish(ChildProcess& child, const std::function<void()>& pump, int timeoutMs) {
    Finished result;
    if (child.pid < 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool outputOpen = true;
    while (outputOpen && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{child.output, POLLIN, 0};
        // The 10 ms limit lets pump run even while the child is silent, perhaps waiting for our
        // answer.
        if (poll(&entry, 1, 10) > 0) {
            char buffer[4096];
            const ssize_t got = read(child.output, buffer, sizeof buffer);
            if (got > 0) result.output.append(buffer, std::size_t(got));
            else outputOpen = false;
        }
        if (pump) pump();
    }
    // Output still open means the time ran out; the kill comes first so that waitpid can return. A
    // child ended by this signal gives exited false and status -1.
    if (outputOpen) kill(child.pid, SIGKILL);
    int status = 0;
    waitpid(child.pid, &status, 0);
    result.exited = !outputOpen && WIFEXITED(status);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close(child.output);
    child = ChildProcess{};
    return result;
}

void Stop(ChildProcess& child) {
    if (child.pid < 0) return;
    kill(child.pid, SIGTERM);
    waitpid(child.pid, nullptr, 0);
    close(child.output);
    child = ChildProcess{};
}

bool Installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream directories(path ? path : "/usr/bin:/bin");
    // Empty entries are skipped: "/usr/bin::/bin" tries two directories.
    for (std::string directory; std::getline(directories, directory, ':');)
        if (!directory.empty() && access(directory.append("/").append(program).c_str(), X_OK) == 0) return true;
    return false;
}

}  // namespace host_test
