// `start` alone: the user's shell, interactive although its input is a pipe.
//
// Without a terminal, shells warn at start that job control is off.  dash
// stays quiet when given +m.  bash warns whatever its flags: it checks the
// terminal on handle 2 before reading any start-up file.  So bash starts
// with handle 2 on /dev/null and the real one kept aside, and its rcfile
// (sent through a pipe) first puts handle 2 back, then reads ~/.bashrc as
// bash itself would.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/cmd/child_launch.h"
#include "platform/cmd/commands.h"
#include "platform/cmd/program_search.h"

namespace {

// The handles bash needs for a quiet start; closed in the processor when done.
class QuietBashStart {
public:
    QuietBashStart() = default;
    QuietBashStart(const QuietBashStart&) = delete;
    QuietBashStart& operator=(const QuietBashStart&) = delete;
    ~QuietBashStart() {
        if (saved_error_ >= 0) close(saved_error_);
        if (rcfile_ >= 0) close(rcfile_);
    }

    // Arranges the handles in launch; false when it cannot (bash then warns).
    bool prepare(ChildLaunch& launch) {
        saved_error_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        int rc_pipe[2];
        if (saved_error_ < 0 || pipe2(rc_pipe, O_CLOEXEC) != 0) return false;
        rcfile_ = rc_pipe[0];
        const std::string error = std::to_string(saved_error_), rc = std::to_string(rcfile_);
        const std::string script = "exec 2>&" + error + " " + error + ">&- " + rc +
                                   "<&-\n"
                                   "if [ -r ~/.bashrc ]; then . ~/.bashrc; fi\n";
        // A few dozen bytes: they fit in the pipe, so this write never waits.
        bool written = write(rc_pipe[1], script.data(), script.size()) == static_cast<ssize_t>(script.size());
        close(rc_pipe[1]);
        if (!written) return false;
        launch.pass_on(saved_error_);
        launch.pass_on(rcfile_);
        launch.write_to_null(STDERR_FILENO);
        return true;
    }

    std::string rcfile_path() const { return "/dev/fd/" + std::to_string(rcfile_); }

private:
    int saved_error_ = -1;  // our handle 2, kept for bash to take back
    int rcfile_ = -1;       // read end of the pipe holding the rcfile
};

std::string users_shell() {
    const char* shell = std::getenv("SHELL");
    if (shell != nullptr && is_executable_file(shell)) return shell;
    return "/bin/sh";
}

}  // namespace

int start_interactive_shell() {
    const std::string shell = users_shell();
    // The name it is called by decides how it behaves (bash called sh
    // reads no rcfile), so that is what is looked at.
    const std::string name = std::filesystem::path(shell).filename().string();
    ChildLaunch launch;
    QuietBashStart quiet_bash;
    std::vector<std::string> command{shell};
    if (name == "bash" && quiet_bash.prepare(launch)) {
        command.push_back("--rcfile");  // long options come first for bash
        command.push_back(quiet_bash.rcfile_path());
    }
    if (name == "bash" || name == "dash" || name == "sh") command.push_back("+m");
    command.push_back("-i");
    return start_in_own_session(command, launch);
}
