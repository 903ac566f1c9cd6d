#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cmd/child_launch.h"
#include "platform/cmd/commands.h"
#include "platform/cmd/program_search.h"
#include "platform/cmd/report.h"

#if defined(__SANITIZE_ADDRESS__)
#define CMDPROC_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CMDPROC_ADDRESS_SANITIZED 1
#endif
#endif

namespace {

// A sanitized build starts programs of the same build, whose address
// sanitizer refuses to start after stdbuf's preloaded library unless told
// that it may.
void LetSanitizedProgramsFollowStdbuf() {
#ifdef CMDPROC_ADDRESS_SANITIZED
    std::string options = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
    options += options.empty() ? "verify_asan_link_order=0" : ":verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
#endif
}

}  // namespace

int StartInOwnSession(const std::vector<std::string>& command, ChildLaunch& launch) {
    // Output goes to a pipe, where C programs and Python would otherwise
    // hold it back in full buffers until they exit: standard output is made
    // line-buffered.  Standard error is left as C programs have it,
    // unbuffered, so a progress meter that ends in a carriage return shows
    // as it is written.  No terminal is there to take cursor control.
    // Colours are drawn, though, in 24 bits:
    // tools that look for a colour terminal (ls --color=always does, when
    // TERM names none) find it said here.
    setenv("PYTHONUNBUFFERED", "1", 1);
    setenv("TERM", "dumb", 1);
    setenv("COLORTERM", "truecolor", 1);
    std::vector<std::string> argv;
    if (auto stdbuf = FindOnPath("stdbuf")) {
        argv = {*stdbuf, "-oL"};
        LetSanitizedProgramsFollowStdbuf();
    }
    argv.insert(argv.end(), command.begin(), command.end());

    // Its own session: the command is hung up by its window, not by the
    // terminal the program happened to be launched from.
    launch.InOwnSession();
    int error = 0;
    pid_t child = launch.Launch(argv, &error);
    if (child < 0) {
        std::fprintf(stderr, "cmdproc: cannot start %s: %s\n", argv.front().c_str(), std::strerror(error));
        return 1;
    }
    ReportStartedGroup(child);  // a session leader's pid is its process group
    return 0;
}

// An interrupt goes to the command's whole process group, the shell that runs
// the text included.  A shell without job control would die of it at once and
// leave a program that takes interrupts (a REPL, an editor) running on without
// it, so the window would take the command for ended.  This trap lets the shell
// wait instead, and end by the interrupt only when what it waited for did.
// A trap (not an ignored signal) is reset in what the shell starts.
constexpr const char* kInterruptTrap = "trap 's=$?; if [ $s -ge 128 ]; then trap - INT; kill -INT $$; fi' INT; ";

int StartDetached(const std::string& text) {
    ChildLaunch launch;
    // "--": a text that begins with "-" is the command, not options.
    return StartInOwnSession({"/bin/sh", "-c", "--", kInterruptTrap + text}, launch);
}
