/*
 * Forks and execs programs for the tests, feeds and drains them through pipes, and collects their
 * wait statuses. A Child prepares everything before the fork and then holds the pid and the
 * parent's pipe ends, which the free functions read, write and wait on. Timeouts become one
 * steady-clock deadline per call, so interrupted or partial reads do not extend them. A pid must
 * be waited for successfully only once, as its number may be reused afterwards.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace test_support {
namespace {

// Set during static initialisation, where a failure cannot be reported well; the Child constructor
// checks the result instead.
const bool became_subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;

// Clamped at 0 because poll takes a negative timeout as waiting without limit. Fractions are cut
// off, so 0.9 ms left gives 0 and poll only checks.
int milliseconds_left(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::vector<std::string> changed_environment(const std::vector<EnvironmentChange>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        bool replaced = false;
        for (const auto& change : changes) {
            // The '=' must follow the name directly: a change of TERM replaces "TERM=dumb" but not
            // "TERMINFO=x", whose character at index 4 is 'I'. The size test keeps that index in
            // range.
            if (text.size() > change.name.size() && text.starts_with(change.name) && text[change.name.size()] == '=')
                replaced = true;
        }
        if (!replaced) entries.emplace_back(text);
    }
    for (const auto& change : changes) {
        if (change.value) entries.push_back(change.name + "=" + *change.value);
    }
    return entries;
}

// Close-on-exec keeps stray copies of the ends out of started programs, where a leftover write end
// would hold back end of file. The copies dup2 makes do not inherit the flag.
void make_pipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const ChildOptions& options) {
    if (!became_subreaper) throw std::runtime_error("cannot become a child subreaper");
    // Built before the fork because allocating is not async-signal-safe. The pointer arrays refer
    // into these strings, so neither they nor argv may change before execve.
    std::vector<std::string> environment = changed_environment(options.environment);
    std::vector<char*> environment_pointers, argument_pointers;
    for (auto& entry : environment) environment_pointers.push_back(entry.data());
    environment_pointers.push_back(nullptr);
    for (const auto& argument : argv) argument_pointers.push_back(const_cast<char*>(argument.c_str()));
    argument_pointers.push_back(nullptr);

    int input_pipe[2] = {-1, -1}, output_pipe[2] = {-1, -1};
    if (options.pipe_input) make_pipe(input_pipe);
    if (options.pipe_output) make_pipe(output_pipe);

    pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        if (options.pipe_input) dup2(input_pipe[0], STDIN_FILENO);
        if (options.pipe_output) {
            dup2(output_pipe[1], STDOUT_FILENO);
            dup2(output_pipe[1], STDERR_FILENO);
        }
        // Clears close-on-exec in the child's own descriptor table only; the parent's descriptors
        // keep theirs.
        for (int fd : options.pass_on) fcntl(fd, F_SETFD, 0);
        // No PATH search is made: argv[0] must be a path, and argv must not be empty.
        execve(argument_pointers[0], argument_pointers.data(), environment_pointers.data());
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    if (options.pipe_input) {
        close(input_pipe[0]);
        input = input_pipe[1];
    }
    // While the parent held this write end, reading output could not reach end of file.
    if (options.pipe_output) {
        close(output_pipe[1]);
        output = output_pipe[0];
    }
    if (pid < 0) throw std::runtime_error("fork failed");
}

Child::~Child() {
    // A pid already reaped by wait_for_exit is -1 here, so no unrelated process with a reused
    // number is killed.
    if (pid > 0) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    close_input();
    if (output >= 0) close(output);
}

std::optional<int> Child::wait_for_exit(std::chrono::milliseconds timeout) {
    auto status = test_support::wait_for_exit(pid, timeout);
    if (status) pid = -1;
    return status;
}

void Child::close_input() {
    if (input >= 0) close(input);
    input = -1;
}

// Tests done before the first read, so data already in collected can satisfy it without waiting.
// Bytes read beyond the match stay in collected for the next call.
bool read_until(int fd, std::string& collected, const std::function<bool(const std::string&)>& done,
                std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done(collected)) {
        pollfd readable{fd, POLLIN, 0};
        int ready = poll(&readable, 1, milliseconds_left(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[4096];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return done(collected);
        collected.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

bool read_until_contains(int fd, std::string& collected, std::string_view text, std::chrono::milliseconds timeout) {
    return read_until(
        fd, collected, [&](const std::string& so_far) { return so_far.find(text) != std::string::npos; }, timeout);
}

// End of data comes only when every copy of the write end is closed, including those held by
// descendants. A timeout returns what has arrived so far.
std::string read_to_end(int fd, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string collected;
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        int ready = poll(&readable, 1, milliseconds_left(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return collected;
        char buffer[4096];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return collected;
        collected.append(buffer, static_cast<std::size_t>(got));
    }
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t put = write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw std::runtime_error("write failed");
        // A write may take only part: if 4 of 10 bytes went out, the next round sends the other 6.
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}

// waitpid has no timeout, so a pidfd, which polls readable once the process ends, does the
// waiting. On timeout the process is left unreaped and can be waited for again.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds timeout) {
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (process < 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pollfd ended{process, POLLIN, 0};
        int ready = poll(&ended, 1, milliseconds_left(deadline));
        if (ready < 0 && errno == EINTR) continue;
        close(process);
        if (ready <= 0) return std::nullopt;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return std::nullopt;
        }
        return status;
    }
}

void kill_group_and_reap(pid_t group) {
    // kill(-1) would signal every process we may signal, and kill(0) our own group.
    if (group <= 1) return;
    kill(-group, SIGKILL);
    kill(group, SIGKILL);  // also when it never became a group of its own
    // Members reparent to us before their parent becomes reapable, so this
    // ends with the whole group reaped.
    while (waitpid(-group, nullptr, 0) > 0 || errno == EINTR) {}
    // Reaps a child that stayed outside the group; if it was reaped above, this fails at once with
    // ECHILD.
    while (waitpid(group, nullptr, 0) < 0 && errno == EINTR) {}
}

// The result travels through a pipe because an exit status keeps only 8 bits: 300 would arrive as
// 44.
ForkedResult call_in_child(const std::function<int()>& body) {
    int error_pipe[2], result_pipe[2];
    make_pipe(error_pipe);
    make_pipe(result_pipe);
    pid_t child = fork();
    if (child == 0) {
        dup2(error_pipe[1], STDERR_FILENO);
        close(error_pipe[1]);
        int value = body();
        while (write(result_pipe[1], &value, sizeof value) < 0 && errno == EINTR) {}
        _exit(0);
    }
    close(error_pipe[1]);
    close(result_pipe[1]);
    ForkedResult result;
    // Drained first, since body may fill this pipe and block; the single int fits in the other one
    // unread.
    result.error_output = read_to_end(error_pipe[0]);
    std::string value = read_to_end(result_pipe[0]);
    close(error_pipe[0]);
    close(result_pipe[0]);
    if (!wait_for_exit(child)) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        throw std::runtime_error("child did not end");
    }
    // A body that crashed or exited by itself wrote no value, so the size is 0.
    if (value.size() != sizeof result.value) throw std::runtime_error("child gave no result");
    std::memcpy(&result.value, value.data(), sizeof result.value);
    return result;
}

// mkdtemp replaces the X characters in place, and the lambda lets the const path be initialised
// with the result.
TemporaryDirectory::TemporaryDirectory()
    : path([] {
          std::string pattern = (std::filesystem::temp_directory_path() / "dos-test-XXXXXX").string();
          if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
          return std::filesystem::path(pattern);
      }()) {}

TemporaryDirectory::~TemporaryDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Reads until the stream ends without asking for a size, which suits /proc files that report 0. A
// file that cannot be opened gives an empty string.
std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

}  // namespace test_support
