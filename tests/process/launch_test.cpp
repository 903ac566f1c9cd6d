// The whole program on the headless host: what it hands the command
// processor, how it ends, and how it fails to start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/processes.h"

namespace {

using test::Gone;
using test::ReadFile;
using test::WaitFor;

// Runs the built program as a child process and judges it from outside: by its wait status, its
// standard error and the files its command leaves in the test's own directory. Where the program
// ends without the test's help, Start launches it, drains its standard error and reaps it. Tests
// that must act while it runs fork it themselves, poll a file the command writes to learn that it
// has started, and then send SIGTERM. Without that wait the signal could arrive before there is a
// command to end.
struct Outcome {
    int status = -1;  // as waitpid gives it
    std::string err;  // what it wrote on its standard error
};

class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        char d[] = "/tmp/mervolat-launch-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so d has to be a writable array.
        ASSERT_NE(mkdtemp(d), nullptr);
        dir = d;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A command processor that writes down how it was called, then closes the window.
    std::string FakeProcessor() {
        std::string path = dir + "/fakecmd";
        std::ofstream f(path);
        // Inside $(...) the $$ is still the script's own pid, so the links read are the script's
        // descriptors. A pipe's link looks like pipe:[1234], and cut leaves "pipe:" of it. The
        // kill comes last, so both files are written before the parent is told to end.
        f << "#!/bin/sh\n"
             "printf '%s' \"$1\" > \"$FAKE_OUT.args\"\n"
             "printf '%s %s %s' $(readlink /proc/$$/fd/0 | cut -c1-5) $(readlink /proc/$$/fd/1 | cut -c1-5) "
             "$(readlink /proc/$$/fd/2 | cut -c1-5) > \"$FAKE_OUT.fds\"\n"
             "kill -TERM $PPID\n";
        // Flushes the script and gives up the write descriptor; Linux can refuse to execute a file
        // that is still open for writing.
        f.close();
        chmod(path.c_str(), 0755);
        return path;
    }

    Outcome Start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        int errPipe[2];
        EXPECT_EQ(pipe(errPipe), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(errPipe[1], 2);
            close(errPipe[0]);
            std::vector<char*> argv{const_cast<char*>(MERVOLAT_BINARY)};
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            // putenv keeps the pointer instead of a copy, so env must stay alive until execv has
            // taken the strings over.
            for (auto& e : env) putenv(const_cast<char*>(e.c_str()));
            execv(MERVOLAT_BINARY, argv.data());
            _exit(127);
        }
        // While the parent held a write end of its own, the read below would never see
        // end-of-file.
        close(errPipe[1]);
        Outcome run;
        char buf[4096];
        // Drained before waitpid: a program that wrote more than the pipe holds would otherwise
        // block, never exit and leave the wait hanging.
        ssize_t n;
        while ((n = read(errPipe[0], buf, sizeof buf)) > 0) run.err.append(buf, std::size_t(n));
        close(errPipe[0]);
        waitpid(pid, &run.status, 0);
        return run;
    }

    std::vector<std::string> HeadlessEnv() {
        return {"PM_HOST=headless", "USER_INI=" + dir + "/user.ini", "FAKE_OUT=" + dir + "/out",
                "COMSPEC=" + FakeProcessor()};
    }

    std::string dir;
};

TEST_F(Launch, HandsStartAndTheArgumentsToTheCommandProcessorThenExitsZero) {
    struct Case {
        std::vector<std::string> args;
        std::string command;
    };
    std::string big(10 * 1024, 'x');
    // The arguments follow "/c start " joined by single spaces, with nothing quoted or escaped, so
    // blanks, quotes and redirections arrive as given. With no arguments the trailing space
    // remains.
    const Case cases[] = {
        {{}, "/c start "},
        {{"echo", "hi"}, "/c start echo hi"},
        {{"  leading", "\"quoted text\""}, "/c start   leading \"quoted text\""},
        {{"sort", "<in", ">out", "2>&1", "|", "tee"}, "/c start sort <in >out 2>&1 | tee"},
        {{"echo", big}, "/c start echo " + big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.substr(0, 60));
        Outcome run = Start(c.args, HeadlessEnv());
        ASSERT_TRUE(WIFEXITED(run.status)) << run.err;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.err;
        EXPECT_EQ(ReadFile(dir + "/out.args"), c.command);
        EXPECT_EQ(ReadFile(dir + "/out.fds"), "pipe: pipe: pipe:");
        // Removed so that the arguments read in the next case come from its own run.
        std::remove((dir + "/out.args").c_str());
    }
}

TEST_F(Launch, WithoutADisplayItSaysWhyExitsNonZeroAndRunsNothing) {
    std::vector<std::string> env = HeadlessEnv();
    // Relies on HeadlessEnv putting PM_HOST first. The fake processor stays in COMSPEC, so
    // out.args would appear if the command were run after all.
    env[0] = "PM_HOST=sdl";
    env.push_back("DISPLAY=:9999");
    env.push_back("WAYLAND_DISPLAY=");
    Outcome run = Start({"echo", "hi"}, env);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_NE(WEXITSTATUS(run.status), 0);
    // rfind from position 0 can match only at the start, so 0 means that the output opens with
    // this message.
    EXPECT_EQ(run.err.rfind("mervolat: cannot open a window", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(access((dir + "/out.args").c_str(), F_OK), -1) << "the command ran";
}

TEST_F(Launch, ClosingTheWindowEndsTheCommand) {
    std::string pidFile = dir + "/pid";
    std::vector<std::string> env = {"PM_HOST=headless", "USER_INI=" + dir + "/user.ini"};
    pid_t program = fork();
    if (program == 0) {
        for (auto& e : env) putenv(const_cast<char*>(e.c_str()));
        unsetenv("COMSPEC");
        // exec puts sleep in the shell's place under the same pid, so the number in the file names
        // the process that has to end.
        std::string cmd = "echo $$ > " + pidFile + "; exec sleep 1000";
        execl(MERVOLAT_BINARY, MERVOLAT_BINARY, cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Waits for the line feed and not just for the file, so that a half-written number is never
    // parsed.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(pidFile).find('\n') != std::string::npos; }));
    pid_t command = std::atoi(ReadFile(pidFile).c_str());
    ASSERT_GT(command, 0);
    EXPECT_FALSE(Gone(command));
    kill(program, SIGTERM);
    int status = 0;
    waitpid(program, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(WaitFor([&] { return Gone(command); })) << "the command outlived its window";
    kill(command, SIGKILL);
}

// A command processor of the user's that runs its command itself and
// writes far more than the pipe and the window's queue hold before it returns.
TEST_F(Launch, AProcessorThatWritesMuchBeforeReturningNeitherHangsTheStartNorSigterm) {
    struct Case {
        const char* name;
        const char* script;  // the processor; it writes its pid to $FAKE_OUT.pid first
        bool returns;        // it ends of itself (and then writes $FAKE_OUT.done)
    };
    // The first script writes out.done only after tr has got rid of all 4,000,000 bytes, which
    // needs somebody to keep reading them. In the second, exec keeps the pid already written, so
    // out.pid names yes itself.
    const Case cases[] = {
        {"returns after 4 MB", "head -c 4000000 /dev/zero | tr '\\0' x; echo done > \"$FAKE_OUT.done\"\n", true},
        {"writes for ever", "exec yes\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string processor = dir + "/synccmd";
        {
            std::ofstream f(processor);
            f << "#!/bin/sh\necho $$ > \"$FAKE_OUT.pid\"\n" << c.script;
        }
        chmod(processor.c_str(), 0755);
        // A pid left by the previous case would end the wait below before this processor has
        // started.
        std::remove((dir + "/out.pid").c_str());
        std::vector<std::string> env = {"PM_HOST=headless", "USER_INI=" + dir + "/user.ini", "FAKE_OUT=" + dir + "/out",
                                        "COMSPEC=" + processor};
        pid_t program = fork();
        if (program == 0) {
            for (auto& e : env) putenv(const_cast<char*>(e.c_str()));
            execl(MERVOLAT_BINARY, MERVOLAT_BINARY, "anything", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_TRUE(WaitFor([&] { return ReadFile(dir + "/out.pid").find('\n') != std::string::npos; }));
        const pid_t processorPid = std::atoi(ReadFile(dir + "/out.pid").c_str());
        if (c.returns) {
            EXPECT_TRUE(WaitFor([&] { return !ReadFile(dir + "/out.done").empty(); }, 30000));
        }
        kill(program, SIGTERM);
        int status = 0;
        // Polls with WNOHANG, so a program that ignores the signal fails the test instead of
        // blocking it in waitpid.
        EXPECT_TRUE(WaitFor([&] { return waitpid(program, &status, WNOHANG) == program; }, 30000))
            << "the program did not end on SIGTERM";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(WaitFor([&] { return Gone(processorPid); })) << "the processor outlived the window";
        kill(processorPid, SIGKILL);
        kill(program, SIGKILL);
        waitpid(program, nullptr, WNOHANG);
    }
}

// What the command leaves behind when its parents end becomes the window's,
// which collects it: no zombies pile up under a long-lived window.
TEST_F(Launch, OrphansOfTheCommandAreCollected) {
    const std::string pids = dir + "/pids", ready = dir + "/ready";
    std::vector<std::string> env = {"PM_HOST=headless", "USER_INI=" + dir + "/user.ini"};
    pid_t program = fork();
    if (program == 0) {
        for (auto& e : env) putenv(const_cast<char*>(e.c_str()));
        unsetenv("COMSPEC");
        // Each subshell starts true in the background, notes its pid and ends, which orphans it.
        // The ready file comes after the loop, so pids is complete once ready has text.
        std::string cmd =
            "for i in 1 2 3; do (true & echo $! >> " + pids + "); done; echo ok > " + ready + "; exec sleep 1000";
        execl(MERVOLAT_BINARY, MERVOLAT_BINARY, cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(ready).empty(); }));
    std::istringstream orphans(ReadFile(pids));
    int count = 0;
    for (pid_t orphan; orphans >> orphan; ++count) {
        // A zombie keeps its /proc entry until its parent waits for it, so the entry's
        // disappearance shows that the orphan was collected.
        const std::string entry = "/proc/" + std::to_string(orphan);
        EXPECT_TRUE(WaitFor([&] { return access(entry.c_str(), F_OK) != 0; })) << orphan << " was left a zombie";
    }
    // With an empty pids file the loop above would check nothing and still pass.
    EXPECT_EQ(count, 3);
    kill(program, SIGTERM);
    int status = 0;
    waitpid(program, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
