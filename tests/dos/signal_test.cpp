// Signals to a command's process group: Interrupt and Kill reach every
// process of the group, and numbers that would reach far more are refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "child_process.h"
#include "platform/api/dos.h"

namespace {

using namespace test_support;

// A group of its own, as the command processor's start makes one: a shell
// leading it and, in the foreground, a child that writes its pid first.
struct CommandGroup {
    CommandGroup() : shell({"/usr/bin/setsid", "/bin/sh", "-c", "sh -c 'echo $$; exec sleep 1000'; :"}, piped()) {
        std::string said;
        read_until_contains(shell.output, said, "\n");
        child = std::stoi(said);
    }
    static ChildOptions piped() {
        ChildOptions options;
        options.pipe_output = true;
        return options;
    }
    Child shell;
    pid_t child = 0;  // the shell's child, in the same group
};

// Gone for good: reaped (by us, its adopter, or by the shell) within the deadline.
bool ended(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + generous;
    const std::string entry = "/proc/" + std::to_string(pid);
    while (std::chrono::steady_clock::now() < deadline) {
        waitpid(pid, nullptr, WNOHANG);
        if (access(entry.c_str(), F_OK) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(DosSignals, InterruptAndKillReachTheWholeGroup) {
    struct Case {
        const char* name;
        APIRET (*send)(PID);
        int signal;
    };
    const Case cases[] = {
        {"interrupt", [](PID pid) { return DosSendSignalException(pid, XCPT_SIGNAL_INTR); }, SIGINT},
        {"kill", [](PID pid) { return DosKillProcess(DKP_PROCESSTREE, pid); }, SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandGroup group;
        ASSERT_GT(group.child, 0);
        // setsid ran the shell in its own process: the group is led by that pid.
        ASSERT_EQ(getpgid(group.shell.pid), group.shell.pid);
        EXPECT_EQ(c.send(PID(group.shell.pid)), NO_ERROR);
        const auto status = group.shell.wait_for_exit();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << *status;
        EXPECT_TRUE(ended(group.child)) << "the shell's child lives on";
    }
}

TEST(DosSignals, RefusesWhatNamesNoOneCommand) {
    for (PID pid : {PID(0), PID(1), PID(0x7FFFFFFF)}) {
        EXPECT_EQ(DosSendSignalException(pid, XCPT_SIGNAL_INTR), ERROR_INVALID_PROCID) << pid;
        EXPECT_EQ(DosKillProcess(DKP_PROCESSTREE, pid), ERROR_INVALID_PROCID) << pid;
    }
    EXPECT_EQ(DosSendSignalException(PID(getpid()), 99), ERROR_INVALID_PARAMETER);
    CHAR szName[16];
    EXPECT_EQ(DosQuerySignalName(SIGKILL, szName, sizeof szName), NO_ERROR);
    EXPECT_STREQ(szName, "SIGKILL");
}

}  // namespace
