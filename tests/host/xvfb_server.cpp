/*
 * Runs an Xvfb server as a child process and finds out which display it serves. The server picks a
 * free number itself and reports it through a pipe, and Start() returns true only once that whole
 * line has arrived. The child's pid links the two methods: Stop() ends and reaps that process,
 * then sets the pid to -1 to mark that none is running.
 */
#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace host_test {

bool XvfbServer::Start(int width, int height, std::string& why) {
    int numberPipe[2];
    if (pipe(numberPipe) != 0) {
        why = "pipe failed";
        return false;
    }
    // Only the read end closes on exec; the server must inherit the write end, whose number it
    // gets as an argument.
    fcntl(numberPipe[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(numberPipe[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -noreset: by default the server starts afresh when its last client
    // leaves, and a test that closes its driver and opens it again would
    // knock while it does.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const bool started = posix_spawnp(&pid, "Xvfb", &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, a server that dies early gives end of file below, and the
    // loop ends without waiting out the 20 seconds.
    close(numberPipe[1]);
    if (!started) {
        close(numberPipe[0]);
        pid = -1;
        why = "cannot start Xvfb";
        return false;
    }
    // The server writes the display number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number may come in pieces: "1" and then "2\n" make display ":12".
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{numberPipe[0], POLLIN, 0};
        if (poll(&entry, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t got = read(numberPipe[0], buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, std::size_t(got));
    }
    close(numberPipe[0]);
    if (number.find('\n') == std::string::npos) {
        Stop();
        why = "Xvfb did not report its display";
        return false;
    }
    display = ":" + number.substr(0, number.find('\n'));
    return true;
}

void XvfbServer::Stop() {
    // Makes a repeated Stop() harmless; kill() with -1 would signal every process it may reach.
    if (pid < 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
    display.clear();
}

}  // namespace host_test
