// Starting programs for the tests: pipes on their standard handles, reading
// with a deadline, reaping.  The test process is a child subreaper, so a
// command that outlives the processor that started it becomes our child
// and is reaped here too.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

using namespace std::chrono_literals;
constexpr std::chrono::milliseconds generous = 20s;

struct EnvironmentChange {
    std::string name;                  // variable to change
    std::optional<std::string> value;  // new value; none: remove it
};

struct ChildOptions {
    std::vector<EnvironmentChange> environment{};  // applied to a copy of ours
    bool pipe_input = false;                       // stdin from Child::input
    bool pipe_output = false;                      // stdout and stderr into Child::output
    std::vector<int> pass_on{};                    // further fds, same numbers, inheritable
};

// A started program; killed and reaped on destruction if still running.
class Child {
public:
    Child(const std::vector<std::string>& argv, const ChildOptions& options = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The wait status once it has ended, none when it runs on after timeout.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = generous);
    void close_input();

    pid_t pid = -1;   // the program
    int input = -1;   // write end of its stdin, when piped
    int output = -1;  // read end of its stdout and stderr, when piped
};

// Reads fd into collected until done(collected) or the timeout; true if done.
bool read_until(int fd, std::string& collected, const std::function<bool(const std::string&)>& done,
                std::chrono::milliseconds timeout = generous);
bool read_until_contains(int fd, std::string& collected, std::string_view text,
                         std::chrono::milliseconds timeout = generous);
// Everything until the end of the data (or the timeout).
std::string read_to_end(int fd, std::chrono::milliseconds timeout = generous);
void write_all(int fd, std::string_view text);

// The wait status of pid (a child of ours) once it ends; none on timeout.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds timeout = generous);
// For a group whose leader (a child of ours) we have not reaped: kills all
// of it, reaps all of it.
void kill_group_and_reap(pid_t group);

// Runs body in a forked child with stderr captured: its result and what it wrote there.
struct ForkedResult {
    int value = 0;             // what body returned
    std::string error_output;  // what was written to fd 2 (by it and its children)
};
ForkedResult call_in_child(const std::function<int()>& body);

// A fresh directory, removed with all it holds.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::filesystem::path path;
};

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, std::string_view text);

}  // namespace test_support
