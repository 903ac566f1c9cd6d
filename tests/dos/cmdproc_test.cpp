// The bundled command processor: usage, commands waited for, `start TEXT`
// and `start` alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

std::vector<std::string> processor_argv(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{CMDPROC_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

struct WaitedCase {
    const char* name;                    // for the test's name
    std::vector<std::string> arguments;  // given to cmdproc
    int status;                          // its exit status
    const char* output;                  // what it writes (stdout and stderr), or a prefix when ending with "..."
};

class ProcessorWaits : public testing::TestWithParam<WaitedCase> {};

TEST_P(ProcessorWaits, ExitsWithTheStatusOfTheCommand) {
    const WaitedCase& run = GetParam();
    Child processor(processor_argv(run.arguments), {.pipe_output = true});
    const std::string output = read_to_end(processor.output);
    const auto status = processor.wait_for_exit();
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), run.status);
    std::string expected = run.output;
    if (expected.ends_with("...")) {
        expected.resize(expected.size() - 3);
        EXPECT_TRUE(output.starts_with(expected)) << output;
        EXPECT_EQ(output.find('\n'), output.size() - 1) << "not one line: " << output;
    } else {
        EXPECT_EQ(output, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ProcessorWaits,
                         testing::Values(WaitedCase{"ExitStatus", {"/c", "exit 3"}, 3, ""},
                                         WaitedCase{"UpperCaseInOneArgument", {"/C exit 4"}, 4, ""},
                                         WaitedCase{"ArgumentsJoinedByBlanks", {"/c", "echo", "a", "b"}, 0, "a b\n"},
                                         WaitedCase{"SlashCAlone", {"/c"}, 0, ""},
                                         WaitedCase{
                                             "StartIsOnlyAWordOfItsOwn", {"/c", "started=1; echo $started"}, 0, "1\n"},
                                         WaitedCase{"KilledBySignal", {"/c", "kill -TERM $$"}, 128 + SIGTERM, ""},
                                         WaitedCase{"NoArguments", {}, 2, "usage: ..."},
                                         WaitedCase{"NoSlashC", {"echo", "hi"}, 2, "usage: ..."},
                                         WaitedCase{"SlashCGluedToText", {"/cecho"}, 2, "usage: ..."}),
                         [](const testing::TestParamInfo<WaitedCase>& info) { return std::string(info.param.name); });

// cmdproc /c start ..., with pipes on its standard handles and a report pipe.
class ProcessorStarts : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe2(report_, O_CLOEXEC), 0); }
    void TearDown() override {
        if (started_ > 0) kill_group_and_reap(started_);
        close(report_[0]);
        if (report_[1] >= 0) close(report_[1]);
    }

    // Runs the processor to its end (which must come while the command runs
    // on) and takes the group it reports.
    void start(const std::vector<std::string>& arguments, std::vector<EnvironmentChange> environment = {}) {
        environment.push_back({"CMDPROC_REPORT_FD", std::to_string(report_[1])});
        processor_.emplace(
            processor_argv(arguments),
            ChildOptions{.environment = environment, .pipe_input = true, .pipe_output = true, .pass_on = {report_[1]}});
        report_number_ = report_[1];
        close(report_[1]);
        report_[1] = -1;
        std::string reported = read_to_end(report_[0]);
        const auto status = processor_->wait_for_exit();
        ASSERT_TRUE(status) << "the processor waited for the command";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        ASSERT_TRUE(reported.ends_with("\n")) << reported;
        started_ = std::atoi(reported.c_str());
        EXPECT_EQ(reported, std::to_string(started_) + "\n");
        ASSERT_GT(started_, 1);
    }

    bool still_running() {
        const pid_t ended = waitpid(started_, nullptr, WNOHANG);
        if (ended == started_) started_ = -1;  // reaped: nothing left to kill
        return ended == 0;
    }

    // Reaps the command; its wait status.
    std::optional<int> command_ending() {
        auto status = wait_for_exit(started_);
        if (status) started_ = -1;
        return status;
    }

    std::string field_of_stat(int index) {  // index counted from the field after the name
        const std::string stat = read_file("/proc/" + std::to_string(started_) + "/stat");
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 0; i <= index; ++i) fields >> field;
        return field;
    }

    int report_[2] = {-1, -1};
    int report_number_ = -1;          // the report handle's number in the processor
    std::optional<Child> processor_;  // its stdin and output pipes stay with the command
    pid_t started_ = -1;              // the reported group, not yet reaped
};

TEST_F(ProcessorStarts, ReturnsAtOnceAndTheCommandRunsOnWithTheHandlesInItsOwnSession) {
    start({"/c", "START", "echo started; read line; echo got $line"}, {{"PYTHONUNBUFFERED", std::nullopt}});
    std::string output;
    ASSERT_TRUE(read_until_contains(processor_->output, output, "started\n")) << output;
    // Now the shell runs (its environment is readable) and waits for a line.
    const std::string pid = std::to_string(started_);
    EXPECT_EQ(field_of_stat(2), pid) << "process group";
    EXPECT_EQ(field_of_stat(3), pid) << "session";
    const std::string environment = read_file("/proc/" + pid + "/environ");
    EXPECT_NE(environment.find(std::string("PYTHONUNBUFFERED=1") + '\0'), std::string::npos);
    EXPECT_NE((std::string(1, '\0') + environment).find(std::string(1, '\0') + "TERM=dumb" + '\0'), std::string::npos);
    EXPECT_NE((std::string(1, '\0') + environment).find(std::string(1, '\0') + "COLORTERM=truecolor" + '\0'),
              std::string::npos);
    EXPECT_EQ(environment.find("CMDPROC_REPORT_FD"), std::string::npos);
    std::error_code no_such_handle;
    EXPECT_NE(fs::read_symlink("/proc/" + pid + "/fd/" + std::to_string(report_number_), no_such_handle),
              fs::read_symlink("/proc/self/fd/" + std::to_string(report_[0])))
        << "the command holds the report pipe";

    write_all(processor_->input, "hello\n");
    EXPECT_TRUE(read_until_contains(processor_->output, output, "got hello\n")) << output;
    const auto status = command_ending();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

struct ShellCase {
    const char* name;       // for the test's name
    const char* shell;      // $SHELL
    const char* installed;  // the shell that should answer, which must be installed
};

class ProcessorStartsShell : public ProcessorStarts, public testing::WithParamInterface<ShellCase> {};

TEST_P(ProcessorStartsShell, ThatPromptsQuietlyAndRunsLinesFromItsInput) {
    if (access(GetParam().installed, X_OK) != 0) GTEST_SKIP() << GetParam().installed << " is not installed";
    TemporaryDirectory home;
    write_file(home.path / ".bashrc", "PS1='ready> '\n");
    start({"/c", "start"}, {{"SHELL", GetParam().shell}, {"HOME", home.path.string()}, {"PS1", "ready> "}});

    std::string output;
    ASSERT_TRUE(read_until_contains(processor_->output, output, "ready> ")) << output;
    write_all(processor_->input, "echo $((6 * 7))\n");
    EXPECT_TRUE(read_until_contains(processor_->output, output, "42\n")) << output;
    write_all(processor_->input, "exit\n");
    const auto status = command_ending();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    for (const char* warning : {"job control", "terminal process group", "tty"})
        EXPECT_EQ(output.find(warning), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Shells, ProcessorStartsShell,
                         testing::Values(ShellCase{"Sh", "/bin/sh", "/bin/sh"},
                                         ShellCase{"Bash", "/bin/bash", "/bin/bash"},
                                         ShellCase{"MissingFallsBackToSh", "/nonexistent/shell", "/bin/sh"}),
                         [](const testing::TestParamInfo<ShellCase>& info) { return std::string(info.param.name); });

bool on_path(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    std::istringstream directories(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
    for (std::string directory; std::getline(directories, directory, ':');) {
        if (access(directory.append("/").append(program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

struct BufferingCase {
    const char* name;     // for the test's name
    const char* command;  // what start runs; it writes the line and then waits
    const char* input;    // written to its stdin
    const char* line;     // the line expected through the pipe
    const char* program;  // which must be installed
};

class ProcessorStartsBuffering : public ProcessorStarts, public testing::WithParamInterface<BufferingCase> {};

TEST_P(ProcessorStartsBuffering, LinesArriveWhileTheCommandRuns) {
    if (!on_path(GetParam().program)) GTEST_SKIP() << GetParam().program << " is not installed";
    // Ours may be set already; the processor must set it by itself.
    start({"/c", std::string("start ") + GetParam().command}, {{"PYTHONUNBUFFERED", std::nullopt}});
    write_all(processor_->input, GetParam().input);
    std::string output;
    EXPECT_TRUE(read_until_contains(processor_->output, output, GetParam().line)) << output;
    EXPECT_TRUE(still_running());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProcessorStartsBuffering,
    testing::Values(BufferingCase{"Python", "python3 -c 'print(1); import time; time.sleep(30)'", "", "1\n", "python3"},
                    BufferingCase{"CProgram", "sed -n p", "hello\n", "hello\n", "sed"},
                    // Built like the processor (with a sanitizer or without) it must start too.
                    BufferingCase{"ProgramOfThisBuild", CMDLINE_PROBE_PATH " probe-token; read wait", "", "probe-token",
                                  CMDLINE_PROBE_PATH},
                    // Standard error stays unbuffered: a meter's line shows before its line break.
                    BufferingCase{"StandardErrorUnbuffered", STDERR_PROBE_PATH " 2>&1", "", "progress 42%\r",
                                  STDERR_PROBE_PATH}),
    [](const testing::TestParamInfo<BufferingCase>& info) { return std::string(info.param.name); });

}  // namespace
