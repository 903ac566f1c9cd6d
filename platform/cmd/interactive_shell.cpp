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
        if (savedError >= 0) close(savedError);
        if (rcfile >= 0) close(rcfile);
    }

    // Arranges the handles in launch; false when it cannot (bash then warns).
    bool Prepare(ChildLaunch& launch) {
        savedError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        int rcPipe[2];
        if (savedError < 0 || pipe2(rcPipe, O_CLOEXEC) != 0) return false;
        rcfile = rcPipe[0];
        const std::string error = std::to_string(savedError), rc = std::to_string(rcfile);
        const std::string script = "exec 2>&" + error + " " + error + ">&- " + rc +
                                   "<&-\n"
                                   "if [ -r ~/.bashrc ]; then . ~/.bashrc; fi\n";
        // A few dozen bytes: they fit in the pipe, so this write never waits.
        bool written = write(rcPipe[1], script.data(), script.size()) == static_cast<ssize_t>(script.size());
        close(rcPipe[1]);
        if (!written) return false;
        launch.PassOn(savedError);
        launch.PassOn(rcfile);
        launch.WriteToNull(STDERR_FILENO);
        return true;
    }

    std::string RcfilePath() const { return "/dev/fd/" + std::to_string(rcfile); }

private:
    int savedError = -1;  // our handle 2, kept for bash to take back
    int rcfile = -1;      // read end of the pipe holding the rcfile
};

std::string UsersShell() {
    const char* shell = std::getenv("SHELL");
    if (shell != nullptr && IsExecutableFile(shell)) return shell;
    return "/bin/sh";
}

}  // namespace

int StartInteractiveShell() {
    const std::string shell = UsersShell();
    // The name it is called by decides how it behaves (bash called sh
    // reads no rcfile), so that is what is looked at.
    const std::string name = std::filesystem::path(shell).filename().string();
    ChildLaunch launch;
    QuietBashStart quietBash;
    std::vector<std::string> command{shell};
    if (name == "bash" && quietBash.Prepare(launch)) {
        command.push_back("--rcfile");  // long options come first for bash
        command.push_back(quietBash.RcfilePath());
    }
    if (name == "bash" || name == "dash" || name == "sh") command.push_back("+m");
    command.push_back("-i");
    return StartInOwnSession(command, launch);
}
