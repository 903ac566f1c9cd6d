// system(): runs "/c COMMAND" through the command processor and waits for it.
// This definition takes the place of the C library's in programs linked with
// the platform, and this file's start-up code comes with it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/api/crt.h"
#include "platform/crt/children.h"
#include "platform/crt/command_processor.h"
#include "platform/crt/default_comspec.h"
#include "platform/crt/hangup.h"

namespace {

constexpr std::string_view report_variable = "CMDPROC_REPORT_FD";

// One line on standard error, which is the user's output pane.
void tell_user(const std::string& message) {
    std::string line = message + "\n";
    while (write(STDERR_FILENO, line.data(), line.size()) < 0 && errno == EINTR) {}
}

// Our environment, with the report variable set to report_fd.
struct ChildEnvironment {
    explicit ChildEnvironment(int report_fd)
        : report_entry(std::string(report_variable) + "=" + std::to_string(report_fd)) {
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            std::string_view text(*entry);
            if (text.size() > report_variable.size() && text.starts_with(report_variable) &&
                text[report_variable.size()] == '=')
                continue;
            entries.push_back(*entry);
        }
        entries.push_back(report_entry.data());
        entries.push_back(nullptr);
    }
    std::string report_entry;    // CMDPROC_REPORT_FD=n
    std::vector<char*> entries;  // null-terminated, as execve wants it
};

// The processor has ended, so whatever it reported is in the pipe; read
// without blocking in case some descendant still holds the write end.  The
// first group it reports is led by the command it started.
void remember_reported_groups(int report_read_end) {
    fcntl(report_read_end, F_SETFL, fcntl(report_read_end, F_GETFL) | O_NONBLOCK);
    std::string reported;
    char buffer[512];
    for (;;) {
        ssize_t got = read(report_read_end, buffer, sizeof buffer);
        if (got > 0) {
            reported.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    std::string_view rest(reported);
    pid_t first = 0;
    while (!rest.empty()) {
        std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        long group = 0;
        bool digits_only = !line.empty() && line.size() < 12;
        for (char c : line) {
            if (c < '0' || c > '9') digits_only = false;
            else group = group * 10 + (c - '0');
        }
        if (!digits_only) continue;
        crt_remember_started_group(static_cast<pid_t>(group));
        if (first == 0) first = static_cast<pid_t>(group);
    }
    crt_set_started_command(first);
}

// Starts the processor with default signal handling and nothing blocked, so
// that commands do not inherit the program's ignored or blocked signals;
// report_write_end is made inheritable in the child only.
int spawn_processor(const CommandProcessor& processor, const char* command, int report_write_end, pid_t* child) {
    std::string argument = std::string("/c ") + command;
    std::string argv0 = processor.argv0;
    char* argv[] = {argv0.data(), argument.data(), nullptr};
    ChildEnvironment environment(report_write_end);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report_write_end, report_write_end);  // clears close-on-exec

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaulted;
    sigemptyset(&defaulted);
    for (int signal_number : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGQUIT}) sigaddset(&defaulted, signal_number);
    posix_spawnattr_setsigdefault(&attributes, &defaulted);
    sigset_t nothing_blocked;
    sigemptyset(&nothing_blocked);
    posix_spawnattr_setsigmask(&attributes, &nothing_blocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    int error = posix_spawn(child, processor.path.c_str(), &actions, &attributes, argv, environment.entries.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

int exit_status_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);  // as shells report it
    return -1;
}

int exit_status_of(const ChildEnd& end) { return end.signalled ? 128 + end.value : end.value; }

// Starts the processor and waits for it: through the reaper when one runs,
// which would otherwise collect it first.
int run_processor(const CommandProcessor& processor, const char* command, int report_write_end, int* status) {
    if (crt_reaping()) {
        int error = 0;
        ChildEnd end;
        const bool ended = crt_spawn_and_wait(
            [&] {
                pid_t child = -1;
                error = spawn_processor(processor, command, report_write_end, &child);
                close(report_write_end);
                return error == 0 ? child : -1;
            },
            &end);
        *status = ended ? exit_status_of(end) : -1;
        return error;
    }
    pid_t child = -1;
    const int error = spawn_processor(processor, command, report_write_end, &child);
    close(report_write_end);
    if (error != 0) return error;
    int wait_status = 0;
    int waited;
    while ((waited = waitpid(child, &wait_status, 0)) < 0 && errno == EINTR) {}
    *status = waited < 0 ? -1 : exit_status_of(wait_status);
    return 0;
}

// Start-up of every program that uses system().
const struct CrtStartUp {
    CrtStartUp() {
        point_comspec_at_bundled_processor();
        std::atexit(crt_hang_up_started_commands);
    }
} crt_start_up;

}  // namespace

extern "C" int system(const char* command) {
    const auto processor = find_command_processor();
    if (command == nullptr) return processor ? 1 : 0;
    if (!processor) {
        tell_user("system: no command processor found (COMSPEC, cmd.exe in the current directory, PATH)");
        return -1;
    }

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        tell_user("system: cannot start " + processor->path + ": " + std::generic_category().message(errno));
        return -1;
    }
    int status = -1;
    const int error = run_processor(*processor, command, report[1], &status);
    if (error != 0) {
        close(report[0]);
        tell_user("system: cannot start " + processor->path + ": " + std::generic_category().message(error));
        return -1;
    }
    remember_reported_groups(report[0]);
    close(report[0]);
    return status;
}
